#include "platform/device_context.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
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

Rect scaled(const Rect& r, int s) { return {r.left * s, r.top * s, r.right * s, r.bottom * s}; }

int wrapped(int v, int m) { return ((v % m) + m) % m; }

// The rectangles of the destination rectangle that drawing may touch, in the
// destination surface's pixels.
std::vector<Rect> clipRects(const DeviceContext& dc, const Rect& r) {
  Region clip = dc.effectiveClip();
  clip.combine(clip, Region(r), RegionOp::And);
  std::vector<Rect> rects = clip.rects();
  int s = dc.bitmap().scale();
  if (s != 1)
    for (Rect& q : rects) q = scaled(q, s);
  return rects;
}

// Pattern pixels of one destination row from the device context's brush.
// Rows and columns are the destination surface's pixels; a tile's pixels are
// enlarged to the destination's scale.
class PatternSource {
 public:
  explicit PatternSource(const DeviceContext& dc)
      : dstMono_(dc.bitmap().isMonochrome()), dstScale_(dc.bitmap().scale()) {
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
    int ts = tile_.scale();
    int tw = tile_.width() * ts, th = tile_.height() * ts, stride = tile_.strideWords();
    int ty = wrapped(y * ts / dstScale_, th);
    for (int i = 0; i < n; ++i) {
      int tx = wrapped((x + i) * ts / dstScale_, tw);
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
  int dstScale_;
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

// One block transfer in surface pixels: the destination rectangle and the
// parts of it that drawing may touch in the destination surface's pixels,
// the source rectangle in the source surface's.
struct Transfer {
  DeviceContext& dst;
  const SourceInfo* src;  // null when the operation takes no source
  std::uint8_t table;
  bool usesSource, usesPattern;
  Rect area;    // the destination rectangle in logical pixels, for the damage
  Rect target;  // the destination rectangle in the destination surface's pixels
  Rect from;    // the source rectangle in the source surface's pixels
  // How a source of another size than the target is sampled: the device
  // context's stretching mode when the caller stretches; else the rectangles
  // differ only by the surfaces' scales, and each pixel is repeated.
  StretchMode mode;
  std::vector<Rect> parts;

  const Bitmap& out() const { return dst.bitmap(); }
  const Bitmap& in() const { return *src->bitmap; }
  bool sameSize() const { return from.width() == target.width() && from.height() == target.height(); }
  // Destination pixels per source pixel when the source is only enlarged by the scales; 0 otherwise.
  int repeat() const {
    int ss = in().scale(), ds = out().scale();
    return mode == StretchMode::ColourOnColour && ds % ss == 0 && target.width() == from.width() * (ds / ss) &&
                   target.height() == from.height() * (ds / ss)
               ? ds / ss
               : 0;
  }
  Converter converter() const {
    return {in().isMonochrome(), out().isMonochrome(), wordOf(src->background), wordOf(dst.textColour()),
            wordOf(dst.backgroundColour())};
  }
};

// Coordinates beyond this reach no bitmap; keeping below it keeps them, times
// a surface's scale and summed, inside int.
constexpr int kCoordinateLimit = 1 << 26;

bool withinLimit(std::initializer_list<int> values) {
  return std::all_of(values.begin(), values.end(), [](int v) { return v > -kCoordinateLimit && v < kCoordinateLimit; });
}

bool canTransfer(const DeviceContext& dst, const Rect& area, const SourceInfo* src, const Rect& from, RasterOp rop) {
  int w = area.width(), h = area.height(), sw = from.width(), sh = from.height();
  if (!dst.bitmap() || w <= 0 || h <= 0) return false;
  if (!withinLimit({area.left, area.top, area.right, area.bottom, from.left, from.top, from.right, from.bottom}))
    return false;
  if (ropUsesSource(rop) && (!src || !*src->bitmap || sw <= 0 || sh <= 0)) return false;
  if (ropUsesPattern(rop) && dst.brush().isNull()) return false;
  return true;
}

Transfer planTransfer(DeviceContext& dst, const Rect& area, const SourceInfo* src, const Rect& from, RasterOp rop) {
  Transfer t{dst, nullptr, ropTable(rop), ropUsesSource(rop), ropUsesPattern(rop), area, scaled(area, dst.bitmap().scale()),
             {}, StretchMode::ColourOnColour, clipRects(dst, area)};
  if (t.usesSource) {
    t.src = src;
    t.from = scaled(from, src->bitmap->scale());
    if (from.width() != area.width() || from.height() != area.height()) t.mode = dst.stretchMode();
  }
  return t;
}

// A plain copy between two bitmaps of one format and scale, unstretched.
bool isPlainCopy(const Transfer& t) {
  return t.usesSource && t.table == 0xCC && t.sameSize() && t.in().surface() != t.out().surface() &&
         t.in().isMonochrome() == t.out().isMonochrome();
}

void copyRows(const Transfer& t) {
  const Bitmap& sb = t.in();
  Rect reach = Rect{0, 0, sb.width() * sb.scale(), sb.height() * sb.scale()}.offset(t.target.left - t.from.left,
                                                                                  t.target.top - t.from.top);
  const std::uint32_t* in = sb.beginAccess();
  std::uint32_t* out = t.out().beginAccess();
  int is = sb.strideWords(), os = t.out().strideWords();
  for (const Rect& part : t.parts) {
    Rect r = part.intersect(reach);
    if (r.isEmpty()) continue;
    std::size_t bytes = static_cast<std::size_t>(r.width()) * 4;
    for (int yy = r.top; yy < r.bottom; ++yy)
      std::memcpy(out + static_cast<std::ptrdiff_t>(yy) * os + r.left,
                  in + static_cast<std::ptrdiff_t>(yy - t.target.top + t.from.top) * is + (r.left - t.target.left + t.from.left),
                  bytes);
  }
  t.out().endAccess();
}

// Another bitmap as the source, unstretched or enlarged only by the scales:
// its rows can be read as they are, each pixel repeated for the destination's scale.
bool readsSourceRows(const Transfer& t) {
  return t.usesSource && t.in().surface() != t.out().surface() && t.repeat() > 0;
}

void combineSourceRows(const Transfer& t) {
  const Bitmap& sb = t.in();
  int k = t.repeat();
  Converter conv = t.converter();
  bool convert = sb.isMonochrome() != t.out().isMonochrome();
  // The destination pixels that have a source pixel.
  Rect reach{t.target.left - t.from.left * k, t.target.top - t.from.top * k,
             t.target.left + (sb.width() * sb.scale() - t.from.left) * k,
             t.target.top + (sb.height() * sb.scale() - t.from.top) * k};
  PatternSource pattern(t.dst);
  std::vector<std::uint32_t> patRow(t.usesPattern ? static_cast<std::size_t>(t.target.width()) : 0);
  std::vector<std::uint32_t> srcRow(convert || k > 1 ? static_cast<std::size_t>(t.target.width()) : 0);
  const std::uint32_t* in = sb.beginAccess();
  std::uint32_t* out = t.out().beginAccess();
  int is = sb.strideWords(), os = t.out().strideWords();
  for (const Rect& part : t.parts) {
    Rect r = part.intersect(reach);
    if (r.isEmpty()) continue;
    int n = r.width();
    int firstColumn = t.from.left + (r.left - t.target.left) / k;
    int prepared = -1;  // the source row srcRow holds
    for (int yy = r.top; yy < r.bottom; ++yy) {
      int sourceRow = t.from.top + (yy - t.target.top) / k;
      const std::uint32_t* s = in + static_cast<std::ptrdiff_t>(sourceRow) * is + firstColumn;
      if (convert || k > 1) {
        // Destination column c takes source column (c - target.left) / k;
        // k destination rows in a row take the same source row.
        if (sourceRow != prepared) {
          int repeat = (r.left - t.target.left) % k;
          std::uint32_t* o = srcRow.data();
          for (int i = 0; i < n; ++i) {
            o[i] = convert ? conv(*s) : *s;
            if (++repeat == k) {
              repeat = 0;
              ++s;
            }
          }
          prepared = sourceRow;
        }
        s = srcRow.data();
      }
      const std::uint32_t* p = nullptr;
      if (t.usesPattern) {
        pattern.row(r.left, yy, n, patRow.data());
        p = patRow.data();
      }
      combineRow(t.table, out + static_cast<std::ptrdiff_t>(yy) * os + r.left, s, p, n);
    }
  }
  t.out().endAccess();
}

// The converted (and stretched) source pixels for the target rectangle, with
// a flag per pixel telling whether a source pixel exists there.
struct SourcePlane {
  int w = 0, h = 0;
  std::vector<std::uint32_t> pixels;
  std::vector<std::uint8_t> valid;
};

// Nearest pixels, or the pixel under each target pixel when the sizes are equal.
void sampleNearest(const Transfer& t, SourcePlane& plane) {
  const Bitmap& bmp = t.in();
  Converter conv = t.converter();
  const std::uint32_t* in = bmp.beginAccess();
  int stride = bmp.strideWords();
  std::vector<int> cols = nearestMap(plane.w, t.from.left, t.from.width(), bmp.width() * bmp.scale());
  std::vector<int> rows = nearestMap(plane.h, t.from.top, t.from.height(), bmp.height() * bmp.scale());
  for (int y = 0; y < plane.h; ++y) {
    int r = rows[static_cast<std::size_t>(y)];
    if (r < 0) continue;
    const std::uint32_t* line = in + static_cast<std::ptrdiff_t>(r) * stride;
    for (int x = 0; x < plane.w; ++x) {
      int c = cols[static_cast<std::size_t>(x)];
      if (c < 0) continue;
      std::size_t k = static_cast<std::size_t>(y) * plane.w + x;
      plane.pixels[k] = conv(line[c]);
      plane.valid[k] = 1;
    }
  }
}

// Black-on-white keeps black (AND of the merged pixels), white-on-black white (OR).
void sampleMerged(const Transfer& t, SourcePlane& plane) {
  const Bitmap& bmp = t.in();
  Converter conv = t.converter();
  const std::uint32_t* in = bmp.beginAccess();
  int stride = bmp.strideWords();
  bool andMode = t.mode == StretchMode::BlackOnWhite;
  auto cspan = spanMap(plane.w, t.from.left, t.from.width(), bmp.width() * bmp.scale());
  auto rspan = spanMap(plane.h, t.from.top, t.from.height(), bmp.height() * bmp.scale());
  for (int y = 0; y < plane.h; ++y) {
    auto [r0, r1] = rspan[static_cast<std::size_t>(y)];
    if (r0 < 0) continue;
    for (int x = 0; x < plane.w; ++x) {
      auto [c0, c1] = cspan[static_cast<std::size_t>(x)];
      if (c0 < 0) continue;
      std::uint32_t acc = andMode ? kWhite : 0u;
      for (int r = r0; r < r1; ++r)
        for (int c = c0; c < c1; ++c) {
          std::uint32_t v = conv(in[static_cast<std::ptrdiff_t>(r) * stride + c]);
          acc = andMode ? (acc & v) : (acc | v);
        }
      std::size_t k = static_cast<std::size_t>(y) * plane.w + x;
      plane.pixels[k] = acc;
      plane.valid[k] = 1;
    }
  }
}

// Halftone: area averaging when shrinking, interpolation when enlarging
// (cairo's good filter), over the part of the source rectangle inside the bitmap.
void sampleHalftone(const Transfer& t, SourcePlane& plane) {
  const Bitmap& bmp = t.in();
  Converter conv = t.converter();
  const std::uint32_t* in = bmp.beginAccess();
  int stride = bmp.strideWords();
  int bw = bmp.width() * bmp.scale(), bh = bmp.height() * bmp.scale();
  Rect part = t.from.intersect(Rect{0, 0, bw, bh});
  if (part.isEmpty()) return;
  cairo_surface_t* tmp = cairo_image_surface_create(CAIRO_FORMAT_RGB24, part.width(), part.height());
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, plane.w, plane.h);
  if (cairo_surface_status(tmp) == CAIRO_STATUS_SUCCESS && cairo_surface_status(out) == CAIRO_STATUS_SUCCESS) {
    std::uint32_t* tp = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(tmp));
    int tstride = cairo_image_surface_get_stride(tmp) / 4;
    for (int y = 0; y < part.height(); ++y)
      for (int x = 0; x < part.width(); ++x)
        tp[y * tstride + x] = 0xFF000000u | conv(in[static_cast<std::ptrdiff_t>(part.top + y) * stride + part.left + x]);
    cairo_surface_mark_dirty(tmp);
    cairo_t* cr = cairo_create(out);
    cairo_scale(cr, static_cast<double>(plane.w) / t.from.width(), static_cast<double>(plane.h) / t.from.height());
    cairo_set_source_surface(cr, tmp, part.left - t.from.left, part.top - t.from.top);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(out);
    const std::uint32_t* o = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(out));
    int ostride = cairo_image_surface_get_stride(out) / 4;
    bool dstMono = t.out().isMonochrome();
    // Only where the nearest sampling finds a source pixel.
    std::vector<int> cols = nearestMap(plane.w, t.from.left, t.from.width(), bw);
    std::vector<int> rows = nearestMap(plane.h, t.from.top, t.from.height(), bh);
    for (int y = 0; y < plane.h; ++y) {
      if (rows[static_cast<std::size_t>(y)] < 0) continue;
      for (int x = 0; x < plane.w; ++x) {
        if (cols[static_cast<std::size_t>(x)] < 0) continue;
        std::size_t k = static_cast<std::size_t>(y) * plane.w + x;
        std::uint32_t v = o[y * ostride + x] & kWhite;
        plane.pixels[k] = dstMono ? monoWord(v) : v;
        plane.valid[k] = 1;
      }
    }
  }
  cairo_surface_destroy(out);
  cairo_surface_destroy(tmp);
}

