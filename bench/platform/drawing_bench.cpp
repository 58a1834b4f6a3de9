// Block transfers, stretching and region building on a launcher-sized
// bitmap (1132 × 599), beside cairo's own copy of the same surface as the
// reference of the same run.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/device_context.h"

using namespace qelto::platform;

namespace {

// Launcher-sized dimensions; each benchmark reports kWidth × kHeight items per iteration, or four
// times that where every source pixel is written 2 × 2.
constexpr int kWidth = 1132, kHeight = 599;
constexpr Colour kKey = 0xFF00FF;

// A skin-like picture: a gradient inside a rounded outline, the key colour
// outside it and in a few holes.
const Bitmap& skin() {
  // Drawn on the first call and shared by every benchmark after it.
  static const Bitmap b = [] {
    Bitmap s = Bitmap::create(kWidth, kHeight);
    std::uint32_t* px = s.beginAccess();
    int stride = s.strideWords();
    const int radius = 40;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        // Distance past the corner circles' centres: x = 0 gives dx = 40, and x = 1131 gives 1131
        // − 1091 = 40. Middle columns give 0, so only the four corners can fall outside; (0, 0)
        // has 40² + 40² = 3200 > 1600.
        int dx = x < radius ? radius - x : x >= kWidth - radius ? x - (kWidth - radius - 1) : 0;
        int dy = y < radius ? radius - y : y >= kHeight - radius ? y - (kHeight - radius - 1) : 0;
        bool outside = dx * dx + dy * dy > radius * radius;
        // A 20 × 20 hole sits in the top-left of each 64-pixel tile whose column plus row is a
        // multiple of 7, such as tile (0, 0) and tile (3, 4).
        bool hole = (x / 64 + y / 64) % 7 == 0 && x % 64 < 20 && y % 64 < 20;
        // Inside pixels are opaque, with red rising with x up to 1131 × 255 / 1132 = 254, green
        // rising with y, and blue fixed at 0x40.
        px[y * stride + x] = outside || hole ? pixelFromColour(kKey)
                                             : 0xFF000000u | static_cast<std::uint32_t>(x * 255 / kWidth) << 16 |
                                                   static_cast<std::uint32_t>(y * 255 / kHeight) << 8 | 0x40;
      }
    // Pairs with beginAccess above.
    s.endAccess();
    return s;
  }();
  return b;
}

