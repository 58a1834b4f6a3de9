// Rendering pictures into device bitmaps, drawing them, and regions from bitmaps.
#include <gtest/gtest.h>

#include <png.h>

#include <cstring>

#include "pictures/rendering.h"
#include "reference.h"

namespace qelto::pictures::testing {
namespace {

using platform::Bitmap;
using platform::Colour;
using platform::DeviceContext;
using platform::rgb;

// The path is appended directly to the arguments, so the format prefix and the path form one word,
// such as "BMP3:<dir>/p0". Returns no bytes when convert fails.
Bytes Make(const TempDir& dir, const std::string& name, const std::string& arguments) {
  const std::string file = dir.path(name);
  // The arguments end with the output format prefix, such as "BMP3:".
  if (!Convert(arguments + file)) return {};
  return ReadFile(file);
}

// The bitmap's pixels as opaque RGBA.
RgbaImage Pixels(const Bitmap& bitmap) {
  RgbaImage out;
  out.width = bitmap.width();
  out.height = bitmap.height();
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const Colour c = bitmap.pixel(x, y);
      // The alpha byte is always written as 255, so comparing with alpha against the reference
      // only passes for opaque pictures like those below.
      out.rgba.insert(out.rgba.end(), {static_cast<std::uint8_t>(platform::redOf(c)),
                                       static_cast<std::uint8_t>(platform::greenOf(c)),
                                       static_cast<std::uint8_t>(platform::blueOf(c)), 255});
    }
  }
  return out;
}

// The files have no extension; the format prefix in each command chooses the format. The same file
// is then decoded by ImageMagick as the reference.
TEST(PictureBytesToBitmap, ShowsEachFormatAsItsReferenceDecode) {
  TempDir dir;
  const char* makes[] = {
      "-seed 1 -size 19x7 plasma: -type truecolor -compress none BMP3:",  // rows padded to 60 bytes
      "-seed 2 -size 21x5 plasma: -colors 100 -type palette -compress none BMP3:",
      "-seed 3 -size 23x9 plasma: -quality 90 JPEG:",
      "-seed 4 -size 13x6 plasma: -colorspace gray JPEG:",
      "-seed 5 -size 17x5 plasma: -colors 64 -interlace GIF GIF:",
      "-seed 6 -size 15x4 plasma: -colors 64 -type palette PCX:",
      "-seed 7 -size 11x3 plasma: PNG24:",
  };
  int n = 0;
  for (const char* make : makes) {
    const std::string name = "p" + std::to_string(n++);
    Bytes bytes = Make(dir, name, make);
    Bitmap bitmap = PictureBytesToBitmapWhite(bytes.data(), bytes.size());
    ASSERT_TRUE(bitmap) << make;
    RgbaImage reference;
    ASSERT_TRUE(ReferencePixels(dir.path(name), reference));
    EXPECT_EQ(FirstDifference(Pixels(bitmap), reference, true), "") << make;
  }
}

TEST(PictureBytesToBitmap, GreyJpegIsGrey) {
  TempDir dir;
  Bytes jpeg = Make(dir, "g.jpg", "-seed 4 -size 13x6 plasma: -colorspace gray JPEG:");
  Bitmap bitmap = PictureBytesToBitmapWhite(jpeg.data(), jpeg.size());
  ASSERT_TRUE(bitmap);
  // The 13×6 loop bounds match the -size of the generated JPEG.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 13; ++x) {
      const Colour c = bitmap.pixel(x, y);
      EXPECT_TRUE(platform::redOf(c) == platform::greenOf(c) && platform::greenOf(c) == platform::blueOf(c));
    }
}

TEST(PictureBytesToBitmap, PngBlendsOntoTheBackground) {
  TempDir dir;
  // Alpha 0, 255 and 128 side by side.
  Bytes png = Make(dir, "a.png",
                   "-size 1x1 xc:#10203000 ( -size 1x1 xc:#405060ff ) ( -size 1x1 xc:#ff000080 ) +append PNG32:");
  Bitmap bitmap = PictureBytesToBitmap(png.data(), png.size(), rgb(0x0A, 0x0B, 0x0C));
  ASSERT_TRUE(bitmap);
  // Alpha 0 leaves exactly the background colour, and alpha 255 leaves the picture's own colour.
  EXPECT_EQ(bitmap.pixel(0, 0), rgb(0x0A, 0x0B, 0x0C));
  EXPECT_EQ(bitmap.pixel(1, 0), rgb(0x40, 0x50, 0x60));
  // a = 128/255 in single precision: 255a + 10(1 - a) and 11(1 - a), 12(1 - a), truncated.
  EXPECT_EQ(bitmap.pixel(2, 0), rgb(132, 5, 5));
}

