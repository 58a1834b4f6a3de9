#include "platform/device_context.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace qelto::platform {

Brush Brush::solid(Colour c) {
  Brush b;
  b.solid_ = c & 0x00FFFFFFu;
  return b;
}

Brush Brush::pattern(const Bitmap& tile) {
  Brush b;
  b.tile_ = tile;
  return b;
}

DeviceContext::DeviceContext() = default;
DeviceContext::DeviceContext(DeviceContext&&) noexcept = default;
DeviceContext& DeviceContext::operator=(DeviceContext&&) noexcept = default;
DeviceContext::~DeviceContext() = default;

DeviceContext DeviceContext::forSurface(const Bitmap& target, std::function<void(const Rect&)> damaged) {
  DeviceContext dc;
  dc.target_ = target;
  dc.memory_ = false;
  dc.damaged_ = std::move(damaged);
  return dc;
}

Bitmap DeviceContext::selectBitmap(const Bitmap& bitmap) {
  if (!memory_) return {};
  return std::exchange(target_, bitmap);
}

Font DeviceContext::selectFont(const Font& font) { return std::exchange(font_, font); }
const Font& DeviceContext::font() const { return font_ ? font_ : Font::defaultGui(); }
Brush DeviceContext::selectBrush(const Brush& brush) { return std::exchange(brush_, brush); }
Colour DeviceContext::setTextColour(Colour c) { return std::exchange(textColour_, c & 0x00FFFFFFu); }
Colour DeviceContext::setBackgroundColour(Colour c) { return std::exchange(backgroundColour_, c & 0x00FFFFFFu); }
BackgroundMode DeviceContext::setBackgroundMode(BackgroundMode m) { return std::exchange(backgroundMode_, m); }
StretchMode DeviceContext::setStretchMode(StretchMode m) { return std::exchange(stretchMode_, m); }

void DeviceContext::selectClipRegion(const Region* region) {
  if (region)
    clip_ = *region;
  else
    clip_.reset();
}

void DeviceContext::setSystemClip(const Region* region) {
  if (region)
    systemClip_ = *region;
  else
    systemClip_.reset();
}

Region DeviceContext::effectiveClip() const {
  Region r(Rect{0, 0, size().width, size().height});
  if (systemClip_) r.combine(r, *systemClip_, RegionOp::And);
  if (clip_) r.combine(r, *clip_, RegionOp::And);
  return r;
}

Rect DeviceContext::clipBox() const { return effectiveClip().bounds(); }

void DeviceContext::noteDamage(const Rect& r) const {
  if (damaged_ && !r.isEmpty()) damaged_(r);
}

Bitmap createCompatibleBitmap(const DeviceContext& dc, int width, int height) {
  if (dc.bitmap().isMonochrome()) return Bitmap::createMonochrome(width, height);
  return Bitmap::create(width, height);
}

