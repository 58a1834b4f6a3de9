// Decoding each format, each beside an established decoder in the same run:
// giflib for GIF, stb_image for BMP, JPEG and PNG.
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <stb_image.h>

#include <algorithm>
#include <cstring>

#include "pictures/picture.h"
#include "sample_pictures.h"

namespace qelto::pictures::bench {
namespace {

// Each iteration decodes the whole file and frees the picture; items are pixels, so the report
// shows pixels per second, and the first failed decode ends the benchmark with an error.
void Ours(benchmark::State& state, const Bytes& bytes, std::int64_t pixels = std::int64_t{kWidth} * kHeight) {
  for (auto _ : state) {
    PictureData* picture = DecodePicture(bytes.data(), bytes.size());
    if (picture == nullptr) {
      state.SkipWithError("not decoded");
      return;
    }
    // Keeps the decoded pixels observable, so the decode cannot be dropped as unused.
    benchmark::DoNotOptimize(picture->pixels);
    FreePicture(picture);
  }
  state.SetItemsProcessed(state.iterations() * pixels);
}

// The reference side: asking for 0 channels keeps the file's own channel count, and the pixel
// count matches the one given to Ours, so both rows report comparable pixel rates.
void Stb(benchmark::State& state, const Bytes& bytes, std::int64_t pixels = std::int64_t{kWidth} * kHeight) {
  for (auto _ : state) {
    int w, h, n;
    stbi_uc* decoded = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, 0);
    if (decoded == nullptr) {
      state.SkipWithError("not decoded");
      return;
    }
    benchmark::DoNotOptimize(decoded);
    stbi_image_free(decoded);
  }
  state.SetItemsProcessed(state.iterations() * pixels);
}

// A read cursor over an encoded file; pos moves forward with each read.
struct MemoryInput {
  const Bytes* bytes;
  std::size_t pos;
};

// giflib's input callback: copies at most count bytes and fewer at the end, e.g. 10 left and 256
// asked gives 10, and returns how many it copied.
int ReadFromMemory(GifFileType* gif, GifByteType* to, int count) {
  auto* in = static_cast<MemoryInput*>(gif->UserData);
  std::size_t n = std::min(static_cast<std::size_t>(count), in->bytes->size() - in->pos);
  std::memcpy(to, in->bytes->data() + in->pos, n);
  in->pos += n;
  return static_cast<int>(n);
}

// Every iteration restarts at position 0 and decodes every image with DGifSlurp; items are always
// kWidth × kHeight pixels, the size each GIF here is encoded at.
void Giflib(benchmark::State& state, const Bytes& bytes) {
  for (auto _ : state) {
    MemoryInput in{&bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&in, ReadFromMemory, &error);
    if (gif == nullptr || DGifSlurp(gif) != GIF_OK) {
      state.SkipWithError("not decoded");
      return;
    }
    // The raster of the first saved image, kept observable.
    benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits);
    DGifCloseFile(gif, &error);
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// Each input is encoded once, on first use, when the argument is evaluated before the timing loop
// starts, so no encoding is timed.
const Bytes& Gif() { static const Bytes b = EncodeGif(kWidth, kHeight, false); return b; }
const Bytes& GifInterlaced() { static const Bytes b = EncodeGif(kWidth, kHeight, true); return b; }
const Bytes& Bmp24() { static const Bytes b = EncodeBmp24(kWidth, kHeight); return b; }
const Bytes& Bmp8() { static const Bytes b = EncodeBmp8(kWidth, kHeight); return b; }
const Bytes& Pcx8() { static const Bytes b = EncodePcx8(kWidth, kHeight); return b; }
const Bytes& Jpeg() { static const Bytes b = EncodeJpeg(kWidth, kHeight); return b; }
const Bytes& PhotoJpeg() { static const Bytes b = EncodePhotoJpeg(kPhotoWidth, kPhotoHeight); return b; }
const Bytes& Png() { static const Bytes b = EncodePng(kWidth, kHeight); return b; }

void BM_Gif_Ours(benchmark::State& s) { Ours(s, Gif()); }
void BM_Gif_Giflib(benchmark::State& s) { Giflib(s, Gif()); }
void BM_GifInterlaced_Ours(benchmark::State& s) { Ours(s, GifInterlaced()); }
void BM_GifInterlaced_Giflib(benchmark::State& s) { Giflib(s, GifInterlaced()); }
void BM_Bmp24_Ours(benchmark::State& s) { Ours(s, Bmp24()); }
void BM_Bmp24_Stb(benchmark::State& s) { Stb(s, Bmp24()); }
void BM_Bmp8_Ours(benchmark::State& s) { Ours(s, Bmp8()); }
void BM_Bmp8_Stb(benchmark::State& s) { Stb(s, Bmp8()); }
void BM_Jpeg_Ours(benchmark::State& s) { Ours(s, Jpeg()); }
void BM_Jpeg_Stb(benchmark::State& s) { Stb(s, Jpeg()); }
// The photo has its own size, so its pixel count is passed to both sides.
constexpr std::int64_t kPhotoPixels = std::int64_t{kPhotoWidth} * kPhotoHeight;
void BM_PhotoJpeg_Ours(benchmark::State& s) { Ours(s, PhotoJpeg(), kPhotoPixels); }
void BM_PhotoJpeg_Stb(benchmark::State& s) { Stb(s, PhotoJpeg(), kPhotoPixels); }
void BM_Png_Ours(benchmark::State& s) { Ours(s, Png()); }
void BM_Png_Stb(benchmark::State& s) { Stb(s, Png()); }
// PCX has no reference decoder beside it.
void BM_Pcx8_Ours(benchmark::State& s) { Ours(s, Pcx8()); }

// Registered in pairs, each decoder next to its reference, so adjacent rows of the report compare.
BENCHMARK(BM_Gif_Ours);
BENCHMARK(BM_Gif_Giflib);
BENCHMARK(BM_GifInterlaced_Ours);
BENCHMARK(BM_GifInterlaced_Giflib);
BENCHMARK(BM_Bmp24_Ours);
BENCHMARK(BM_Bmp24_Stb);
BENCHMARK(BM_Bmp8_Ours);
BENCHMARK(BM_Bmp8_Stb);
BENCHMARK(BM_Jpeg_Ours);
BENCHMARK(BM_Jpeg_Stb);
BENCHMARK(BM_PhotoJpeg_Ours);
BENCHMARK(BM_PhotoJpeg_Stb);
BENCHMARK(BM_Png_Ours);
BENCHMARK(BM_Png_Stb);
BENCHMARK(BM_Pcx8_Ours);

}  // namespace
}  // namespace qelto::pictures::bench

// Supplies main, which runs every registered benchmark.
BENCHMARK_MAIN();
