// Virtual key codes from and to X key symbols.
#include "platform/keycodes.h"

#include <gdk/gdkkeysyms.h>

#include <utility>

namespace qelto::platform::vk {
namespace {

// Several symbols map to one code (both Shift keys, Tab and ISO_Left_Tab, keypad navigation keys
// and their main-block counterparts), so toKeySymbol returns the first listed symbol: GDK_KEY_Tab
// for kTab, GDK_KEY_Home rather than GDK_KEY_KP_Home for kHome. Letters, digits, keypad digits and
// F keys are absent; they come from the range checks.
constexpr std::pair<std::uint32_t, int> kTable[] = {
    {GDK_KEY_BackSpace, kBackspace}, {GDK_KEY_Tab, kTab}, {GDK_KEY_ISO_Left_Tab, kTab},
    {GDK_KEY_Clear, kClear}, {GDK_KEY_Return, kEnter}, {GDK_KEY_KP_Enter, kEnter},
    {GDK_KEY_Shift_L, kShift}, {GDK_KEY_Shift_R, kShift}, {GDK_KEY_Control_L, kControl},
    {GDK_KEY_Control_R, kControl}, {GDK_KEY_Alt_L, kAlt}, {GDK_KEY_Alt_R, kAlt}, {GDK_KEY_Meta_L, kAlt},
    {GDK_KEY_Meta_R, kAlt}, {GDK_KEY_ISO_Level3_Shift, kAlt}, {GDK_KEY_Pause, kPause},
    {GDK_KEY_Caps_Lock, kCapsLock}, {GDK_KEY_Escape, kEscape}, {GDK_KEY_space, kSpace},
    {GDK_KEY_Page_Up, kPageUp}, {GDK_KEY_Page_Down, kPageDown}, {GDK_KEY_End, kEnd}, {GDK_KEY_Home, kHome},
    {GDK_KEY_Left, kLeft}, {GDK_KEY_Up, kUp}, {GDK_KEY_Right, kRight}, {GDK_KEY_Down, kDown},
    {GDK_KEY_Print, kPrintScreen}, {GDK_KEY_Insert, kInsert}, {GDK_KEY_Delete, kDelete},
    {GDK_KEY_Super_L, kLeftSuper}, {GDK_KEY_Super_R, kRightSuper}, {GDK_KEY_Menu, kMenu},
    {GDK_KEY_KP_Multiply, kMultiply}, {GDK_KEY_KP_Add, kAdd}, {GDK_KEY_KP_Separator, kSeparator},
    {GDK_KEY_KP_Subtract, kSubtract}, {GDK_KEY_KP_Decimal, kDecimal}, {GDK_KEY_KP_Divide, kDivide},
    {GDK_KEY_KP_Home, kHome}, {GDK_KEY_KP_End, kEnd}, {GDK_KEY_KP_Left, kLeft}, {GDK_KEY_KP_Right, kRight},
    {GDK_KEY_KP_Up, kUp}, {GDK_KEY_KP_Down, kDown}, {GDK_KEY_KP_Page_Up, kPageUp},
    {GDK_KEY_KP_Page_Down, kPageDown}, {GDK_KEY_KP_Insert, kInsert}, {GDK_KEY_KP_Delete, kDelete},
    {GDK_KEY_KP_Begin, kClear}, {GDK_KEY_Num_Lock, kNumLock}, {GDK_KEY_Scroll_Lock, kScrollLock},
    {GDK_KEY_semicolon, kSemicolon}, {GDK_KEY_equal, kEquals}, {GDK_KEY_comma, kComma},
    {GDK_KEY_minus, kMinus}, {GDK_KEY_period, kPeriod}, {GDK_KEY_slash, kSlash}, {GDK_KEY_grave, kBackquote},
    {GDK_KEY_bracketleft, kLeftBracket}, {GDK_KEY_backslash, kBackslash}, {GDK_KEY_bracketright, kRightBracket},
    {GDK_KEY_apostrophe, kQuote},
};

}  // namespace

int fromKeySymbol(std::uint32_t keysym) {
  // Lower and upper case both give the upper-case code: 'a' and 'A' both give 65.
  if (keysym >= GDK_KEY_a && keysym <= GDK_KEY_z) return kA + static_cast<int>(keysym - GDK_KEY_a);
  if (keysym >= GDK_KEY_A && keysym <= GDK_KEY_Z) return kA + static_cast<int>(keysym - GDK_KEY_A);
  if (keysym >= GDK_KEY_0 && keysym <= GDK_KEY_9) return k0 + static_cast<int>(keysym - GDK_KEY_0);
  // Keypad digits get their own codes: KP_3 gives kNumpad0 + 3 = 99.
  if (keysym >= GDK_KEY_KP_0 && keysym <= GDK_KEY_KP_9) return kNumpad0 + static_cast<int>(keysym - GDK_KEY_KP_0);
  // F1 to F24 are consecutive: F5 gives 112 + 4 = 116, F24 gives 135.
  if (keysym >= GDK_KEY_F1 && keysym <= GDK_KEY_F24) return kF1 + static_cast<int>(keysym - GDK_KEY_F1);
  // A linear search; the first entry with the symbol wins.
  for (auto [sym, code] : kTable)
    if (sym == keysym) return code;
  // Unknown symbols give 0.
  return 0;
}

std::uint32_t toKeySymbol(int virtualKey) {
  // Letters map to the lower-case symbol: 65 gives GDK_KEY_a.
  if (virtualKey >= kA && virtualKey < kA + 26) return GDK_KEY_a + static_cast<std::uint32_t>(virtualKey - kA);
  if (virtualKey >= k0 && virtualKey < k0 + 10) return GDK_KEY_0 + static_cast<std::uint32_t>(virtualKey - k0);
  if (virtualKey >= kNumpad0 && virtualKey < kNumpad0 + 10)
    return GDK_KEY_KP_0 + static_cast<std::uint32_t>(virtualKey - kNumpad0);
  // kF1 + 23 is the last code accepted, matching F24.
  if (virtualKey >= kF1 && virtualKey < kF1 + 24) return GDK_KEY_F1 + static_cast<std::uint32_t>(virtualKey - kF1);
  // For codes shared by several symbols, the first table entry is returned.
  for (auto [sym, code] : kTable)
    if (code == virtualKey) return sym;
  // Codes with no entry give 0.
  return 0;
}

}  // namespace qelto::platform::vk