namespace {

constexpr std::uint32_t kWhite = 0x00FFFFFFu;

// Surface words are 0x00RRGGBB; colours 0x00BBGGRR.
std::uint32_t wordOf(Colour c) { return pixelFromColour(c) & kWhite; }
// Black or white, whichever is nearer (the same word in both orders).
std::uint32_t monoWord(std::uint32_t word) { return nearestMonochrome(colourFromPixel(word)); }

// One combining loop per common operation; the generic table walk for the rest.
template <class F>
void combineInto(std::uint32_t* __restrict d, const std::uint32_t* __restrict s, const std::uint32_t* __restrict p,
                 int n, F f) {
  // One loop per combination of inputs, so that each vectorises.
  if (s && p)
    for (int i = 0; i < n; ++i) d[i] = 0xFF000000u | (f(p[i], s[i], d[i]) & kWhite);
  else if (s)
    for (int i = 0; i < n; ++i) d[i] = 0xFF000000u | (f(0u, s[i], d[i]) & kWhite);
  else if (p)
    for (int i = 0; i < n; ++i) d[i] = 0xFF000000u | (f(p[i], 0u, d[i]) & kWhite);
  else
    for (int i = 0; i < n; ++i) d[i] = 0xFF000000u | (f(0u, 0u, d[i]) & kWhite);
}

void combineRow(std::uint8_t table, std::uint32_t* d, const std::uint32_t* s, const std::uint32_t* p, int n) {
  using U = std::uint32_t;
  switch (table) {
    case 0xCC: combineInto(d, s, p, n, [](U, U s_, U) { return s_; }); break;
    case 0x88: combineInto(d, s, p, n, [](U, U s_, U d_) { return s_ & d_; }); break;
    case 0xEE: combineInto(d, s, p, n, [](U, U s_, U d_) { return s_ | d_; }); break;
    case 0x66: combineInto(d, s, p, n, [](U, U s_, U d_) { return s_ ^ d_; }); break;
    case 0x33: combineInto(d, s, p, n, [](U, U s_, U) { return ~s_; }); break;
    case 0xF0: combineInto(d, s, p, n, [](U p_, U, U) { return p_; }); break;
    case 0x00: combineInto(d, s, p, n, [](U, U, U) { return 0u; }); break;
    case 0xFF: combineInto(d, s, p, n, [](U, U, U) { return kWhite; }); break;
    case 0x5A: combineInto(d, s, p, n, [](U p_, U, U d_) { return p_ ^ d_; }); break;
    case 0x55: combineInto(d, s, p, n, [](U, U, U d_) { return ~d_; }); break;
    default: combineInto(d, s, p, n, [table](U p_, U s_, U d_) { return applyRop(table, p_, s_, d_); }); break;
  }
}

// The rectangles of the destination rectangle that drawing may touch.
std::vector<Rect> clipRects(const DeviceContext& dc, const Rect& r) {
  Region clip = dc.effectiveClip();
  clip.combine(clip, Region(r), RegionOp::And);
  return clip.rects();
}

// Pattern pixels of one destination row from the device context's brush.
class PatternSource {
 public:
  explicit PatternSource(const DeviceContext& dc) : dstMono_(dc.bitmap().isMonochrome()) {
    const Brush& b = dc.brush();
    if (b.solidColour()) {
      Colour c = *b.solidColour();
      solid_ = dstMono_ ? nearestMonochrome(c) : wordOf(c);
    } else if (b.tile()) {
      tile_ = b.tile();
      tileMono_ = tile_.isMonochrome();
      text_ = wordOf(dc.textColour());
      back_ = wordOf(dc.backgroundColour());
    } else {
      solid_ = 0;  // a null brush patterns as black
    }
  }

  void row(int x, int y, int n, std::uint32_t* out) const {
    if (!tile_) {
      std::fill(out, out + n, solid_);
      return;
    }
    const std::uint32_t* px = tile_.beginAccess();
    int tw = tile_.width(), th = tile_.height(), stride = tile_.strideWords();
    int ty = ((y % th) + th) % th;
    for (int i = 0; i < n; ++i) {
      int tx = (((x + i) % tw) + tw) % tw;
      std::uint32_t v = px[ty * stride + tx] & kWhite;
      if (tileMono_ && !dstMono_)
        v = v == kWhite ? back_ : text_;
      else if (!tileMono_ && dstMono_)
        v = monoWord(v);
      out[i] = v;
    }
  }

