// Virtual key codes of key messages and hotkeys.
//
// These numbers are part of the runtime's interface: handlers compare key
// codes with them (F5 is 116, F11 122, Esc 27). Letters are their upper-case
// ASCII codes and digits their ASCII codes, whatever the keyboard layout
// gives with Shift.
#pragma once

#include <cstdint>

namespace qelto::platform::vk {

inline constexpr int kBackspace = 8;
inline constexpr int kTab = 9;
inline constexpr int kClear = 12;
inline constexpr int kEnter = 13;
inline constexpr int kShift = 16;
inline constexpr int kControl = 17;
inline constexpr int kAlt = 18;
inline constexpr int kPause = 19;
inline constexpr int kCapsLock = 20;
inline constexpr int kEscape = 27;
inline constexpr int kSpace = 32;
inline constexpr int kPageUp = 33;
inline constexpr int kPageDown = 34;
inline constexpr int kEnd = 35;
inline constexpr int kHome = 36;
inline constexpr int kLeft = 37;
inline constexpr int kUp = 38;
inline constexpr int kRight = 39;
inline constexpr int kDown = 40;
inline constexpr int kPrintScreen = 44;
inline constexpr int kInsert = 45;
inline constexpr int kDelete = 46;
inline constexpr int k0 = 48;  // to '9' = 57
inline constexpr int kA = 65;  // to 'Z' = 90
inline constexpr int kLeftSuper = 91;
inline constexpr int kRightSuper = 92;
inline constexpr int kMenu = 93;
inline constexpr int kNumpad0 = 96;  // to kNumpad0 + 9
inline constexpr int kMultiply = 106;
inline constexpr int kAdd = 107;
inline constexpr int kSeparator = 108;
inline constexpr int kSubtract = 109;
inline constexpr int kDecimal = 110;
inline constexpr int kDivide = 111;
inline constexpr int kF1 = 112;  // to F24 = 135
inline constexpr int kF5 = 116;
inline constexpr int kF11 = 122;
inline constexpr int kF12 = 123;
inline constexpr int kNumLock = 144;
inline constexpr int kScrollLock = 145;
inline constexpr int kSemicolon = 186;
inline constexpr int kEquals = 187;
inline constexpr int kComma = 188;
inline constexpr int kMinus = 189;
inline constexpr int kPeriod = 190;
inline constexpr int kSlash = 191;
inline constexpr int kBackquote = 192;
inline constexpr int kLeftBracket = 219;
inline constexpr int kBackslash = 220;
inline constexpr int kRightBracket = 221;
inline constexpr int kQuote = 222;

// The virtual key code of an X key symbol (the unshifted symbol of the key), 0 when there is none.
int fromKeySymbol(std::uint32_t keysym);
// The X key symbol of a virtual key code (for grabs and tests), 0 when there is none.
std::uint32_t toKeySymbol(int virtualKey);

}  // namespace qelto::platform::vk