SourcePlane sampleSource(const Transfer& t) {
  SourcePlane plane;
  plane.w = t.target.width();
  plane.h = t.target.height();
  plane.pixels.assign(static_cast<std::size_t>(plane.w) * plane.h, 0);
  plane.valid.assign(static_cast<std::size_t>(plane.w) * plane.h, 0);
  if (t.sameSize() || t.mode == StretchMode::ColourOnColour)
    sampleNearest(t, plane);
  else if (t.mode == StretchMode::BlackOnWhite || t.mode == StretchMode::WhiteOnBlack)
    sampleMerged(t, plane);
  else
    sampleHalftone(t, plane);
  return plane;
}

// Every other case (no source, a stretched source, a source on the same
// surface): the source sampled into a plane of its own first, then combined.
void combineThroughPlane(const Transfer& t) {
  SourcePlane plane;
  if (t.usesSource) plane = sampleSource(t);
  PatternSource pattern(t.dst);
  std::vector<std::uint32_t> patRow(t.usesPattern ? static_cast<std::size_t>(t.target.width()) : 0);
  std::uint32_t* out = t.out().beginAccess();
  int os = t.out().strideWords();
  for (const Rect& part : t.parts) {
    int n = part.width();
    for (int yy = part.top; yy < part.bottom; ++yy) {
      std::uint32_t* d = out + static_cast<std::ptrdiff_t>(yy) * os + part.left;
      const std::uint32_t* p = nullptr;
      if (t.usesPattern) {
        pattern.row(part.left, yy, n, patRow.data());
        p = patRow.data();
      }
      if (!t.usesSource) {
        combineRow(t.table, d, nullptr, p, n);
        continue;
      }
      std::size_t base = static_cast<std::size_t>(yy - t.target.top) * plane.w + (part.left - t.target.left);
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
        combineRow(t.table, d + i, s + i, p ? p + i : nullptr, j - i);
        i = j;
      }
    }
  }
  t.out().endAccess();
}

bool transfer(DeviceContext& dst, int x, int y, int w, int h, const SourceInfo* src, int sx, int sy, int sw, int sh,
              RasterOp rop) {
  if (!withinLimit({x, y, w, h, sx, sy, sw, sh})) return false;
  Rect area = Rect::fromSize(x, y, w, h), from = Rect::fromSize(sx, sy, sw, sh);
  if (!canTransfer(dst, area, src, from, rop)) return false;
  Transfer t = planTransfer(dst, area, src, from, rop);
  if (t.parts.empty()) return true;
  if (isPlainCopy(t))
    copyRows(t);
  else if (readsSourceRows(t))
    combineSourceRows(t);
  else
    combineThroughPlane(t);
  dst.noteDamage(t.area);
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