 private:
  bool dstMono_;
  std::uint32_t solid_ = 0;
  Bitmap tile_;
  bool tileMono_ = false;
  std::uint32_t text_ = 0, back_ = kWhite;
};

struct SourceInfo {
  const Bitmap* bitmap;
  Colour background;  // the source's background colour, for colour-to-monochrome conversion
};

// Converts one source word for the destination's format (colours as words).
struct Converter {
  bool srcMono, dstMono;
  std::uint32_t srcBack, dstText, dstBack;
  std::uint32_t operator()(std::uint32_t v) const {
    v &= kWhite;
    if (srcMono && !dstMono) return v == kWhite ? dstBack : dstText;
    if (!srcMono && dstMono) return v == srcBack ? kWhite : 0u;
    return v;
  }
};

// Source column (or row) for each destination column under nearest-pixel
// sampling: the source pixel under the destination pixel's centre.
std::vector<int> nearestMap(int dstLen, int srcStart, int srcLen, int srcLimit) {
  std::vector<int> map(static_cast<std::size_t>(dstLen));
  for (int i = 0; i < dstLen; ++i) {
    long long v = srcStart + (static_cast<long long>(2 * i + 1) * srcLen) / (2LL * dstLen);
    map[static_cast<std::size_t>(i)] = v >= 0 && v < srcLimit ? static_cast<int>(v) : -1;
  }
  return map;
}

// Half-open source span [first, last) for each destination pixel, for the
// modes that merge the pixels they drop.
std::vector<std::pair<int, int>> spanMap(int dstLen, int srcStart, int srcLen, int srcLimit) {
  std::vector<std::pair<int, int>> map(static_cast<std::size_t>(dstLen));
  for (int i = 0; i < dstLen; ++i) {
    long long a = srcStart + static_cast<long long>(i) * srcLen / dstLen;
    long long b = srcStart + static_cast<long long>(i + 1) * srcLen / dstLen;
    if (b <= a) b = a + 1;
    a = std::max<long long>(a, 0);
    b = std::min<long long>(b, srcLimit);
    map[static_cast<std::size_t>(i)] = a < b ? std::pair<int, int>(static_cast<int>(a), static_cast<int>(b)) : std::pair<int, int>(-1, -1);
  }
  return map;
}

// The converted (and stretched) source pixels for the w × h destination
// rectangle, with a flag per pixel telling whether a source pixel exists there.
struct SourcePlane {
  int w = 0, h = 0;
  std::vector<std::uint32_t> pixels;
  std::vector<std::uint8_t> valid;
};

SourcePlane buildSource(const DeviceContext& dst, const SourceInfo& src, int w, int h, int sx, int sy, int sw, int sh) {
  SourcePlane plane;
  plane.w = w;
  plane.h = h;
  plane.pixels.assign(static_cast<std::size_t>(w) * h, 0);
  plane.valid.assign(static_cast<std::size_t>(w) * h, 0);
  const Bitmap& bmp = *src.bitmap;
  Converter conv{bmp.isMonochrome(), dst.bitmap().isMonochrome(), wordOf(src.background), wordOf(dst.textColour()),
                 wordOf(dst.backgroundColour())};
  const std::uint32_t* in = bmp.beginAccess();
  int stride = bmp.strideWords();
  int bw = bmp.width(), bh = bmp.height();
  StretchMode mode = dst.stretchMode();
  bool stretched = sw != w || sh != h;

  std::vector<int> cols = nearestMap(w, sx, sw, bw), rows = nearestMap(h, sy, sh, bh);
  if (!stretched || mode == StretchMode::ColourOnColour) {
    for (int y = 0; y < h; ++y) {
      int r = rows[static_cast<std::size_t>(y)];
      if (r < 0) continue;
      const std::uint32_t* line = in + static_cast<std::ptrdiff_t>(r) * stride;
      for (int x = 0; x < w; ++x) {
        int c = cols[static_cast<std::size_t>(x)];
        if (c < 0) continue;
        std::size_t k = static_cast<std::size_t>(y) * w + x;
        plane.pixels[k] = conv(line[c]);
        plane.valid[k] = 1;
      }
    }
    return plane;
  }

  if (mode == StretchMode::BlackOnWhite || mode == StretchMode::WhiteOnBlack) {
    bool andMode = mode == StretchMode::BlackOnWhite;
    auto cspan = spanMap(w, sx, sw, bw), rspan = spanMap(h, sy, sh, bh);
    for (int y = 0; y < h; ++y) {
      auto [r0, r1] = rspan[static_cast<std::size_t>(y)];
      if (r0 < 0) continue;
      for (int x = 0; x < w; ++x) {
        auto [c0, c1] = cspan[static_cast<std::size_t>(x)];
        if (c0 < 0) continue;
        std::uint32_t acc = andMode ? kWhite : 0u;
        for (int r = r0; r < r1; ++r)
          for (int c = c0; c < c1; ++c) {
            std::uint32_t v = conv(in[static_cast<std::ptrdiff_t>(r) * stride + c]);
            acc = andMode ? (acc & v) : (acc | v);
          }
        std::size_t k = static_cast<std::size_t>(y) * w + x;
        plane.pixels[k] = acc;
        plane.valid[k] = 1;
      }
    }
    return plane;
  }

  // Halftone: area averaging when shrinking, interpolation when enlarging
  // (cairo's good filter), over the part of the source rectangle inside the bitmap.
  Rect part = Rect::fromSize(sx, sy, sw, sh).intersect(Rect{0, 0, bw, bh});
  if (part.isEmpty()) return plane;
  cairo_surface_t* tmp = cairo_image_surface_create(CAIRO_FORMAT_RGB24, part.width(), part.height());
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  if (cairo_surface_status(tmp) != CAIRO_STATUS_SUCCESS || cairo_surface_status(out) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(out);
    cairo_surface_destroy(tmp);
    return plane;
  }
  std::uint32_t* t = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(tmp));
  int tstride = cairo_image_surface_get_stride(tmp) / 4;
  for (int y = 0; y < part.height(); ++y)
    for (int x = 0; x < part.width(); ++x)
      t[y * tstride + x] = 0xFF000000u | conv(in[static_cast<std::ptrdiff_t>(part.top + y) * stride + part.left + x]);
  cairo_surface_mark_dirty(tmp);
  cairo_t* cr = cairo_create(out);
  cairo_scale(cr, static_cast<double>(w) / sw, static_cast<double>(h) / sh);
  cairo_set_source_surface(cr, tmp, part.left - sx, part.top - sy);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(out);
  const std::uint32_t* o = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(out));
  int ostride = cairo_image_surface_get_stride(out) / 4;
  bool dstMono = dst.bitmap().isMonochrome();
  for (int y = 0; y < h; ++y) {
    if (rows[static_cast<std::size_t>(y)] < 0) continue;
    for (int x = 0; x < w; ++x) {
      if (cols[static_cast<std::size_t>(x)] < 0) continue;
      std::size_t k = static_cast<std::size_t>(y) * w + x;
      std::uint32_t v = o[y * ostride + x] & kWhite;
      plane.pixels[k] = dstMono ? monoWord(v) : v;
      plane.valid[k] = 1;
    }
  }
  cairo_surface_destroy(out);
  cairo_surface_destroy(tmp);
  return plane;
}

