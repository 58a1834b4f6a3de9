// Bitmaps of every kind, and icons made from pixels.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "pixel_test_support.h"
#include "platform/device_context.h"
#include "platform/icon_cursor.h"

using namespace qelto::platform;
using namespace qelto::platform::testing;
using ::testing::ElementsAre;

namespace {

// Palette words are (blue, green, red, 0) bytes: 0x00RRGGBB; colours are 0x00BBGGRR.
constexpr std::uint32_t kPalette[] = {0x00FF0000 /* red */, 0x0000FF00 /* green */, 0x000000FF /* blue */};
constexpr Colour kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

// Palette entries and colours of the same name match, so palette index 0 reads back as kRed, 1 as
// kGreen and 2 as kBlue.
TEST(Dib, EightBitPaletteRowsTopDownAndBottomUp) {
  // 3 pixels a row, padded to 4 bytes.
  const std::uint8_t rows[] = {0, 1, 2, 0xAA, 2, 1, 0, 0xAA};
  // A negative height marks top-down rows: the first stored row {0, 1, 2} is row 0, giving red,
  // green, blue, and the 0xAA padding byte is skipped.
  Bitmap top = Bitmap::fromDib({3, -2, 8, kPalette}, rows);
  ASSERT_TRUE(top);
  EXPECT_THAT(pixelsOf(top), ElementsAre(kRed, kGreen, kBlue, kBlue, kGreen, kRed));
  // With height +2 the rows are bottom-up, so the stored second row {2, 1, 0} becomes the top row
  // and the six pixels reverse by rows.
  Bitmap bottom = Bitmap::fromDib({3, 2, 8, kPalette}, rows);
  EXPECT_THAT(pixelsOf(bottom), ElementsAre(kBlue, kGreen, kRed, kRed, kGreen, kBlue));
}

TEST(Dib, IndexPastThePaletteIsBlack) {
  const std::uint8_t rows[] = {7, 0, 0, 0};
  // Index 7 is past the three palette entries and reads as 0 instead of failing the load.
  EXPECT_THAT(pixelsOf(Bitmap::fromDib({1, 1, 8, kPalette}, rows)), ElementsAre(0u));
}

TEST(Dib, TwentyFourBitRowsPaddedToFourBytes) {
  // 19 pixels of 3 bytes = 57 bytes, padded to 60; two rows bottom-up.
  DibFormat f{19, 2, 24, {}};
  // 19 × 3 = 57 bytes of pixels, rounded up to the next multiple of 4, gives 60.
  ASSERT_EQ(f.rowBytes(), 60);
  std::vector<std::uint8_t> rows(120, 0xEE);
  for (int x = 0; x < 19; ++x) {
    std::uint8_t* bottomRow = rows.data() + 3 * x;  // the file's first row is the picture's last
    bottomRow[0] = static_cast<std::uint8_t>(x);  // blue
    bottomRow[1] = 0x20;                          // green
    bottomRow[2] = 0x30;                          // red
    std::uint8_t* topRow = rows.data() + 60 + 3 * x;
    topRow[0] = 1;
    topRow[1] = 2;
    topRow[2] = static_cast<std::uint8_t>(x);
  }
  Bitmap b = Bitmap::fromDib(f, rows);
  ASSERT_TRUE(b);
  for (int x = 0; x < 19; ++x) {
    // Bytes are stored blue, green, red, and the file's first row is the bottom row y = 1, so it
    // reads back with red 0x30 and blue x.
    EXPECT_EQ(b.pixel(x, 1), rgb(0x30, 0x20, x));
    EXPECT_EQ(b.pixel(x, 0), rgb(x, 2, 1));
  }
  // Two rows need 120 bytes; one byte short fails the whole load.
  EXPECT_FALSE(Bitmap::fromDib(f, std::span(rows).first(119))) << "short rows";
}

TEST(Dib, ThirtyTwoBitTopDownDropsTheFourthByte) {
  const std::uint8_t rows[] = {0x01, 0x02, 0x03, 0x99, 0x10, 0x20, 0x30, 0x00};
  // Each pixel is stored blue, green, red, then a fourth byte that is ignored whether it is 0x99
  // or 0.
  Bitmap b = Bitmap::fromDib({2, -1, 32, {}}, rows);
  EXPECT_THAT(pixelsOf(b), ElementsAre(rgb(3, 2, 1), rgb(0x30, 0x20, 0x10)));
}

TEST(Dib, OneAndFourBitPalettes) {
  const std::uint8_t one[] = {0b10100000, 0, 0, 0};
  // Bits are read from the top bit down: 0b101 gives indices 1, 0, 1, that is green, red, green.
  EXPECT_THAT(pixelsOf(Bitmap::fromDib({3, 1, 1, kPalette}, one)), ElementsAre(kGreen, kRed, kGreen));
  const std::uint8_t four[] = {0x21, 0x00, 0, 0};
  // The high nibble comes first: 0x21 gives indices 2 then 1, and the next byte's high nibble
  // gives 0.
  EXPECT_THAT(pixelsOf(Bitmap::fromDib({3, 1, 4, kPalette}, four)), ElementsAre(kBlue, kGreen, kRed));
}

TEST(Dib, RejectsUnsupportedFormats) {
  const std::uint8_t rows[64] = {};
  EXPECT_FALSE(Bitmap::fromDib({2, 2, 16, {}}, rows));
  EXPECT_FALSE(Bitmap::fromDib({0, 2, 32, {}}, rows));
  EXPECT_FALSE(Bitmap::fromDib({2, 0, 32, {}}, rows));
  // INT32_MIN has no positive counterpart in int, so this top-down height is refused.
  EXPECT_FALSE(Bitmap::fromDib({2, INT32_MIN, 32, {}}, rows));
  EXPECT_FALSE(Bitmap::fromDib({1 << 20, 1, 32, {}}, rows));
}

// A packed bitmap: 40-byte header, palette, rows.
std::vector<std::uint8_t> packed(int w, int h, int bits, std::uint32_t compression, std::uint32_t used,
                                 const std::vector<std::uint32_t>& palette, const std::vector<std::uint8_t>& rows) {
  // The header is 40 zeroed bytes with size at 0, width 4, height 8, planes 12, bit count 14,
  // compression 16 and colours used 32, all little-endian; each palette word follows as four
  // bytes, then the rows.
  std::vector<std::uint8_t> out(40);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put32(0, 40);
  put32(4, static_cast<std::uint32_t>(w));
  put32(8, static_cast<std::uint32_t>(h));
  out[12] = 1;
  out[14] = static_cast<std::uint8_t>(bits);
  put32(16, compression);
  put32(32, used);
  for (std::uint32_t p : palette)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(p >> (8 * i)));
  out.insert(out.end(), rows.begin(), rows.end());
  return out;
}

