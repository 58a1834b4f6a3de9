/*
 * Converts between the 60-byte font record and its fields, and turns a record into a Pango font
 * description held by Font. A Font shares one immutable Impl through a shared pointer, so copies
 * are cheap and all see the same description. Ascent and descent are measured lazily, once per
 * Impl, through the calling thread's text context. A default-constructed Font has no Impl and
 * forwards every query to the default GUI font, which is itself built once from a record.
 */
#include "platform/font.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/gbk.h"

namespace qelto::platform {

namespace {

// Assembles four bytes little-endian and reinterprets the result as signed. For example, bytes F4
// FF FF FF give 0xFFFFFFF4, which is -12.
std::int32_t readI32(const char* p) {
  std::uint32_t v = static_cast<std::uint8_t>(p[0]) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(p[1])) << 8 |
                    static_cast<std::uint32_t>(static_cast<std::uint8_t>(p[2])) << 16 |
                    static_cast<std::uint32_t>(static_cast<std::uint8_t>(p[3])) << 24;
  return static_cast<std::int32_t>(v);
}

// The inverse of readI32: it writes the low byte first, so readI32(p) after writeI32(p, v) gives v
// back.
void writeI32(char* p, std::int32_t value) {
  auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(v >> (8 * i) & 0xFF);
}

// Character height used when the record asks for the default (0).
constexpr int kDefaultCharHeight = 12;

// Owns one Pango context with fixed resolution and font options. textContext keeps one per thread,
// and the context is released when that thread's holder is destroyed.
struct ContextHolder {
  PangoContext* context;
  ContextHolder() {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    context = pango_font_map_create_context(map);
    pango_cairo_context_set_resolution(context, 96.0);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
  }
  ~ContextHolder() { g_object_unref(context); }
};

// Ascent and descent in Pango units for a description.
std::pair<int, int> metricsOf(const PangoFontDescription* desc) {
  // Uses the current thread's context. The null language asks Pango for metrics that are not tied
  // to any one language.
  PangoFontMetrics* m = pango_context_get_metrics(textContext(), desc, nullptr);
  std::pair<int, int> r{pango_font_metrics_get_ascent(m), pango_font_metrics_get_descent(m)};
  pango_font_metrics_unref(m);
  return r;
}

}  // namespace

PangoContext* textContext() {
  thread_local ContextHolder holder;
  return holder.context;
}

std::optional<FontRecord> FontRecord::parse(std::string_view bytes) {
  if (bytes.size() != kSize) return std::nullopt;
  const char* p = bytes.data();
  FontRecord r;
  r.height = readI32(p);
  r.width = readI32(p + 4);
  r.escapement = readI32(p + 8);
  r.orientation = readI32(p + 12);
  r.weight = readI32(p + 16);
  r.italic = static_cast<std::uint8_t>(p[20]);
  r.underline = static_cast<std::uint8_t>(p[21]);
  r.strikeOut = static_cast<std::uint8_t>(p[22]);
  r.charSet = static_cast<std::uint8_t>(p[23]);
  r.outPrecision = static_cast<std::uint8_t>(p[24]);
  r.clipPrecision = static_cast<std::uint8_t>(p[25]);
  r.quality = static_cast<std::uint8_t>(p[26]);
  r.pitchAndFamily = static_cast<std::uint8_t>(p[27]);
  // The face name ends at its first NUL, or after 32 bytes when it has none.
  const char* face = p + 28;
  // strnlen stops at 32, so a name with no NUL never reads past the record's last byte.
  r.faceName.assign(face, strnlen(face, 32));
  return r;
}

std::array<char, FontRecord::kSize> FontRecord::serialise() const {
  // The array is zero-initialised and the copy is capped at 31 bytes. Short names are therefore
  // NUL-padded, and the last byte always stays NUL.
  std::array<char, kSize> out{};
  writeI32(out.data(), height);
  writeI32(out.data() + 4, width);
  writeI32(out.data() + 8, escapement);
  writeI32(out.data() + 12, orientation);
  writeI32(out.data() + 16, weight);
  const std::uint8_t bytes[8] = {italic, underline, strikeOut, charSet, outPrecision, clipPrecision, quality, pitchAndFamily};
  for (int i = 0; i < 8; ++i) out[static_cast<std::size_t>(20 + i)] = static_cast<char>(bytes[i]);
  std::memcpy(out.data() + 28, faceName.data(), std::min<std::size_t>(faceName.size(), 31));
  return out;
}