// The reference copy. SOURCE replaces the target's pixels, alpha included, instead of blending, so
// it does the same work as a plain copy.
void CairoCopy(benchmark::State& state) {
  Bitmap target = Bitmap::create(kWidth, kHeight);
  cairo_t* cr = cairo_create(target.surface());
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  for (auto _ : state) {
    cairo_set_source_surface(cr, skin().surface(), 0, 0);
    cairo_paint(cr);
    // Flushing finishes cairo's pending drawing inside the timed loop, and ClobberMemory stops the
    // writes from being dropped.
    cairo_surface_flush(target.surface());
    benchmark::ClobberMemory();
  }
  cairo_destroy(cr);
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(CairoCopy);

// One whole-bitmap transfer per iteration with the given raster operation, onto a target that has
// a solid brush selected.
void Transfer(benchmark::State& state, RasterOp rop) {
  Bitmap target = Bitmap::create(kWidth, kHeight);
  DeviceContext dc;
  dc.selectBitmap(target);
  dc.selectBrush(Brush::solid(0x336699));
  for (auto _ : state) {
    bitBlt(dc, 0, 0, kWidth, kHeight, skin(), 0, 0, rop);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK_CAPTURE(Transfer, SrcCopy, kSrcCopy);
BENCHMARK_CAPTURE(Transfer, SrcInvert, kSrcInvert);
BENCHMARK_CAPTURE(Transfer, SrcAnd, kSrcAnd);
BENCHMARK_CAPTURE(Transfer, MergePaintGeneric, kMergePaint);

// The picture copied onto a window's back buffer at a window scale of 2, each
// pixel repeated 2 × 2, beside cairo enlarging it by nearest pixels.
void DoubledCopy(benchmark::State& state) {
  // A bitmap at window scale 2 whose device context writes each source pixel to a 2 × 2 block.
  Bitmap back = Bitmap::create(kWidth, kHeight, 2);
  DeviceContext dc = DeviceContext::forSurface(back);
  for (auto _ : state) {
    bitBlt(dc, 0, 0, kWidth, kHeight, skin(), 0, 0, kSrcCopy);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight * 4);
}
BENCHMARK(DoubledCopy);

void CairoDoubledCopy(benchmark::State& state) {
  Bitmap back = Bitmap::create(kWidth, kHeight, 2);
  cairo_t* cr = cairo_create(back.surface());
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  for (auto _ : state) {
    cairo_set_source_surface(cr, skin().surface(), 0, 0);
    // cairo_set_source_surface makes a new pattern on every call, so the nearest filter must be
    // set again after it each time.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_surface_flush(back.surface());
    benchmark::ClobberMemory();
  }
  cairo_destroy(cr);
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight * 4);
}
BENCHMARK(CairoDoubledCopy);

// The transparent draw: a monochrome mask by the key colour, then XOR, AND, XOR.
void TransparentDraw(benchmark::State& state) {
  Bitmap target = Bitmap::create(kWidth, kHeight);
  DeviceContext dc;
  dc.selectBitmap(target);
  DeviceContext src;
  src.selectBitmap(skin());
  src.setBackgroundColour(kKey);
  for (auto _ : state) {
    // The mask and its context are made inside the loop, so building the mask is part of the timed
    // work.
    Bitmap mask = Bitmap::createMonochrome(kWidth, kHeight);
    DeviceContext m;
    m.selectBitmap(mask);
    // Copying the colour source to the monochrome mask uses the source's background colour, kKey,
    // to decide each mask bit.
    bitBlt(m, 0, 0, kWidth, kHeight, &src, 0, 0, kSrcCopy);
    // Where the mask marks key pixels, the two XORs cancel and the target is unchanged; elsewhere
    // the AND clears the target and the second XOR leaves the source pixel.
    bitBlt(dc, 0, 0, kWidth, kHeight, &src, 0, 0, kSrcInvert);
    bitBlt(dc, 0, 0, kWidth, kHeight, &m, 0, 0, kSrcAnd);
    bitBlt(dc, 0, 0, kWidth, kHeight, &src, 0, 0, kSrcInvert);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(TransparentDraw);

// Stretching to 3/4 and to 5/4 of the size.
void Stretch(benchmark::State& state, StretchMode mode, int numerator) {
  // A numerator of 3 gives 849 × 449, and a numerator of 5 gives 1415 × 748, both rounded down.
  int w = kWidth * numerator / 4, h = kHeight * numerator / 4;
  Bitmap target = Bitmap::create(w, h);
  DeviceContext dc;
  dc.selectBitmap(target);
  dc.setStretchMode(mode);
  for (auto _ : state) {
    stretchBlt(dc, 0, 0, w, h, skin(), 0, 0, kWidth, kHeight, kSrcCopy);
    benchmark::ClobberMemory();
  }
  // Items are counted in target pixels, so the shrink and grow cases report different counts per
  // iteration.
  state.SetItemsProcessed(state.iterations() * static_cast<long>(w) * h);
}
BENCHMARK_CAPTURE(Stretch, HalftoneShrink, StretchMode::Halftone, 3);
BENCHMARK_CAPTURE(Stretch, HalftoneGrow, StretchMode::Halftone, 5);
BENCHMARK_CAPTURE(Stretch, ColourOnColourShrink, StretchMode::ColourOnColour, 3);
BENCHMARK_CAPTURE(Stretch, ColourOnColourGrow, StretchMode::ColourOnColour, 5);

// A window shape from the bitmap: one rectangle per run of non-key pixels in
// each row, collected 2000 at a time and united.
void RegionFromBitmap(benchmark::State& state) {
  // The alpha byte is masked off both here and in the row tests, so only the colour decides
  // whether a pixel is the key.
  const std::uint32_t key = pixelFromColour(kKey) & 0x00FFFFFFu;
  for (auto _ : state) {
    const std::uint32_t* px = skin().beginAccess();
    int stride = skin().strideWords();
    Region result;
    std::vector<Rect> batch;
    batch.reserve(2000);
    for (int y = 0; y < kHeight; ++y) {
      const std::uint32_t* row = px + y * stride;
      for (int x = 0; x < kWidth;) {
        while (x < kWidth && (row[x] & 0x00FFFFFFu) == key) ++x;
        int start = x;
        while (x < kWidth && (row[x] & 0x00FFFFFFu) != key) ++x;
        if (x > start) batch.push_back({start, y, x, y + 1});
        // Uniting 2000 rows' worth of rectangles at a time keeps the number of combine calls down;
        // whatever is left over is united after the last row.
        if (batch.size() == 2000) {
          result.combine(result, Region::fromRects(batch), RegionOp::Or);
          batch.clear();
        }
      }
    }
    result.combine(result, Region::fromRects(batch), RegionOp::Or);
    // Keeps the finished region from being optimised away.
    benchmark::DoNotOptimize(result.native());
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(RegionFromBitmap);

}  // namespace