// A PNG whose pixel (x, y) has alpha y % 256 and channels x, 255 - x and 7x % 256.
Bytes SweepPng(int height) {
  // The rows are 256 wide and stored row-major. The uint8 casts reduce 7x and y modulo 256, so row
  // y and row y + 256 are identical.
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < 256; ++x)
      rgba.insert(rgba.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(255 - x),
                               static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y)});
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = 256;
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // The first call, with a null buffer, only reports the encoded size; the second call writes into
  // a buffer of that size. A row stride of 0 lets libpng derive it from the width and the RGBA
  // format.
  png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
  Bytes out(size);
  png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr);
  return out;
}

TEST(PictureBytesToBitmap, LargePngBlendsAsSmallOnesDo) {
  const Colour background = rgb(200, 17, 99);
  // The large picture repeats the small one three times downward, so every pixel of `b` must match
  // row y % 256 of `a`.
  const Bytes small = SweepPng(256), large = SweepPng(768);
  Bitmap a = PictureBytesToBitmap(small.data(), small.size(), background);
  Bitmap b = PictureBytesToBitmap(large.data(), large.size(), background);
  ASSERT_TRUE(a && b);
  int differing = 0;
  for (int y = 0; y < 768; ++y)
    for (int x = 0; x < 256; ++x) differing += a.pixel(x, y % 256) != b.pixel(x, y);
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(b.pixel(9, 0), background);
  // Row 255 is fully opaque, so x = 9 keeps its own channels 9, 255 − 9 = 246 and 7·9 = 63. Row 0
  // has alpha 0 and shows only the background.
  EXPECT_EQ(b.pixel(9, 255), rgb(9, 246, 63));
}

TEST(PictureBytesToBitmap, GifHasTheScreenSizeWithTheFirstFrameAtTheTopLeft) {
  TempDir dir;
  // A 3×2 red frame sits at offset +2+1 on an 8×5 canvas. The checks expect the frame at (0, 0)
  // and the rest black, even though the call is the White variant.
  Bytes gif = Make(dir, "a.gif", "( -size 3x2 xc:red -repage 8x5+2+1 ) GIF:");
  Bitmap bitmap = PictureBytesToBitmapWhite(gif.data(), gif.size());
  ASSERT_TRUE(bitmap);
  ASSERT_EQ(bitmap.width(), 8);
  ASSERT_EQ(bitmap.height(), 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(bitmap.pixel(x, y), x < 3 && y < 2 ? rgb(255, 0, 0) : rgb(0, 0, 0));
}

TEST(PictureBytesToBitmap, IconIsDrawnOntoWhite) {
  TempDir dir;
  Bytes icon = Make(dir, "a.ico",
                    "-size 16x16 xc:blue -alpha set -region 8x16+8+0 -alpha transparent +region ICO:");
  // The left half is opaque blue and the right half transparent. The transparent half is expected
  // white even though green is passed as the background.
  Bitmap bitmap = PictureBytesToBitmap(icon.data(), icon.size(), rgb(0, 255, 0));
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap.pixel(2, 5), rgb(0, 0, 255));
  EXPECT_EQ(bitmap.pixel(12, 5), rgb(255, 255, 255));
}

TEST(PictureBytesToBitmap, RefusesWhatDoesNotDecode) {
  const Bytes junk(64, 0x42);
  EXPECT_FALSE(PictureBytesToBitmapWhite(junk.data(), junk.size()));
  EXPECT_FALSE(PictureBytesToBitmapWhite(nullptr, 0));
}