// The match is exact and byte for byte, so a name that differs only in case or spacing is kept
// unchanged. An empty face also maps to the CJK family.
std::string mapFaceName(std::string_view face) {
  static constexpr std::string_view kChineseFaces[] = {
      "宋体", "新宋体", "SimSun", "NSimSun", "黑体", "SimHei", "微软雅黑", "Microsoft YaHei", "楷体", "楷体_GB2312",
      "KaiTi", "仿宋", "仿宋_GB2312", "FangSong", "幼圆", "YouYuan", "隶书", "LiSu", "细明体", "MingLiU", "新细明体", "PMingLiU"};
  if (face.empty()) return kCjkFamily;
  for (std::string_view name : kChineseFaces)
    if (face == name) return kCjkFamily;
  return std::string(face);
}

struct Font::Impl {
  PangoFontDescription* desc = nullptr;
  bool underline = false;
  bool strikeOut = false;
  double angle = 0;
  std::string family;
  // These are mutable because Impl is held through a pointer to const. call_once keeps the single
  // measurement correct when copies sharing this Impl are queried from several threads.
  mutable std::once_flag measured;
  mutable int ascent = 0;
  mutable int descent = 0;
  ~Impl() { pango_font_description_free(desc); }

  void measure() const {
    std::call_once(measured, [this] {
      auto [a, d] = metricsOf(desc);
      // Pango units are rounded up to whole pixels. For example, an ascent of 11.2 pixels becomes
      // 12.
      ascent = PANGO_PIXELS_CEIL(a);
      descent = PANGO_PIXELS_CEIL(d);
    });
  }
};

Font Font::fromRecord(const FontRecord& record) {
  auto impl = std::make_shared<Impl>();
  std::string face = mapFaceName(gbk::toUtf8(record.faceName));
  impl->family = face;
  // Characters the face lacks (Chinese in a Latin face) come from the CJK face.
  std::string families = face == kCjkFamily ? face : face + "," + kCjkFamily;
  impl->desc = pango_font_description_new();
  pango_font_description_set_family(impl->desc, families.c_str());
  // A weight of 0 or below means 400; others are clamped to 100..1000. For example, 50 becomes 100
  // and 1200 becomes 1000.
  int weight = record.weight <= 0 ? 400 : std::clamp(record.weight, 100, 1000);
  pango_font_description_set_weight(impl->desc, static_cast<PangoWeight>(weight));
  pango_font_description_set_style(impl->desc, record.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  impl->underline = record.underline != 0;
  impl->strikeOut = record.strikeOut != 0;
  // Escapement is in tenths of a degree, so 900 becomes 90.0.
  impl->angle = record.escapement / 10.0;

  // Negative heights are the character (em) height; positive ones the cell
  // height (ascent + descent), met by scaling from a reference size.
  double pixels = kDefaultCharHeight;
  // A height of -16 asks for a 16-pixel em; anything beyond 2000 pixels is capped.
  if (record.height < 0) {
    pixels = std::min(-static_cast<double>(record.height), 2000.0);
  } else if (record.height > 0) {
    constexpr double kReference = 100;
    pango_font_description_set_absolute_size(impl->desc, kReference * PANGO_SCALE);
    auto [a, d] = metricsOf(impl->desc);
    double cell = static_cast<double>(a + d) / PANGO_SCALE;
    pixels = cell > 0 ? std::min(record.height, 2000) * kReference / cell : record.height;
  }
  // The size is rounded to whole pixels and never less than 1, since a zero or tiny result would
  // give no usable font.
  pango_font_description_set_absolute_size(impl->desc, std::max(1.0, std::round(pixels)) * PANGO_SCALE);
  Font f;
  f.impl_ = std::move(impl);
  return f;
}

Font Font::fromBytes(std::string_view bytes) {
  auto record = FontRecord::parse(bytes);
  // A record that fails to parse, that is, any length other than 60, gives the shared default font
  // instead of an empty Font.
  return record ? fromRecord(*record) : defaultGui();
}

const Font& Font::defaultGui() {
  // The font is built once, on first use, from a record with a height of -12 (a 12-pixel em) and
  // normal weight.
  static const Font font = [] {
    FontRecord r;
    r.height = -12;
    r.weight = 400;
    r.charSet = 134;  // GB2312
    r.faceName = std::string("宋体"_gbk);
    return fromRecord(r);
  }();
  return font;
}

// Each accessor falls back to the default GUI font's values when there is no Impl, except the
// style flags and angle, which are then off and 0.
const PangoFontDescription* Font::description() const { return impl_ ? impl_->desc : defaultGui().description(); }
bool Font::underline() const { return impl_ && impl_->underline; }
bool Font::strikeOut() const { return impl_ && impl_->strikeOut; }
double Font::angleDegrees() const { return impl_ ? impl_->angle : 0; }
std::string Font::family() const { return impl_ ? impl_->family : defaultGui().family(); }

int Font::ascent() const {
  if (!impl_) return defaultGui().ascent();
  impl_->measure();
  return impl_->ascent;
}

int Font::descent() const {
  if (!impl_) return defaultGui().descent();
  impl_->measure();
  return impl_->descent;
}

}  // namespace qelto::platform