TEST(PackedDib, PaletteOfColoursUsedThenRows) {
  // Colours used 3 means exactly three palette words precede the rows; row {2, 0} gives blue, red,
  // and two bytes pad it to 4.
  auto block = packed(2, -1, 8, 0, 3, {0x00FF0000, 0x0000FF00, 0x000000FF}, {2, 0, 0, 0});
  EXPECT_THAT(pixelsOf(Bitmap::fromPackedDib(block)), ElementsAre(kBlue, kRed));
  // 256 entries when colours used is 0.
  std::vector<std::uint32_t> full(256, 0);
  full[255] = 0x00102030;
  // With colours used 0 an 8-bit image carries all 256 entries, so index 255 reaches the last one.
  block = packed(1, 1, 8, 0, 0, full, {255, 0, 0, 0});
  EXPECT_THAT(pixelsOf(Bitmap::fromPackedDib(block)), ElementsAre(rgb(0x10, 0x20, 0x30)));
}

TEST(PackedDib, RejectsCompressionAndTruncation) {
  EXPECT_FALSE(Bitmap::fromPackedDib(packed(2, -1, 8, 1, 3, {1, 2, 3}, {2, 0, 0, 0})));
  auto block = packed(2, -2, 8, 0, 3, {1, 2, 3}, {2, 0, 0, 0});
  // Height -2 needs 8 bytes of rows but only 4 follow the palette.
  EXPECT_FALSE(Bitmap::fromPackedDib(block)) << "second row missing";
  EXPECT_FALSE(Bitmap::fromPackedDib(std::span(block).first(39)));
  // Colours used 300 claims 1200 palette bytes that are not there.
  EXPECT_FALSE(Bitmap::fromPackedDib(packed(1, 1, 8, 0, 300, {}, {})));
}

TEST(Monochrome, RowsPaddedToEvenBytesOneIsWhite) {
  // 10 pixels: 2 bytes a row, already even.
  const std::uint8_t rows[] = {0b10000000, 0b01000000, 0b00000001, 0b10000000};
  // Row 0 sets pixel 0 (top bit of byte 0) and pixel 9 (second bit of byte 1); row 1 sets pixels 7
  // and 8; set bits read back white.
  Bitmap b = Bitmap::createMonochrome(10, 2, rows);
  ASSERT_TRUE(b);
  EXPECT_TRUE(b.isMonochrome());
  const Colour W = 0xFFFFFF;
  EXPECT_THAT(pixelsOf(b), ElementsAre(W, 0, 0, 0, 0, 0, 0, 0, 0, W,  //
                                       0, 0, 0, 0, 0, 0, 0, W, W, 0));
  // 17 pixels: 3 bytes, padded to 4.
  EXPECT_FALSE(Bitmap::createMonochrome(17, 1, std::span(rows).first(3)));
  EXPECT_TRUE(Bitmap::createMonochrome(17, 1, rows));
}