// A picture of blue and magenta stripes drawn over a green and grey checkerboard.
TEST(DrawRenderedPicture, TransparentColourShowsWhatWasBeneath) {
  TempDir dir;
  // vertical3 stripes with +level-colors give magenta and blue columns. The test relies only on
  // some magenta pixels existing, which `shown` confirms.
  Bytes bmp = Make(dir, "s.bmp", "-size 9x7 pattern:vertical3 +level-colors magenta,blue -type truecolor -compress none BMP3:");
  ASSERT_FALSE(bmp.empty());
  PictureData* picture = DecodePicture(bmp.data(), bmp.size());
  ASSERT_NE(picture, nullptr);
  RgbaImage source;
  ASSERT_TRUE(PicturePixels(*picture, source));

  Bitmap target = Bitmap::create(12, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 12; ++x) target.setPixel(x, y, (x + y) % 2 ? rgb(0, 160, 0) : rgb(90, 90, 90));
  // The checkerboard is copied before drawing so every expected pixel outside the drawn picture,
  // and under its magenta pixels, can be looked up.
  const Bitmap before = target.clone();
  DeviceContext dc;
  dc.selectBitmap(target);
  RenderedPicture rendered;
  ASSERT_TRUE(RenderPicture(dc, *picture, rendered, rgb(255, 255, 255)));
  // The last argument is the negated magenta value. The checks below expect magenta source pixels
  // to leave the target unchanged and the picture to cover 9 × 7 pixels from (2, 1).
  ASSERT_TRUE(DrawRenderedPicture(rendered, 2, 1, -1, -1, -static_cast<std::int64_t>(rgb(255, 0, 255))));
  int shown = 0;
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 12; ++x) {
      const bool inside = x >= 2 && x < 11 && y >= 1 && y < 8;
      Colour expected = before.pixel(x, y);
      if (inside) {
        // Maps the target pixel back to the 9-wide source: target (2, 1) reads source pixel 0, and
        // (10, 7) reads pixel 6·9 + 8 = 62.
        const std::uint8_t* p = &source.rgba[(static_cast<std::size_t>(y - 1) * 9 + (x - 2)) * 4];
        const Colour own = rgb(p[0], p[1], p[2]);
        if (own != rgb(255, 0, 255)) {
          expected = own;
        } else {
          ++shown;
        }
      }
      EXPECT_EQ(target.pixel(x, y), expected) << x << "," << y;
    }
  }
  // Guards against a picture with no magenta pixel, which would make the transparency check pass
  // vacuously.
  EXPECT_GT(shown, 0);
  ReleaseRenderedPicture(rendered);
  // Releasing must also clear the bitmap handle, not just free what it held.
  EXPECT_FALSE(rendered.bitmap);
  FreePicture(picture);
}

TEST(DrawPicture, StretchesOntoTheTarget) {
  TempDir dir;
  Bytes bmp = Make(dir, "r.bmp", "-size 2x2 xc:red -type truecolor -compress none BMP3:");
  PictureData* picture = DecodePicture(bmp.data(), bmp.size());
  ASSERT_NE(picture, nullptr);
  Bitmap target = Bitmap::create(8, 8);
  DeviceContext dc;
  dc.selectBitmap(target);
  // The 2×2 red picture is stretched into the 6×6 rectangle at (1, 1), covering pixels 1 through
  // 6. Corners (0, 0) and (7, 7) keep the new bitmap's black.
  ASSERT_TRUE(DrawPicture(*picture, dc, 1, 1, 6, 6, rgb(255, 255, 255)));
  EXPECT_EQ(target.pixel(0, 0), rgb(0, 0, 0));
  EXPECT_EQ(target.pixel(3, 4), rgb(255, 0, 0));
  EXPECT_EQ(target.pixel(7, 7), rgb(0, 0, 0));
  FreePicture(picture);
}

TEST(NextGifFrameBitmap, MakesEachFrameABitmapOfItsSize) {
  TempDir dir;
  // Three frames: red 10×6, lime 10×6, and blue 4×3 at +2+1.
  Bytes gif = Make(dir, "anim.gif", "-size 10x6 xc:red xc:lime ( -size 4x3 xc:blue -repage +2+1 ) GIF:");
  auto reader = GifFrameReader::Open(gif.data(), gif.size(), GifMode::Play);
  ASSERT_TRUE(reader);
  const Colour colours[] = {rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255)};
  // Four reads over three frames: in Play mode the fourth call must return the first frame again,
  // hence i % 3.
  for (int i = 0; i < 4; ++i) {
    GifFrame frame;
    Bitmap bitmap;
    ASSERT_TRUE(NextGifFrameBitmap(*reader, frame, bitmap));
    EXPECT_EQ(frame.block, nullptr);
    // Each bitmap has its frame's own size, not the canvas size, so the blue frame is 4×3.
    EXPECT_EQ(bitmap.width(), i % 3 == 2 ? 4 : 10);
    EXPECT_EQ(bitmap.height(), i % 3 == 2 ? 3 : 6);
    EXPECT_EQ(bitmap.pixel(1, 1), colours[i % 3]);
  }
}

