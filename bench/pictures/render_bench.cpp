// Rendering decoded pictures into device bitmaps beside GDK's conversion of decoded pixels
// into a cairo surface, and BitmapToRegion on a 1132 x 599 two-colour mask beside GDK's
// gdk_cairo_region_create_from_surface.
#include <benchmark/benchmark.h>
#include <gdk/gdk.h>

#include <cmath>

#include "pictures/rendering.h"
#include "sample_pictures.h"

namespace qelto::pictures::bench {
namespace {

using platform::Bitmap;
using platform::rgb;

constexpr int kMaskWidth = 1132;
constexpr int kMaskHeight = 599;
// Pixels of this colour lie outside the shape: Mask paints them there and BitmapToRegion is given
// it as the key.
constexpr platform::Colour kKey = rgb(255, 0, 255);

// A launcher skin's shape: a rounded rectangle with a round hole and a notched lower edge.
bool InShape(int x, int y) {
  // Clamping the point into the rectangle inset by r makes the corners round: (0, 0) clamps to
  // (40, 40), distance² 3200 > 1600, outside; (100, 0) clamps to (100, 40), distance² exactly
  // 1600, inside.
  constexpr int r = 40;
  const int cx = x < r ? r : x >= kMaskWidth - r ? kMaskWidth - r - 1 : x;
  const int cy = y < r ? r : y >= kMaskHeight - r ? kMaskHeight - r - 1 : y;
  if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > r * r) return false;
  // A round hole of radius 60 centred at (900, 150).
  const int hx = x - 900, hy = y - 150;
  if (hx * hx + hy * hy < 60 * 60) return false;
  // The notches: in the last 29 rows, every third block of 12 columns (x 0..11, 36..47, ...) is
  // cut out.
  if (y > kMaskHeight - 30 && (x / 12) % 3 == 0) return false;
  return true;
}

// Built once and kept; rows are strideWords apart, which may be more than the width.
const Bitmap& Mask() {
  static const Bitmap mask = [] {
    Bitmap b = Bitmap::create(kMaskWidth, kMaskHeight);
    std::uint32_t* words = b.beginAccess();
    for (int y = 0; y < kMaskHeight; ++y)
      for (int x = 0; x < kMaskWidth; ++x)
        words[y * b.strideWords() + x] = platform::pixelFromColour(InShape(x, y) ? rgb(30, 60, 90) : kKey);
    b.endAccess();
    return b;
  }();
  return mask;
}

// The same shape as opacity, as GDK reads it.
cairo_surface_t* AlphaMask() {
  // The same shape for GDK, made once: inside pixels are the mask's colour, fully opaque, outside
  // pixels fully transparent; the data is written between cairo_surface_flush and
  // cairo_surface_mark_dirty, and the stride is converted from bytes to 32-bit words.
  static cairo_surface_t* surface = [] {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kMaskWidth, kMaskHeight);
    cairo_surface_flush(s);
    auto* data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s));
    const int stride = cairo_image_surface_get_stride(s) / 4;
    for (int y = 0; y < kMaskHeight; ++y)
      for (int x = 0; x < kMaskWidth; ++x) data[y * stride + x] = InShape(x, y) ? 0xFF1E3C5Au : 0;
    cairo_surface_mark_dirty(s);
    return s;
  }();
  return surface;
}

// The rectangle count of the last region goes into a counter, so both sides' results can be
// checked against each other beside the timing.
void BM_BitmapToRegion_Ours(benchmark::State& state) {
  const Bitmap& mask = Mask();
  std::size_t rectangles = 0;
  for (auto _ : state) {
    auto region = BitmapToRegion(mask, kKey);
    rectangles = region->rects().size();
    benchmark::DoNotOptimize(region);
  }
  state.counters["rectangles"] = static_cast<double>(rectangles);
}