bool transfer(DeviceContext& dst, int x, int y, int w, int h, const SourceInfo* src, int sx, int sy, int sw, int sh,
              RasterOp rop) {
  const Bitmap& target = dst.bitmap();
  if (!target || w <= 0 || h <= 0) return false;
  bool usesSource = ropUsesSource(rop), usesPattern = ropUsesPattern(rop);
  if (usesSource && (!src || !*src->bitmap || sw <= 0 || sh <= 0)) return false;
  if (usesPattern && dst.brush().isNull()) return false;
  Rect area = Rect::fromSize(x, y, w, h);
  std::vector<Rect> parts = clipRects(dst, area);
  if (parts.empty()) return true;
  std::uint8_t table = ropTable(rop);

  // Plain copy between different bitmaps of one format, unstretched: row copies.
  if (table == 0xCC && sw == w && sh == h && src->bitmap->surface() != target.surface() &&
      src->bitmap->isMonochrome() == target.isMonochrome()) {
    const Bitmap& sb = *src->bitmap;
    Rect reach = Rect{0, 0, sb.width(), sb.height()}.offset(x - sx, y - sy);
    const std::uint32_t* in = sb.beginAccess();
    std::uint32_t* out = target.beginAccess();
    int is = sb.strideWords(), os = target.strideWords();
    for (const Rect& part : parts) {
      Rect r = part.intersect(reach);
      if (r.isEmpty()) continue;
      std::size_t bytes = static_cast<std::size_t>(r.width()) * 4;
      for (int yy = r.top; yy < r.bottom; ++yy)
        std::memcpy(out + static_cast<std::ptrdiff_t>(yy) * os + r.left,
                    in + static_cast<std::ptrdiff_t>(yy - y + sy) * is + (r.left - x + sx), bytes);
    }
    target.endAccess();
    dst.noteDamage(area);
    return true;
  }

  // Unstretched from another bitmap: combine row by row straight from the source.
  if (usesSource && sw == w && sh == h && src->bitmap->surface() != target.surface()) {
    const Bitmap& sb = *src->bitmap;
    Converter conv{sb.isMonochrome(), target.isMonochrome(), wordOf(src->background), wordOf(dst.textColour()),
                   wordOf(dst.backgroundColour())};
    bool convert = sb.isMonochrome() != target.isMonochrome();
    Rect reach = Rect{0, 0, sb.width(), sb.height()}.offset(x - sx, y - sy);
    PatternSource pattern(dst);
    std::vector<std::uint32_t> patRow(usesPattern ? static_cast<std::size_t>(w) : 0);
    std::vector<std::uint32_t> srcRow(convert ? static_cast<std::size_t>(w) : 0);
    const std::uint32_t* in = sb.beginAccess();
    std::uint32_t* out = target.beginAccess();
    int is = sb.strideWords(), os = target.strideWords();
    for (const Rect& part : parts) {
      Rect r = part.intersect(reach);
      if (r.isEmpty()) continue;
      int n = r.width();
      for (int yy = r.top; yy < r.bottom; ++yy) {
        const std::uint32_t* s = in + static_cast<std::ptrdiff_t>(yy - y + sy) * is + (r.left - x + sx);
        if (convert) {
          for (int i = 0; i < n; ++i) srcRow[static_cast<std::size_t>(i)] = conv(s[i]);
          s = srcRow.data();
        }
        const std::uint32_t* p = nullptr;
        if (usesPattern) {
          pattern.row(r.left, yy, n, patRow.data());
          p = patRow.data();
        }
        combineRow(table, out + static_cast<std::ptrdiff_t>(yy) * os + r.left, s, p, n);
      }
    }
    target.endAccess();
    dst.noteDamage(area);
    return true;
  }

  SourcePlane plane;
  if (usesSource) plane = buildSource(dst, *src, w, h, sx, sy, sw, sh);
  PatternSource pattern(dst);
  std::vector<std::uint32_t> patRow(usesPattern ? static_cast<std::size_t>(w) : 0);

  std::uint32_t* out = target.beginAccess();
  int os = target.strideWords();
  for (const Rect& part : parts) {
    int n = part.width();
    for (int yy = part.top; yy < part.bottom; ++yy) {
      std::uint32_t* d = out + static_cast<std::ptrdiff_t>(yy) * os + part.left;
      const std::uint32_t* p = nullptr;
      if (usesPattern) {
        pattern.row(part.left, yy, n, patRow.data());
        p = patRow.data();
      }
      if (!usesSource) {
        combineRow(table, d, nullptr, p, n);
        continue;
      }
      std::size_t base = static_cast<std::size_t>(yy - y) * w + (part.left - x);
      const std::uint32_t* s = plane.pixels.data() + base;
      const std::uint8_t* v = plane.valid.data() + base;
      // Runs of pixels that have a source; the rest stays as it is.
      int i = 0;
      while (i < n) {
        if (!v[i]) {
          ++i;
          continue;
        }
        int j = i;
        while (j < n && v[j]) ++j;
        combineRow(table, d + i, s + i, p ? p + i : nullptr, j - i);
        i = j;
      }
    }
  }
  target.endAccess();
  dst.noteDamage(area);
  return true;
}

}  // namespace