// Every pixel is inside the region exactly when its colour differs from the key.
void ExpectRegionCutsTheKey(const Bitmap& bitmap, const platform::Region& region, Colour key) {
  int wrong = 0;
  for (int y = 0; y < bitmap.height(); ++y)
    for (int x = 0; x < bitmap.width(); ++x)
      wrong += region.contains({x, y}) != (bitmap.pixel(x, y) != key);
  EXPECT_EQ(wrong, 0);
}

TEST(BitmapToRegion, CutsExactlyTheKeyColouredPixels) {
  const Colour key = rgb(255, 0, 255);
  struct Case {
    int width, height;
    int period;  // key pixels where (x * 7 + y * 3) % period == 0; 1: every pixel
  } cases[] = {{1, 1, 1}, {1, 1, 2}, {5, 3, 2}, {97, 61, 3}, {200, 100, 2}, {31, 17, 1}};
  for (const Case& c : cases) {
    Bitmap bitmap = Bitmap::create(c.width, c.height);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) bitmap.setPixel(x, y, (x * 7 + y * 3) % c.period == 0 ? key : rgb(1, 2, 3));
    auto region = BitmapToRegion(bitmap, key);
    ASSERT_TRUE(region);
    ExpectRegionCutsTheKey(bitmap, *region, key);
    if (c.period == 1) {
      EXPECT_TRUE(region->isEmpty());
    }
  }
  // A default-constructed Bitmap yields no region at all.
  EXPECT_FALSE(BitmapToRegion(Bitmap(), key));
}

TEST(PictureBytesToRegion, TransparentPngPartsAreCut) {
  TempDir dir;
  // The left 3×4 half is green at alpha 0x80 and the right half fully transparent. The bounds
  // ending at x = 3 show that half-transparent pixels stay in the region and only transparent ones
  // are cut.
  Bytes png = Make(dir, "t.png", "-size 6x4 xc:#00800080 -region 3x4+3+0 -alpha transparent +region PNG32:");
  if (png.empty()) GTEST_SKIP();
  const Colour key = rgb(255, 0, 255);
  auto region = PictureBytesToRegion(png.data(), png.size(), key);
  ASSERT_TRUE(region);
  EXPECT_EQ(region->bounds().right, 3);
  EXPECT_EQ(region->bounds().bottom, 4);
  // Seven bytes cannot hold even the PNG signature and a header, so decoding must fail.
  EXPECT_FALSE(PictureBytesToRegion(png.data(), 7, key));
}

TEST(CursorFromBytes, TakesTheFirstImageWithItsHotSpot) {
  TempDir dir;
  Bytes cur = Make(dir, "c.cur", "-size 32x32 xc:red CUR:");
  ASSERT_GT(cur.size(), 22u);
  // ImageMagick writes the icon type; make it a cursor with hot spot (5, 9).
  cur[2] = 2;
  cur[10] = 5;
  cur[12] = 9;
  platform::Cursor cursor = CursorFromBytes(cur.data(), cur.size());
  ASSERT_TRUE(cursor);
  EXPECT_EQ(cursor.icon().hotSpot(), (platform::Point{5, 9}));
  EXPECT_EQ(cursor.icon().width(), 32);
  Bytes icon = cur;
  icon[2] = 1;  // an icon file is not a cursor
  EXPECT_FALSE(CursorFromBytes(icon.data(), icon.size()));
  // Twenty-two bytes are exactly the 6-byte directory plus one 16-byte entry, with no image data
  // after them.
  EXPECT_FALSE(CursorFromBytes(cur.data(), 22));
  Bytes past = cur;
  past[18] = 0xFF;  // image offset past the end
  EXPECT_FALSE(CursorFromBytes(past.data(), past.size()));
}

}  // namespace
}  // namespace qelto::pictures::testing
