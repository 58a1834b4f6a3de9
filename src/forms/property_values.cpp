/*
 * Converts property values between the runtime's word form, 32-bit low and high halves with
 * pointers packed by pointerWords, and the forms kept in item records or passed to controls.
 * Mouse-pointer data keeps a choice in its first 32-bit word, renumbered between the application's
 * public order and the internal constants. Fonts are fixed-size records with fields at fixed byte
 * offsets. convertOwnRead and convertOwnWrite dispatch on a property's type code, and sub-indexes
 * 0..6 let one font field be read or written alone. Text, binary and font results come back as
 * fresh runtime allocations.
 */
#include "forms/property_values.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "frame/program.h"
#include "platform/gbk.h"

namespace qelto::forms {

// Positions clamp to ±kCoordinateLimit.
std::int32_t clampPosition(std::int32_t v) { return std::clamp(v, -kCoordinateLimit, kCoordinateLimit); }
std::int32_t clampExtent(std::int32_t v) { return std::clamp(v, 0, kCoordinateLimit); }

// ---- Mouse pointer -------------------------------------------------------------

namespace {

// Public choices in the order the application numbers them.
constexpr std::array<std::uint32_t, 16> kPublicToInternal = {
    pointer::kDefault,  pointer::kArrow,  pointer::kCross,    pointer::kIBeam,   pointer::kHand,   pointer::kSizeAll,
    pointer::kSizeNESW, pointer::kSizeNS, pointer::kSizeNWSE, pointer::kSizeWE,  pointer::kUpArrow, pointer::kWait,
    pointer::kNo,       pointer::kAppStarting, pointer::kHelp, pointer::kCustom,
};

// Copies data and renumbers its first 32-bit word. Data shorter than 4 bytes is copied unchanged.
Bytes withFirstDword(std::span<const std::uint8_t> data, std::uint32_t (*translate)(std::uint32_t)) {
  Bytes out(data.begin(), data.end());
  if (out.size() >= 4) storeU32(out.data(), translate(loadU32(out.data())));
  return out;
}

}  // namespace

// Public 15 gives kCustom; 16 or more gives kDefault.
std::uint32_t internalPointerChoice(std::uint32_t publicChoice) {
  return publicChoice < kPublicToInternal.size() ? kPublicToInternal[publicChoice] : pointer::kDefault;
}

// An internal value missing from the table gives public 0.
std::uint32_t publicPointerChoice(std::uint32_t internalChoice) {
  for (std::size_t i = 0; i < kPublicToInternal.size(); ++i)
    if (kPublicToInternal[i] == internalChoice) return static_cast<std::uint32_t>(i);
  return 0;
}

Bytes pointerDataToPublic(std::span<const std::uint8_t> stored) { return withFirstDword(stored, publicPointerChoice); }
Bytes pointerDataToInternal(std::span<const std::uint8_t> given) { return withFirstDword(given, internalPointerChoice); }

// ---- Font ----------------------------------------------------------------------

namespace {

// Byte offsets inside the record.
constexpr std::size_t kHeight = 0, kEscapement = 8, kOrientation = 12, kWeight = 16, kItalic = 20, kUnderline = 21,
                      kStrikeOut = 22, kCharSet = 23, kFace = 28;
// A weight reads as bold from 700 up; writes store 700 or 0.
constexpr std::int32_t kBoldWeight = 700;
constexpr std::uint8_t kGb2312CharSet = 134;

// Field helpers at a byte offset. The caller guarantees the record is kFontRecordSize long.
std::int32_t loadI32(const Bytes& r, std::size_t at) { return static_cast<std::int32_t>(loadU32(r.data() + at)); }
void storeI32(Bytes& r, std::size_t at, std::int32_t v) { storeU32(r.data() + at, static_cast<std::uint32_t>(v)); }

void setFace(Bytes& r, std::string_view face) {
  // The whole face area is zeroed first, and at most kFaceNameSize - 1 bytes are copied, so the
  // name always ends in a NUL.
  std::memset(r.data() + kFace, 0, kFaceNameSize);
  std::memcpy(r.data() + kFace, face.data(), std::min(face.size(), kFaceNameSize - 1));
}

// A face name the record can hold: 1..maxBytes bytes without a NUL, else "宋体".
std::string_view acceptableFace(std::string_view face, std::size_t maxBytes) {
  // Too long a name falls back to the default face rather than being cut short.
  if (face.empty() || face.size() > maxBytes || face.find('\0') != std::string_view::npos) return "宋体"_gbk;
  return face;
}

// Any size other than kFontRecordSize, including empty, is replaced by the default record.
Bytes recordOrDefault(std::span<const std::uint8_t> record) {
  if (record.size() == kFontRecordSize) return Bytes(record.begin(), record.end());
  return defaultFontRecord();
}

}  // namespace

Bytes defaultFontRecord() {
  Bytes r(kFontRecordSize, 0);
  // Height -12 reads back as 9 points.
  storeI32(r, kHeight, -12);
  storeI32(r, kWeight, 400);
  r[kCharSet] = kGb2312CharSet;
  setFace(r, "宋体"_gbk);
  return r;
}

std::int32_t fontHeightForPoints(std::int32_t points) {
  // Rounds points times 96/72 and negates: 9 points gives -12, and 10 gives -13.
  return -static_cast<std::int32_t>(std::lround(static_cast<double>(points) * 96.0 / 72.0));
}

std::int32_t fontPointsForHeight(std::int32_t height) {
  // Height 0 reads as -12, that is 9 points. Otherwise the size is abs(height) times 72/96
  // rounded, so -16 gives 12.
  if (height == 0) return fontPointsForHeight(-12);
  double pixels = std::abs(static_cast<double>(height));
  return static_cast<std::int32_t>(std::lround(pixels * 72.0 / 96.0));
}

std::string fontFace(std::span<const std::uint8_t> record) {
  // A malformed record has no face. A face without a NUL ends at kFaceNameSize bytes.
  if (record.size() != kFontRecordSize) return {};
  const char* face = reinterpret_cast<const char*>(record.data() + kFace);
  return std::string(face, strnlen(face, kFaceNameSize));
}

Bytes fontRecordFromValue(const FontValue& value) {
  Bytes r(kFontRecordSize, 0);
  storeI32(r, kHeight, fontHeightForPoints(value.size));
  storeI32(r, kEscapement, value.angle);
  // Escapement and orientation both take the angle.
  storeI32(r, kOrientation, value.angle);
  storeI32(r, kWeight, value.bold ? kBoldWeight : 0);
  r[kItalic] = value.italic ? 1 : 0;
  r[kUnderline] = value.underline ? 1 : 0;
  r[kStrikeOut] = value.strikeOut ? 1 : 0;
  r[kCharSet] = kGb2312CharSet;
  // A whole record takes faces of up to 30 bytes.
  setFace(r, acceptableFace(textView(value.face), kFaceNameSize - 2));
  return r;
}

Bytes fontRecordWithField(std::span<const std::uint8_t> current, int subIndex, std::uint32_t low, std::uint32_t high) {
  Bytes r = recordOrDefault(current);
  auto word = static_cast<std::int32_t>(low);
  switch (subIndex) {
    case 0: {
      // Any angle wraps into 0..3599: 3700 gives 100, and -90 gives 3510.
      std::int32_t angle = word % 3600;
      if (angle < 0) angle += 3600;
      storeI32(r, kEscapement, angle);
      storeI32(r, kOrientation, angle);
      break;
    }
    case 1: storeI32(r, kWeight, word ? kBoldWeight : 0); break;
    case 2: r[kItalic] = word ? 1 : 0; break;
    case 3: r[kStrikeOut] = word ? 1 : 0; break;
    case 4: r[kUnderline] = word ? 1 : 0; break;
    // Size is written in points and stored as a height.
    case 5: storeI32(r, kHeight, fontHeightForPoints(word)); break;
    case 6:
      // A face set alone may use one byte more than a face in a whole record.
      setFace(r, acceptableFace(textView(static_cast<const char*>(wordsPointer(low, high))), kFaceNameSize - 1));
      break;
    default: break;
  }
  return r;
}

std::uint64_t readFontField(std::span<const std::uint8_t> record, int subIndex) {
  Bytes r = recordOrDefault(record);
  auto word = [](std::int32_t v) { return static_cast<std::uint64_t>(static_cast<std::uint32_t>(v)); };
  switch (subIndex) {
    case 0: return word(loadI32(r, kEscapement));
    case 1: return loadI32(r, kWeight) >= kBoldWeight ? 1 : 0;
    case 2: return r[kItalic] ? 1 : 0;
    case 3: return r[kStrikeOut] ? 1 : 0;
    case 4: return r[kUnderline] ? 1 : 0;
    case 5: return word(fontPointsForHeight(loadI32(r, kHeight)));
    case 6: return pointerWords(newText(fontFace(r)));
    default: break;
  }
  // A sub-index outside 0..6 returns the whole font as a FontValue allocated by the runtime;
  // freeFontValue releases it and its face text.
  auto* value = static_cast<FontValue*>(runtimeAlloc(sizeof(FontValue)));
  *value = FontValue{};
  value->angle = loadI32(r, kEscapement);
  value->bold = loadI32(r, kWeight) >= kBoldWeight;
  value->italic = r[kItalic] != 0;
  value->strikeOut = r[kStrikeOut] != 0;
  value->underline = r[kUnderline] != 0;
  value->size = fontPointsForHeight(loadI32(r, kHeight));
  value->face = newText(fontFace(r));
  return pointerWords(value);
}

void freeFontValue(FontValue* value) {
  if (!value) return;
  runtimeFree(value->face);
  runtimeFree(value);
}

// ---- Own properties ------------------------------------------------------------

std::uint64_t readTextValue(std::string_view text) { return pointerWords(newTextOrNull(text)); }

// Empty data reads as a null pointer rather than an empty binary.
std::uint64_t readBinaryValue(std::span<const std::uint8_t> bytes) {
  return bytes.empty() ? 0 : pointerWords(newBinary(bytes));
}

std::uint64_t convertOwnRead(std::int16_t typeCode, int subIndex, const PropertyValue& raw) {
  switch (typeCode) {
    case prop::kInt:
    case prop::kInt2:
    case prop::kChoice:
    case prop::kColour:
    case prop::kColourTransparent:
    case prop::kBackColour: return raw.word;
    case prop::kDouble:
    // Doubles and date-times are rebuilt from two 32-bit halves, high shifted left by 32.
    case prop::kDateTime: return static_cast<std::uint64_t>(raw.high) << 32 | raw.word;
    // Only a stored 1 counts as true.
    case prop::kBool: return raw.word == 1 ? 1 : 0;
    case prop::kPicture:
    case prop::kIcon:
    case prop::kSound:
    case prop::kBinary:
    case prop::kBinary2: return readBinaryValue(raw.bytes());
    case prop::kMousePointer: {
      Bytes data = pointerDataToPublic(raw.bytes());
      return readBinaryValue(data);
    }
    case prop::kFont: return readFontField(raw.bytes(), subIndex);
    // Every other type code is treated as text. Without a NUL the whole buffer is used.
    default: {
      auto b = raw.bytes();
      std::string_view text(reinterpret_cast<const char*>(b.data()), b.size());
      // A stored text ends at its first NUL.
      return readTextValue(text.substr(0, text.find('\0')));
    }
  }
}

OwnWrite convertOwnWrite(std::int16_t typeCode, int subIndex, std::uint32_t low, std::uint32_t high,
                         std::span<const std::uint8_t> currentFont) {
  OwnWrite w;
  // The value points into w.storage, so it is only usable while this OwnWrite lives.
  auto holdBytes = [&w](std::span<const std::uint8_t> b) {
    w.storage.assign(b.begin(), b.end());
    w.value.data = w.storage.data();
    w.value.length = static_cast<std::uint32_t>(w.storage.size());
  };
  switch (typeCode) {
    case prop::kInt:
    case prop::kInt2:
    case prop::kColour:
    case prop::kColourTransparent:
    case prop::kBackColour: w.value.word = low; break;
    case prop::kDouble:
    case prop::kDateTime:
      w.value.word = low;
      w.value.high = high;
      break;
    case prop::kBool: w.value.word = low != 0 ? 1 : 0; break;
    // A negative choice is written as 0.
    case prop::kChoice: w.value.word = static_cast<std::int32_t>(low) < 0 ? 0 : low; break;
    case prop::kPicture:
    case prop::kIcon:
    case prop::kSound:
    case prop::kBinary:
    case prop::kBinary2: holdBytes(binaryBytes(wordsPointer(low, high))); break;
    case prop::kMousePointer: holdBytes(pointerDataToInternal(binaryBytes(wordsPointer(low, high)))); break;
    case prop::kFont:
      // Sub 0..6 edits one field of the current record; any other sub-index takes a whole
      // FontValue pointer.
      if (subIndex >= 0 && subIndex <= 6) {
        holdBytes(fontRecordWithField(currentFont, subIndex, low, high));
      } else {
        const auto* value = static_cast<const FontValue*>(wordsPointer(low, high));
        if (value) holdBytes(fontRecordFromValue(*value));
        else holdBytes({});  // none: the default GUI font
      }
      break;
    default: {
      std::string_view text = textView(static_cast<const char*>(wordsPointer(low, high)));
      holdBytes({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
      break;
    }
  }
  // An empty text, an empty binary or a null font is passed as a null pointer with length 0.
  if (w.value.length == 0) w.value.data = nullptr;
  return w;
}

}  // namespace qelto::forms
