// Fonts made from the 60-byte font record (the original platform's logical
// font layout), drawn through Pango.
#pragma once

#include <pango/pango.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qelto::platform {

// The 60-byte record, little-endian: height, width, escapement, orientation,
// weight (i32 each), then italic, underline, strike-out, character set,
// output precision, clip precision, quality, pitch and family (one byte
// each), then the face name (32 bytes, GBK, NUL-terminated).
struct FontRecord {
  static constexpr std::size_t kSize = 60;

  std::int32_t height = 0;      // < 0: character height in pixels; > 0: cell height; 0: default
  std::int32_t width = 0;       // average character width; 0 keeps the face's proportions
  std::int32_t escapement = 0;  // text angle in tenths of a degree, counter-clockwise
  std::int32_t orientation = 0;
  std::int32_t weight = 0;  // 0 default (400), 100..900
  std::uint8_t italic = 0;
  std::uint8_t underline = 0;
  std::uint8_t strikeOut = 0;
  std::uint8_t charSet = 0;
  std::uint8_t outPrecision = 0;
  std::uint8_t clipPrecision = 0;
  std::uint8_t quality = 0;
  std::uint8_t pitchAndFamily = 0;
  std::string faceName;  // GBK, at most 31 bytes

  // Exactly 60 bytes give a record; anything else none.
  static std::optional<FontRecord> parse(std::string_view bytes);
  std::array<char, kSize> serialise() const;
};

class Font {
 public:
  Font() = default;  // no font: text drawing uses the default GUI font

  static Font fromRecord(const FontRecord& record);
  // A 60-byte record gives its font; any other length the default GUI font.
  static Font fromBytes(std::string_view bytes);
  // The system's default GUI font: "宋体", 12 pixels.
  static const Font& defaultGui();

  explicit operator bool() const { return impl_ != nullptr; }

  const PangoFontDescription* description() const;
  bool underline() const;
  bool strikeOut() const;
  double angleDegrees() const;  // counter-clockwise
  // The face family Pango is asked for (UTF-8), after name mapping.
  std::string family() const;
  // Ascent and descent of the font in pixels; their sum is the line height.
  int ascent() const;
  int descent() const;
  int lineHeight() const { return ascent() + descent(); }

 private:
  struct Impl;
  std::shared_ptr<const Impl> impl_;
};

// The family Pango is asked for in place of a face name of the original
// platform (UTF-8 in, UTF-8 out): the Chinese system faces map to the CJK
// face installed with the program; other names are kept.
std::string mapFaceName(std::string_view utf8Face);

// The Pango context every text layout of this layer is made in (one per
// thread; fixed 96 dpi and font options, so measuring and drawing agree).
PangoContext* textContext();

// The installed CJK face every Chinese face name maps to.
inline constexpr const char* kCjkFamily = "AR PL UMing CN";

}  // namespace qelto::platform