TEST(Bitmap, CloneIsIndependentCopiesShare) {
  Bitmap a = bitmapOf(1, 1, {0x010203});
  // A plain copy shares pixel storage with a, so a's later change shows through it, while clone()
  // keeps the old value.
  Bitmap shared = a;
  Bitmap copy = a.clone();
  a.setPixel(0, 0, 0x0A0B0C);
  EXPECT_EQ(shared.pixel(0, 0), 0x0A0B0Cu);
  EXPECT_EQ(copy.pixel(0, 0), 0x010203u);
  EXPECT_FALSE(Bitmap::create(0, 5));
  EXPECT_EQ(Bitmap().pixel(0, 0), kInvalidColour);
}

// Icons.

TEST(Icon, MaskedIconDrawsThroughItsMask) {
  // 2 × 2: opaque red, transparent, inverting white, opaque black.
  const std::uint32_t px[] = {0x00FF0000, 0x00000000, 0x00FFFFFF, 0x00000000};
  // Mask rows are 4 bytes each; set bits mark pixels (1, 0) and (0, 1), so red at (0, 0) and black
  // at (1, 1) are opaque.
  const std::uint8_t mask[] = {0b01000000, 0, 0, 0, 0b10000000, 0, 0, 0};
  Icon icon = Icon::fromPixels(2, 2, px, mask, {1, 0});
  ASSERT_TRUE(icon);
  EXPECT_FALSE(icon.hasAlpha());
  EXPECT_EQ(icon.hotSpot(), (Point{1, 0}));
  constexpr Colour under = 0x203040;
  Bitmap target = bitmapOf(2, 2, {under, under, under, under});
  DeviceContext dc;
  dc.selectBitmap(target);
  dc.setTextColour(0x00FF00);  // must not matter
  ASSERT_TRUE(drawIcon(dc, 0, 0, icon));
  // Mask 0 paints the colour; mask 1 keeps the target and XORs the colour into it, so black leaves
  // it as it was and white inverts it.
  EXPECT_THAT(pixelsOf(target), ElementsAre(kRed, under, under ^ 0xFFFFFF, 0u));
  EXPECT_EQ(dc.textColour(), 0x00FF00u);
}

TEST(Icon, AlphaIconBlendsAndStretches) {
  // Opaque blue, half-transparent white, fully transparent.
  const std::uint32_t px[] = {0xFF0000FF, 0x80FFFFFF, 0x00123456};
  Icon icon = Icon::fromPixels(3, 1, px);
  ASSERT_TRUE(icon.hasAlpha());
  Bitmap target = Bitmap::create(3, 1);
  DeviceContext dc;
  dc.selectBitmap(target);
  ASSERT_TRUE(drawIcon(dc, 0, 0, icon));
  // Alpha 0x80 white over the black target gives about 0x80 in each channel, hence the tolerance
  // of 1; alpha 0 leaves the target at 0.
  EXPECT_TRUE(coloursNear(pixelsOf(target), {kBlue, 0x808080, 0}, 1));
  Bitmap big = Bitmap::create(6, 2);
  dc.selectBitmap(big);
  // Stretched from 3 × 1 to 6 × 2, (0, 1) lies under the opaque blue pixel and (5, 0) under the
  // transparent one.
  ASSERT_TRUE(drawIcon(dc, 0, 0, icon, 6, 2));
  EXPECT_EQ(big.pixel(0, 1), kBlue);
  EXPECT_EQ(big.pixel(5, 0), 0u);
}

TEST(Icon, FromBitmapsAndRejectsShortInput) {
  Bitmap colour = bitmapOf(2, 1, {kRed, kGreen});
  Bitmap mask = monoOf(2, 1, {0, 1});
  Icon icon = Icon::fromBitmaps(colour, mask);
  ASSERT_TRUE(icon);
  Bitmap target = bitmapOf(2, 1, {kBlue, kBlue});
  DeviceContext dc;
  dc.selectBitmap(target);
  drawIcon(dc, 0, 0, icon);
  // Mask bit 0 copies red; mask bit 1 keeps the blue target and XORs green into it.
  EXPECT_THAT(pixelsOf(target), ElementsAre(kRed, kBlue ^ kGreen));

  const std::uint32_t px[3] = {};
  EXPECT_FALSE(Icon::fromPixels(2, 2, px));
  const std::uint32_t four[4] = {};
  const std::uint8_t shortMask[4] = {};
  // A 2-row mask needs two 4-byte rows, so four bytes are too few.
  EXPECT_FALSE(Icon::fromPixels(2, 2, four, shortMask));
  EXPECT_FALSE(Icon::fromPixels(0, 2, four));
}

TEST(Cursor, StandardCursorsAreShared) {
  EXPECT_EQ(Cursor::standard(StandardCursor::Hand), Cursor::standard(StandardCursor::Hand));
  EXPECT_FALSE(Cursor::standard(StandardCursor::Hand) == Cursor::standard(StandardCursor::Arrow));
  const std::uint32_t px[1] = {0xFF000000};
  Cursor c = Cursor::fromIcon(Icon::fromPixels(1, 1, px, {}, {0, 0}));
  EXPECT_TRUE(c);
  EXPECT_FALSE(c.isStandard());
  EXPECT_FALSE(Cursor::fromIcon(Icon()));
}

}  // namespace