bool bitBlt(DeviceContext& dst, int x, int y, int w, int h, const DeviceContext* src, int sx, int sy, RasterOp rop) {
  if (!src) return transfer(dst, x, y, w, h, nullptr, sx, sy, w, h, rop);
  SourceInfo info{&src->bitmap(), src->backgroundColour()};
  return transfer(dst, x, y, w, h, &info, sx, sy, w, h, rop);
}

bool bitBlt(DeviceContext& dst, int x, int y, int w, int h, const Bitmap& src, int sx, int sy, RasterOp rop) {
  SourceInfo info{&src, rgb(255, 255, 255)};
  return transfer(dst, x, y, w, h, &info, sx, sy, w, h, rop);
}

bool stretchBlt(DeviceContext& dst, int x, int y, int w, int h, const DeviceContext* src, int sx, int sy, int sw,
                int sh, RasterOp rop) {
  if (!src) return transfer(dst, x, y, w, h, nullptr, sx, sy, sw, sh, rop);
  SourceInfo info{&src->bitmap(), src->backgroundColour()};
  return transfer(dst, x, y, w, h, &info, sx, sy, sw, sh, rop);
}

bool stretchBlt(DeviceContext& dst, int x, int y, int w, int h, const Bitmap& src, int sx, int sy, int sw, int sh,
                RasterOp rop) {
  SourceInfo info{&src, rgb(255, 255, 255)};
  return transfer(dst, x, y, w, h, &info, sx, sy, sw, sh, rop);
}

bool patBlt(DeviceContext& dc, int x, int y, int w, int h, RasterOp rop) {
  if (ropUsesSource(rop)) return false;
  return transfer(dc, x, y, w, h, nullptr, 0, 0, w, h, rop);
}

void fillRect(DeviceContext& dc, const Rect& r, const Brush& brush) {
  if (brush.isNull() || r.isEmpty()) return;
  Brush old = dc.selectBrush(brush);
  patBlt(dc, r.left, r.top, r.width(), r.height(), kPatCopy);
  dc.selectBrush(old);
}

void fillRegion(DeviceContext& dc, const Region& region, const Brush& brush) {
  if (brush.isNull()) return;
  std::optional<Region> oldClip = dc.clipRegion();
  Region clip = region;
  if (oldClip) clip.combine(clip, *oldClip, RegionOp::And);
  dc.selectClipRegion(&clip);
  fillRect(dc, region.bounds(), brush);
  dc.selectClipRegion(oldClip ? &*oldClip : nullptr);
}

Colour getPixel(const DeviceContext& dc, int x, int y) {
  if (!dc.bitmap() || !dc.effectiveClip().contains({x, y})) return kInvalidColour;
  return dc.bitmap().pixel(x, y);
}

Colour setPixel(DeviceContext& dc, int x, int y, Colour c) {
  if (!dc.bitmap() || !dc.effectiveClip().contains({x, y})) return kInvalidColour;
  Bitmap target = dc.bitmap();
  Colour set = target.setPixel(x, y, c);
  dc.noteDamage(Rect::fromSize(x, y, 1, 1));
  return set;
}

}  // namespace qelto::platform
