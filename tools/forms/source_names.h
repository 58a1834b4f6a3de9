// Names the form source gives to what the archive stores as numbers: events,
// component types, stored properties, and the fields of a font record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace qelto::tools {

// An event's source name by its index (common events are negative); the
// number itself when the type has no name for it.
std::string eventName(std::uint32_t type, std::int32_t index);
std::optional<std::int32_t> eventIndex(std::uint32_t type, const std::string& name);

// A component type's English name, or its reference in hex when unknown.
std::string typeName(std::uint32_t type);
// Name and value type code of a type's own stored property.
const char* propertyName(std::uint32_t type, int own);
std::int16_t propertyCode(std::uint32_t type, int own);

// The 60-byte font record: five 32-bit fields, eight bytes, a 32-byte face name.
struct FontField {
  const char* name;
  std::size_t offset;
  std::size_t width;  // 4 signed, 1 unsigned
};
inline constexpr FontField kFontFields[] = {
    {"height", 0, 4},   {"width", 4, 4},    {"escapement", 8, 4}, {"orientation", 12, 4}, {"weight", 16, 4},
    {"italic", 20, 1},  {"underline", 21, 1}, {"strikeout", 22, 1}, {"charset", 23, 1},   {"out", 24, 1},
    {"clip", 25, 1},    {"quality", 26, 1},  {"pitch", 27, 1},
};
inline constexpr std::size_t kFontSize = 60, kFaceOffset = 28, kFaceSize = 32;

}  // namespace qelto::tools