// The region made from the alpha surface is destroyed in each iteration, so only creation and
// release are timed.
void BM_BitmapToRegion_Gdk(benchmark::State& state) {
  cairo_surface_t* mask = AlphaMask();
  int rectangles = 0;
  for (auto _ : state) {
    cairo_region_t* region = gdk_cairo_region_create_from_surface(mask);
    rectangles = cairo_region_num_rectangles(region);
    cairo_region_destroy(region);
  }
  state.counters["rectangles"] = rectangles;
}

// The picture is decoded once, before the loop, so only rendering onto a white background into a
// fresh RenderedPicture is timed, and it is released in each iteration.
void RenderOurs(benchmark::State& state, const Bytes& bytes) {
  PictureData* picture = DecodePicture(bytes.data(), bytes.size());
  if (picture == nullptr) {
    state.SkipWithError("not decoded");
    return;
  }
  platform::DeviceContext screen;
  for (auto _ : state) {
    RenderedPicture rendered;
    if (!RenderPicture(screen, *picture, rendered, rgb(255, 255, 255))) state.SkipWithError("not rendered");
    benchmark::DoNotOptimize(rendered.bitmap.surface());
    ReleaseRenderedPicture(rendered);
  }
  FreePicture(picture);
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// GDK: decoded pixels (a pixbuf) into a drawable cairo surface.
void RenderGdk(benchmark::State& state, bool alpha) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, kWidth, kHeight);
  const std::vector<std::uint8_t> rgb = SceneRgb(kWidth, kHeight);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf), channels = alpha ? 4 : 3;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      for (int c = 0; c < 3; ++c) pixels[y * stride + x * channels + c] = rgb[(y * kWidth + x) * 3 + c];
      // The alpha byte is x reduced to 8 bits, so it ramps across the picture: x 300 gives 44.
      if (alpha) pixels[y * stride + x * 4 + 3] = static_cast<guchar>(x);
    }
  for (auto _ : state) {
    cairo_surface_t* surface =
        cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    gdk_cairo_set_source_pixbuf(cr, pixbuf, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    benchmark::DoNotOptimize(surface);
    cairo_surface_destroy(surface);
  }
  g_object_unref(pixbuf);
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// Each file is encoded once, on first use, outside the timed loop.
void BM_RenderJpeg_Ours(benchmark::State& s) { static const Bytes b = EncodeJpeg(kWidth, kHeight); RenderOurs(s, b); }
void BM_RenderBmp_Ours(benchmark::State& s) { static const Bytes b = EncodeBmp24(kWidth, kHeight); RenderOurs(s, b); }
void BM_RenderRgb_Gdk(benchmark::State& s) { RenderGdk(s, false); }
void BM_RenderPng_Ours(benchmark::State& s) { static const Bytes b = EncodePng(kWidth, kHeight); RenderOurs(s, b); }
void BM_RenderRgba_Gdk(benchmark::State& s) { RenderGdk(s, true); }
void BM_RenderGif_Ours(benchmark::State& s) { static const Bytes b = EncodeGif(kWidth, kHeight, false); RenderOurs(s, b); }
void BM_RenderPcx8_Ours(benchmark::State& s) { static const Bytes b = EncodePcx8(kWidth, kHeight); RenderOurs(s, b); }

// The region pair first, then each rendering; the GDK rows sit beside ours for pictures without
// and with alpha.
BENCHMARK(BM_BitmapToRegion_Ours);
BENCHMARK(BM_BitmapToRegion_Gdk);
BENCHMARK(BM_RenderJpeg_Ours);
BENCHMARK(BM_RenderBmp_Ours);
BENCHMARK(BM_RenderRgb_Gdk);
BENCHMARK(BM_RenderPng_Ours);
BENCHMARK(BM_RenderRgba_Gdk);
BENCHMARK(BM_RenderGif_Ours);
BENCHMARK(BM_RenderPcx8_Ours);

}  // namespace
}  // namespace qelto::pictures::bench

BENCHMARK_MAIN();
