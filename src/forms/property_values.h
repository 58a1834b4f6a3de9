// Conversions between the 64-bit values the application reads and writes and
// the values items store: the clamps of the common properties, own properties
// by property type code, the font record by sub-index and mouse-pointer data.
//
// Read results that carry a text, a binary block or a font value hand the
// caller a new runtime block (values.h); a pointer fills both words.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "forms/bytes.h"
#include "forms/control_interface.h"
#include "frame/values.h"

namespace qelto::forms {

// ---- Common properties ---------------------------------------------------------

constexpr std::int32_t kCoordinateLimit = 32627;
// left / top: clamped to -32627..32627.
std::int32_t clampPosition(std::int32_t v);
// width / height: above 32627 becomes 32627, negative 0.
std::int32_t clampExtent(std::int32_t v);

// ---- Mouse pointer -------------------------------------------------------------
// Pointer data: a dword pointer choice, optionally followed by cursor file
// bytes. The application sees public choices; the stored data and the
// cursor maker use internal ones.

namespace pointer {
// Internal choices: 0 the default pointer, the standard pointers by the
// platform's numbers, kCustom for the cursor file bytes that follow.
constexpr std::uint32_t kDefault = 0;
constexpr std::uint32_t kArrow = 32512;
constexpr std::uint32_t kIBeam = 32513;
constexpr std::uint32_t kWait = 32514;
constexpr std::uint32_t kCross = 32515;
constexpr std::uint32_t kUpArrow = 32516;
constexpr std::uint32_t kSizeNWSE = 32642;
constexpr std::uint32_t kSizeNESW = 32643;
constexpr std::uint32_t kSizeWE = 32644;
constexpr std::uint32_t kSizeNS = 32645;
constexpr std::uint32_t kSizeAll = 32646;
constexpr std::uint32_t kNo = 32648;
constexpr std::uint32_t kHand = 32649;
constexpr std::uint32_t kAppStarting = 32650;
constexpr std::uint32_t kHelp = 32651;
constexpr std::uint32_t kCustom = 0xFFFFFFFF;
}  // namespace pointer

// Public choice → internal choice and back; an unknown choice is the default pointer.
std::uint32_t internalPointerChoice(std::uint32_t publicChoice);
std::uint32_t publicPointerChoice(std::uint32_t internalChoice);
// Whole pointer data with the first dword translated (data of fewer than 4 bytes is kept as it is).
Bytes pointerDataToPublic(std::span<const std::uint8_t> stored);
Bytes pointerDataToInternal(std::span<const std::uint8_t> given);

// ---- Font ----------------------------------------------------------------------
// A font property holds a 60-byte record (the platform's logical-font
// layout) or nothing (the default GUI font). The application sees a font
// value: angle, bold, italic, strike-out, underline, size in points, face.

constexpr std::size_t kFontRecordSize = 60;
constexpr std::size_t kFaceNameSize = 32;  // with its terminator: at most 31 bytes

struct FontValue {  // a runtime block; the face is a runtime text (may be null)
  std::int32_t angle = 0;  // tenths of a degree
  std::int32_t bold = 0;
  std::int32_t italic = 0;
  std::int32_t strikeOut = 0;
  std::int32_t underline = 0;
  std::int32_t size = 0;  // points
  Text face = nullptr;
};

// The default GUI font: "宋体", 12 pixels (9 points), weight 400, GB2312.
Bytes defaultFontRecord();
// Size in points ↔ record height at the screen's 96 dots per inch.
std::int32_t fontHeightForPoints(std::int32_t points);
std::int32_t fontPointsForHeight(std::int32_t height);
// The face of a record (up to its terminator).
std::string fontFace(std::span<const std::uint8_t> record);

// A record from a whole font value (sub-index -1): angle into escapement and
// orientation as given, weight 700 when bold else 0, a missing face or one
// of 31 bytes or more "宋体".
Bytes fontRecordFromValue(const FontValue& value);
// Changes one field (sub-index 0..6) of a record (the current font, or the
// default GUI font when `current` is not a record): 0 angle modulo 3600,
// 1 bold, 2 italic, 3 strike-out, 4 underline, 5 size in points, 6 face (a
// text of 1..31 bytes, anything else "宋体"). low/high are the written value.
Bytes fontRecordWithField(std::span<const std::uint8_t> current, int subIndex, std::uint32_t low, std::uint32_t high);
// Reads by sub-index (the default GUI font when `record` is not a record):
// 0..5 a word, 6 a new Text, -1 a new FontValue block (free its face, then
// the block, with freeFontValue). Any other sub-index reads as the whole value.
std::uint64_t readFontField(std::span<const std::uint8_t> record, int subIndex);
void freeFontValue(FontValue* value);

// ---- Own properties by property type code --------------------------------------

// The application's 64-bit value for a raw own-property value.
std::uint64_t convertOwnRead(std::int16_t typeCode, int subIndex, const PropertyValue& raw);

// A written value converted for SetControlProperty; `storage` holds the bytes
// that value.data points at.
struct OwnWrite {
  PropertyValue value;
  Bytes storage;
};
// currentFont: the control's current font record (for 1013 with sub-index 0..6).
OwnWrite convertOwnWrite(std::int16_t typeCode, int subIndex, std::uint32_t low, std::uint32_t high,
                         std::span<const std::uint8_t> currentFont = {});

// 64-bit helpers for results.
inline std::uint64_t pointerWords(const void* p) { return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p)); }
inline const void* wordsPointer(std::uint32_t low, std::uint32_t high) {
  return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(static_cast<std::uint64_t>(high) << 32 | low));
}
// A new runtime text, none when empty.
std::uint64_t readTextValue(std::string_view text);
// A new runtime binary block, none when empty.
std::uint64_t readBinaryValue(std::span<const std::uint8_t> bytes);

}  // namespace qelto::forms
