// Block transfers, stretching and monochrome conversions, checked pixel by
// pixel against values worked out by hand.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/device_context.h"
#include "pixel_test_support.h"

using namespace qelto::platform;
using namespace qelto::platform::testing;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

constexpr Colour S = 0x00F0A50F;  // source
constexpr Colour D = 0x00CC33AA;  // destination
constexpr Colour P = 0x0099FF00;  // pattern (brush)

// One hand-worked raster operation: its test name, the operation, and the colour expected at the
// one pixel it touches.
struct RopCase {
  const char* name;
  RasterOp rop;
  Colour want;
};

class RasterOps : public ::testing::TestWithParam<RopCase> {};

TEST_P(RasterOps, CombinesSourceDestinationAndPattern) {
  const RopCase& c = GetParam();
  // Two destination pixels, of which only the first is inside the 1 × 1 transfer, so the second
  // checks nothing spills.
  Bitmap target = bitmapOf(2, 1, {D, D});
  DeviceContext dc;
  dc.selectBitmap(target);
  dc.selectBrush(Brush::solid(P));
  Bitmap source = bitmapOf(2, 1, {S, S});
  ASSERT_TRUE(bitBlt(dc, 0, 0, 1, 1, source, 0, 0, c.rop));
  // E.g. SrcPaint byte by byte: F0 | CC = FC, A5 | 33 = B7, 0F | AA = AF, giving FCB7AF; PatPaint
  // takes ~S = 0F5AF0, then 99FF00 | 0F5AF0 | CC33AA = DFFFFA.
  EXPECT_EQ(target.pixel(0, 0), c.want) << std::hex << target.pixel(0, 0);
  EXPECT_EQ(target.pixel(1, 0), D) << "outside the rectangle";
}

// S = F0A50F, D = CC33AA, P = 99FF00, bit by bit.
INSTANTIATE_TEST_SUITE_P(HandWorked, RasterOps,
                         ::testing::Values(RopCase{"SrcCopy", kSrcCopy, 0xF0A50F},
                                           RopCase{"SrcPaint", kSrcPaint, 0xFCB7AF},    // S | D
                                           RopCase{"SrcAnd", kSrcAnd, 0xC0210A},        // S & D
                                           RopCase{"SrcInvert", kSrcInvert, 0x3C96A5},  // S ^ D
                                           RopCase{"SrcErase", kSrcErase, 0x308405},    // S & ~D
                                           RopCase{"NotSrcCopy", kNotSrcCopy, 0x0F5AF0},
                                           RopCase{"NotSrcErase", kNotSrcErase, 0x034850},  // ~(S | D)
                                           RopCase{"MergeCopy", kMergeCopy, 0x90A500},      // P & S
                                           RopCase{"MergePaint", kMergePaint, 0xCF7BFA},    // ~S | D
                                           RopCase{"PatCopy", kPatCopy, 0x99FF00},
                                           RopCase{"PatPaint", kPatPaint, 0xDFFFFA},    // P | ~S | D
                                           RopCase{"PatInvert", kPatInvert, 0x55CCAA},  // P ^ D
                                           RopCase{"DstInvert", kDstInvert, 0x33CC55},
                                           RopCase{"Blackness", kBlackness, 0x000000},
                                           RopCase{"Whiteness", kWhiteness, 0xFFFFFF}),
                         [](const auto& p) { return std::string(p.param.name); });

// Which operations read the source or the pattern; patBlt has no source and refuses those that
// read one.
TEST(RasterOpTable, SourceAndPatternUse) {
  EXPECT_TRUE(ropUsesSource(kSrcCopy));
  EXPECT_FALSE(ropUsesPattern(kSrcCopy));
  EXPECT_TRUE(ropUsesPattern(kPatCopy));
  EXPECT_FALSE(ropUsesSource(kPatCopy));
  EXPECT_FALSE(ropUsesSource(kBlackness));
  EXPECT_FALSE(ropUsesPattern(kDstInvert));
  EXPECT_TRUE(ropUsesSource(kMergeCopy) && ropUsesPattern(kMergeCopy));
}

TEST(PatBlt, RefusesOperationsThatNeedASource) {
  Bitmap target = bitmapOf(1, 1, {D});
  DeviceContext dc;
  dc.selectBitmap(target);
  // kSrcCopy reads a source, which patBlt cannot give, so it returns false; kBlackness reads
  // neither and sets the pixel to 0.
  EXPECT_FALSE(patBlt(dc, 0, 0, 1, 1, kSrcCopy));
  EXPECT_TRUE(patBlt(dc, 0, 0, 1, 1, kBlackness));
  EXPECT_EQ(target.pixel(0, 0), 0u);
}

TEST(BitBlt, WithoutABitmapDrawsNothing) {
  DeviceContext dc;
  // With no bitmap selected there is nothing to draw on, and reading any pixel gives
  // kInvalidColour.
  EXPECT_FALSE(patBlt(dc, 0, 0, 1, 1, kBlackness));
  EXPECT_EQ(getPixel(dc, 0, 0), kInvalidColour);
}

TEST(BitBlt, SourceOutsideItsBitmapLeavesTheDestination) {
  Bitmap target = bitmapOf(4, 1, {D, D, D, D});
  DeviceContext dc;
  dc.selectBitmap(target);
  Bitmap source = bitmapOf(2, 1, {0x111111, 0x222222});
  // Source x starts at -1, so destination 0 maps before the source and destination 3 past its end;
  // both stay D and only the middle two are copied.
  ASSERT_TRUE(bitBlt(dc, 0, 0, 4, 1, source, -1, 0, kSrcCopy));
  EXPECT_THAT(pixelsOf(target), ElementsAre(D, 0x111111, 0x222222, D));
  // The same through the general path (an operation other than plain copy).
  target = bitmapOf(4, 1, {D, D, D, D});
  dc.selectBitmap(target);
  ASSERT_TRUE(bitBlt(dc, 0, 0, 4, 1, source, -1, 0, kNotSrcCopy));
  // Inverted: ~111111 = EEEEEE and ~222222 = DDDDDD, with the ends again untouched.
  EXPECT_THAT(pixelsOf(target), ElementsAre(D, 0xEEEEEE, 0xDDDDDD, D));
}

TEST(BitBlt, OverlappingCopyWithinOneBitmap) {
  Bitmap b = bitmapOf(4, 1, {1, 2, 3, 4});
  DeviceContext dc;
  dc.selectBitmap(b);
  // Copies pixels 0..2 onto 1..3 of the same bitmap; the result 1, 1, 2, 3 needs the overlap read
  // as it was before the copy, since a plain left-to-right copy would give 1, 1, 1, 1.
  ASSERT_TRUE(bitBlt(dc, 1, 0, 3, 1, &dc, 0, 0, kSrcCopy));
  EXPECT_THAT(pixelsOf(b), ElementsAre(1u, 1u, 2u, 3u));
}

TEST(BitBlt, ClipRegionLimitsDrawing) {
  Bitmap target = bitmapOf(3, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0});
  DeviceContext dc;
  dc.selectBitmap(target);
  // Rects are left, top, right, bottom, so these are the corner pixels (0, 0) and (2, 2).
  Rect parts[] = {{0, 0, 1, 1}, {2, 2, 3, 3}};
  Region clip = Region::fromRects(parts);
  dc.selectClipRegion(&clip);
  ASSERT_TRUE(patBlt(dc, 0, 0, 3, 3, kWhiteness));
  const Colour W = 0xFFFFFF;
  EXPECT_THAT(pixelsOf(target), ElementsAre(W, 0, 0, 0, 0, 0, 0, 0, W));
  EXPECT_EQ(getPixel(dc, 1, 1), kInvalidColour) << "outside the clip";
  // The clip box is the bounds of both parts.
  EXPECT_EQ(dc.clipBox(), (Rect{0, 0, 3, 3}));
}

// Monochrome conversions.

TEST(MaskConversion, ColourToMonochromeByTheSourceBackground) {
  constexpr Colour key = 0xFF00FF;
  // The third pixel differs from the key by one in red, which is enough to make it black.
  Bitmap picture = bitmapOf(4, 1, {key, 0x00FF00, 0xFE00FF, 0x000000});
  DeviceContext src;
  src.selectBitmap(picture);
  src.setBackgroundColour(key);
  Bitmap mask = Bitmap::createMonochrome(4, 1);
  DeviceContext m;
  m.selectBitmap(mask);
  ASSERT_TRUE(bitBlt(m, 0, 0, 4, 1, &src, 0, 0, kSrcCopy));
  // Only the exact key becomes white.
  EXPECT_THAT(pixelsOf(mask), ElementsAre(0xFFFFFFu, 0u, 0u, 0u));

  // With black as the background only the last pixel, 000000, turns white.
  src.setBackgroundColour(0x000000);
  ASSERT_TRUE(bitBlt(m, 0, 0, 4, 1, &src, 0, 0, kSrcCopy));
  EXPECT_THAT(pixelsOf(mask), ElementsAre(0u, 0u, 0u, 0xFFFFFFu));
}

TEST(MaskConversion, MonochromeToColourByTextAndBackgroundColours) {
  // monoOf gives {black, white}; black pixels take the text colour and white ones the background
  // colour.
  Bitmap mask = monoOf(2, 1, {0, 1});
  Bitmap target = bitmapOf(2, 1, {D, D});
  DeviceContext dc;
  dc.selectBitmap(target);
  dc.setTextColour(0x0000FF);
  dc.setBackgroundColour(0x00FF00);
  ASSERT_TRUE(bitBlt(dc, 0, 0, 2, 1, mask, 0, 0, kSrcCopy));
  EXPECT_THAT(pixelsOf(target), ElementsAre(0x0000FFu, 0x00FF00u));

  // Black text, white background: AND keeps the destination under white bits.
  target = bitmapOf(2, 1, {D, D});
  dc.selectBitmap(target);
  dc.setTextColour(0);
  dc.setBackgroundColour(0xFFFFFF);
  // Black becomes 0 and 0 AND D is 0; white becomes FFFFFF, and FFFFFF AND D is D.
  ASSERT_TRUE(bitBlt(dc, 0, 0, 2, 1, mask, 0, 0, kSrcAnd));
  EXPECT_THAT(pixelsOf(target), ElementsAre(0u, D));
}

TEST(MaskConversion, SolidBrushOnMonochromeTakesTheNearerOfBlackAndWhite) {
  Bitmap mask = Bitmap::createMonochrome(2, 1);
  DeviceContext dc;
  dc.selectBitmap(mask);
  // 0x808080 lies nearer white and 0x7F7F7F nearer black, as the expected {white, black} shows.
  fillRect(dc, {0, 0, 1, 1}, Brush::solid(0x808080));
  fillRect(dc, {1, 0, 2, 1}, Brush::solid(0x7F7F7F));
  EXPECT_THAT(pixelsOf(mask), ElementsAre(0xFFFFFFu, 0u));
  // setPixel also picks the nearer of the two and returns it, so 0x303030 becomes 0.
  EXPECT_EQ(mask.setPixel(0, 0, 0x303030), 0u);
}

// The transparent drawing sequence: picture XOR, mask AND, picture XOR
// leaves the destination wherever the picture has the key colour.
TEST(MaskConversion, TransparentDrawThroughXorAndXor) {
  constexpr Colour key = 0xFF00FF, X = 0x123456, under = 0x0A0B0C;
  Bitmap picture = bitmapOf(3, 1, {key, X, key});
  DeviceContext pic;
  pic.selectBitmap(picture);
  pic.setBackgroundColour(key);
  Bitmap mask = Bitmap::createMonochrome(3, 1);
  DeviceContext m;
  m.selectBitmap(mask);
  // The mask comes out white under both key pixels and black under X.
  ASSERT_TRUE(bitBlt(m, 0, 0, 3, 1, &pic, 0, 0, kSrcCopy));

  Bitmap target = bitmapOf(3, 1, {under, under, under});
  DeviceContext dc;
  dc.selectBitmap(target);
  dc.setTextColour(0x00FF00);  // must not matter: set to black and white for the mask step
  dc.setBackgroundColour(0x0000FF);
  ASSERT_TRUE(bitBlt(dc, 0, 0, 3, 1, &pic, 0, 0, kSrcInvert));
  EXPECT_THAT(pixelsOf(target), ElementsAre(under ^ key, under ^ X, under ^ key));
  Colour text = dc.setTextColour(0), back = dc.setBackgroundColour(0xFFFFFF);
  // With black text and white background the key pixels keep under ^ key and the X pixel turns to
  // 0; the old colours are restored afterwards.
  ASSERT_TRUE(bitBlt(dc, 0, 0, 3, 1, &m, 0, 0, kSrcAnd));
  dc.setTextColour(text);
  dc.setBackgroundColour(back);
  EXPECT_THAT(pixelsOf(target), ElementsAre(under ^ key, 0u, under ^ key));
  ASSERT_TRUE(bitBlt(dc, 0, 0, 3, 1, &pic, 0, 0, kSrcInvert));
  // The last XOR turns (under ^ key) ^ key back into under and 0 ^ X into X.
  EXPECT_THAT(pixelsOf(target), ElementsAre(under, X, under));
}

// Stretching.

struct StretchCase {
  // One stretch: source size and pixels row by row, destination size, expected pixels, and how far
  // each channel may be off.
  const char* name;
  StretchMode mode;
  int sw, sh;
  std::vector<Colour> source;
  int dw, dh;
  std::vector<Colour> want;
  int tolerance;
};

class Stretch : public ::testing::TestWithParam<StretchCase> {};

TEST_P(Stretch, HandWorkedPixels) {
  const StretchCase& c = GetParam();
  // Filled like bitmapOf, index i going to (i % sw, i / sw).
  Bitmap source = Bitmap::create(c.sw, c.sh);
  for (std::size_t i = 0; i < c.source.size(); ++i)
    source.setPixel(static_cast<int>(i) % c.sw, static_cast<int>(i) / c.sw, c.source[i]);
  Bitmap target = Bitmap::create(c.dw, c.dh);
  DeviceContext dc;
  dc.selectBitmap(target);
  dc.setStretchMode(c.mode);
  ASSERT_TRUE(stretchBlt(dc, 0, 0, c.dw, c.dh, source, 0, 0, c.sw, c.sh, kSrcCopy));
  // Tolerance 1 in the halftone cases allows for rounding, e.g. 63.75 to 0x40 and 127.5 to 0x7F.
  EXPECT_TRUE(coloursNear(pixelsOf(target), c.want, c.tolerance));
}

constexpr Colour A = 0x0000AA, B = 0x00BB00, C = 0xCC0000, E = 0x0E0E0E;
// Traced: 4 to 2 samples (1 * 4) / 4 = 1 and (3 * 4) / 4 = 3, B and E; 3 to 2 samples 3 / 4 = 0
// and 9 / 4 = 2, A and C; 2 to 5 samples 0, 0, 1, 1, 1. BlackOnWhite ANDs each pair: FFFFFF &
// 00FF00 = 00FF00, F0F0F0 & 3C3C3C = 303030; WhiteOnBlack ORs them into FFFFFF and FCFCFC.
// Halftone 2 × 2 to 1: (0 + 255 + 255 + 100) / 4 = 152.5, 0x98.
INSTANTIATE_TEST_SUITE_P(
    HandWorked, Stretch,
    ::testing::Values(
        // Nearest pixel under each destination pixel's centre: (2i + 1) * sw / (2 * dw).
        StretchCase{"ColourShrink4to2", StretchMode::ColourOnColour, 4, 1, {A, B, C, E}, 2, 1, {B, E}, 0},
        StretchCase{"ColourShrink3to2", StretchMode::ColourOnColour, 3, 1, {A, B, C}, 2, 1, {A, C}, 0},
        StretchCase{"ColourGrow2to5", StretchMode::ColourOnColour, 2, 1, {A, B}, 5, 1, {A, A, B, B, B}, 0},
        StretchCase{"ColourGrow2x2to3x3", StretchMode::ColourOnColour, 2, 2, {A, B, C, E}, 3, 3,
                    {A, B, B, C, E, E, C, E, E}, 0},
        // Dropped pixels merge: AND keeps black, OR keeps white.
        StretchCase{"BlackOnWhite", StretchMode::BlackOnWhite, 4, 1, {0xFFFFFF, 0x00FF00, 0xF0F0F0, 0x3C3C3C}, 2, 1,
                    {0x00FF00, 0x303030}, 0},
        StretchCase{"WhiteOnBlack", StretchMode::WhiteOnBlack, 4, 1, {0xFFFFFF, 0x00FF00, 0xF0F0F0, 0x3C3C3C}, 2, 1,
                    {0xFFFFFF, 0xFCFCFC}, 0},
        // Halftone averages areas when shrinking: (0 + 255) / 2, (0 + 100) / 2;
        // 4 to 3: (255 / 3) / (4 / 3) = 63.75, 255 * (2 / 3) / (4 / 3) = 127.5, 100 / (4 / 3) = 75.
        StretchCase{"HalftoneShrink4to2", StretchMode::Halftone, 4, 1, {0x000000, 0xFFFFFF, 0x000000, 0x646464}, 2, 1,
                    {0x7F7F7F, 0x323232}, 1},
        StretchCase{"HalftoneShrink4to3", StretchMode::Halftone, 4, 1, {0x000000, 0xFFFFFF, 0x000000, 0x646464}, 3, 1,
                    {0x404040, 0x7F7F7F, 0x4B4B4B}, 1},
        StretchCase{"HalftoneShrink2x2to1", StretchMode::Halftone, 2, 2, {0x000000, 0xFFFFFF, 0xFFFFFF, 0x646464}, 1,
                    1, {0x989898}, 1},
        // ... and interpolates between pixel centres when enlarging: 0, 63.75, 191.25, 255.
        StretchCase{"HalftoneGrow2to4", StretchMode::Halftone, 2, 1, {0x000000, 0xFFFFFF}, 4, 1,
                    {0x000000, 0x404040, 0xBFBFBF, 0xFFFFFF}, 1},
        // Equal sizes copy exactly in every mode.
        StretchCase{"HalftoneSameSize", StretchMode::Halftone, 3, 1, {A, B, C}, 3, 1, {A, B, C}, 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Stretch, MonochromeMaskStretchedOntoColourThenAnded) {
  // {white, black} each spread over two destination pixels: white takes the white background and
  // AND keeps D, black takes text colour 0.
  Bitmap mask = monoOf(2, 1, {1, 0});
  Bitmap target = bitmapOf(4, 1, {D, D, D, D});
  DeviceContext dc;
  dc.selectBitmap(target);
  dc.setTextColour(0);
  dc.setBackgroundColour(0xFFFFFF);
  ASSERT_TRUE(stretchBlt(dc, 0, 0, 4, 1, mask, 0, 0, 2, 1, kSrcAnd));
  EXPECT_THAT(pixelsOf(target), ElementsAre(D, D, 0u, 0u));
}

TEST(Stretch, RejectsEmptySizes) {
  Bitmap target = Bitmap::create(2, 2), source = Bitmap::create(2, 2);
  DeviceContext dc;
  dc.selectBitmap(target);
  // A zero destination width and a zero source width are each refused.
  EXPECT_FALSE(stretchBlt(dc, 0, 0, 0, 2, source, 0, 0, 2, 2, kSrcCopy));
  EXPECT_FALSE(stretchBlt(dc, 0, 0, 2, 2, source, 0, 0, 0, 2, kSrcCopy));
}

// Fills.

TEST(Fill, PatternBrushTilesFromTheOrigin) {
  Bitmap tile = bitmapOf(2, 2, {A, B, C, E});
  Bitmap target = Bitmap::create(3, 3);
  DeviceContext dc;
  dc.selectBitmap(target);
  // Tiling is anchored at (0, 0) of the target, not at the rectangle: pixel (1, 1) takes tile (1,
  // 1) = E and (2, 2) takes tile (0, 0) = A.
  fillRect(dc, {1, 1, 3, 3}, Brush::pattern(tile));
  EXPECT_THAT(pixelsOf(target), ElementsAre(0u, 0u, 0u, 0u, E, C, 0u, B, A));
}

TEST(Fill, MonochromePatternTakesTextAndBackgroundColours) {
  Bitmap tile = monoOf(2, 1, {0, 1});
  Bitmap target = Bitmap::create(2, 1);
  DeviceContext dc;
  dc.selectBitmap(target);
  dc.setTextColour(A);
  dc.setBackgroundColour(B);
  // Tile {black, white}: black takes the text colour A, white the background colour B.
  fillRect(dc, {0, 0, 2, 1}, Brush::pattern(tile));
  EXPECT_THAT(pixelsOf(target), ElementsAre(A, B));
}

TEST(Fill, RegionFillKeepsTheClipAndSkipsANullBrush) {
  Bitmap target = Bitmap::create(3, 1);
  DeviceContext dc;
  dc.selectBitmap(target);
  Rect parts[] = {{0, 0, 1, 1}, {2, 0, 3, 1}};
  // Fills only the two parts, and the clip it used is not left selected, as the next check shows.
  fillRegion(dc, Region::fromRects(parts), Brush::solid(A));
  EXPECT_THAT(pixelsOf(target), ElementsAre(A, 0u, A));
  EXPECT_FALSE(dc.clipRegion().has_value());
  // A default Brush draws nothing, so the pixels stay as they were.
  fillRect(dc, {0, 0, 3, 1}, Brush());
  EXPECT_THAT(pixelsOf(target), ElementsAre(A, 0u, A));
}

TEST(Pixels, GetAndSetThroughADeviceContext) {
  Bitmap target = Bitmap::create(2, 2);
  DeviceContext dc;
  dc.selectBitmap(target);
  // Only the low 24 bits are kept, and the colour stored is returned.
  EXPECT_EQ(setPixel(dc, 1, 1, 0xFF123456), 0x123456u) << "the top byte is not part of the colour";
  EXPECT_EQ(getPixel(dc, 1, 1), 0x123456u);
  // (2, 0) lies outside the 2 × 2 bitmap, as does (-1, 0) below.
  EXPECT_EQ(setPixel(dc, 2, 0, A), kInvalidColour);
  EXPECT_EQ(getPixel(dc, -1, 0), kInvalidColour);
}

TEST(CompatibleBitmap, FollowsTheSelectedBitmapFormat) {
  DeviceContext dc;
  // With no bitmap selected the result is colour, once a monochrome one is selected it is
  // monochrome, and a zero width gives a bitmap that tests false.
  EXPECT_FALSE(createCompatibleBitmap(dc, 4, 4).isMonochrome());
  dc.selectBitmap(Bitmap::createMonochrome(1, 1));
  EXPECT_TRUE(createCompatibleBitmap(dc, 4, 4).isMonochrome());
  EXPECT_FALSE(createCompatibleBitmap(dc, 0, 4));
}

TEST(DeviceContext, SurfaceContextKeepsItsBitmapAndReportsDamage) {
  Bitmap back = Bitmap::create(4, 4);
  std::vector<Rect> damage;
  // Bound to its surface bitmap, which selectBitmap refuses to replace, and calling the callback
  // with each drawn rectangle.
  DeviceContext dc = DeviceContext::forSurface(back, [&](const Rect& r) { damage.push_back(r); });
  EXPECT_FALSE(dc.selectBitmap(Bitmap::create(1, 1)));
  EXPECT_EQ(dc.bitmap(), back);
  patBlt(dc, 1, 1, 2, 2, kWhiteness);
  // patBlt takes x, y, width, height while Rect holds left, top, right, bottom, so 1, 1, 2, 2
  // reports {1, 1, 3, 3}.
  EXPECT_THAT(damage, ElementsAre(Rect{1, 1, 3, 3}));
  Region update(Rect{0, 0, 2, 2});
  // The system clip narrows the clip box to the update region.
  dc.setSystemClip(&update);
  EXPECT_EQ(dc.clipBox(), (Rect{0, 0, 2, 2}));
}

// Surfaces at a window scale of 2 (a window's back buffer on a HiDPI screen):
// coordinates stay logical, each logical pixel is 2 × 2 surface pixels.

// The surface pixels of a bitmap as colours, row by row.
std::vector<Colour> surfacePixels(const Bitmap& b) {
  std::vector<Colour> out;
  const std::uint32_t* px = b.beginAccess();
  for (int y = 0; y < b.height() * b.scale(); ++y)
    for (int x = 0; x < b.width() * b.scale(); ++x) out.push_back(colourFromPixel(px[y * b.strideWords() + x]));
  return out;
}

// The logical pixels of a scale-2 bitmap, each checked to fill its 2 × 2 block.
std::vector<Colour> blocksOf(const Bitmap& b) {
  // sw is that packed row length at scale 2; logical (x, y) covers surface (2x, 2y) through (2x +
  // 1, 2y + 1).
  std::vector<Colour> surface = surfacePixels(b), out;
  int sw = b.width() * 2;
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) {
      Colour c = surface[static_cast<std::size_t>(2 * y * sw + 2 * x)];
      bool whole = surface[static_cast<std::size_t>(2 * y * sw + 2 * x + 1)] == c &&
                   surface[static_cast<std::size_t>((2 * y + 1) * sw + 2 * x)] == c &&
                   surface[static_cast<std::size_t>((2 * y + 1) * sw + 2 * x + 1)] == c;
      // A block whose four pixels differ shows as kInvalidColour, so a partly drawn logical pixel
      // fails the match.
      out.push_back(whole ? c : kInvalidColour);
    }
  return out;
}

TEST(ScaledSurface, SizesAreLogicalAndPixelsCoverTheirBlock) {
  Bitmap back = Bitmap::create(3, 2, 2);
  ASSERT_TRUE(back);
  EXPECT_EQ(back.size(), (Size{3, 2}));
  EXPECT_EQ(back.scale(), 2);
  // Logical 3 × 2 at scale 2, so the cairo surface is 6 pixels wide.
  EXPECT_EQ(cairo_image_surface_get_width(back.surface()), 6);
  EXPECT_EQ(back.setPixel(1, 1, A), A);
  EXPECT_EQ(back.pixel(1, 1), A);
  // Logical (1, 1) is entry 4 of the 3-wide row-major blocks.
  EXPECT_THAT(blocksOf(back), ElementsAre(0u, 0u, 0u, 0u, A, 0u));
  EXPECT_THAT(blocksOf(back.clone()), ElementsAre(0u, 0u, 0u, 0u, A, 0u));
  // Scale 0 is refused, as is a width of 1 << 15 at scale 2.
  EXPECT_FALSE(Bitmap::create(3, 2, 0));
  EXPECT_FALSE(Bitmap::create(1 << 15, 1, 2));
}

// A picture (scale 1) copied onto a scale-2 surface, unstretched, by each kind
// of transfer: plain copy, a combining operation, a monochrome mask, and a
// copy clipped to part of the target; each picture pixel becomes a block.
TEST(ScaledSurface, UnstretchedTransfersRepeatEachPicturePixel) {
  Bitmap picture = bitmapOf(2, 2, {A, B, C, E});
  {
    Bitmap back = Bitmap::create(3, 3, 2);
    DeviceContext dc = DeviceContext::forSurface(back);
    EXPECT_TRUE(bitBlt(dc, 1, 1, 2, 2, picture, 0, 0, kSrcCopy));
    // The picture placed at logical (1, 1) fills blocks 4, 5, 7 and 8 with A, B, C and E.
    EXPECT_THAT(blocksOf(back), ElementsAre(0u, 0u, 0u, 0u, A, B, 0u, C, E));
  }
  {
    Bitmap back = Bitmap::create(2, 2, 2);
    DeviceContext dc = DeviceContext::forSurface(back);
    fillRect(dc, {0, 0, 2, 2}, Brush::solid(D));
    EXPECT_TRUE(bitBlt(dc, 0, 0, 2, 2, picture, 0, 0, kSrcInvert));
    // After a D fill, each block is its picture pixel XOR D.
    EXPECT_THAT(blocksOf(back), ElementsAre(A ^ D, B ^ D, C ^ D, E ^ D));
  }
  {
    Bitmap back = Bitmap::create(2, 1, 2);
    DeviceContext dc = DeviceContext::forSurface(back);
    dc.setTextColour(A);
    dc.setBackgroundColour(B);
    EXPECT_TRUE(bitBlt(dc, 0, 0, 2, 1, monoOf(2, 1, {0, 1}), 0, 0, kSrcCopy));
    // Monochrome {black, white} becomes text A and background B, each as a full block.
    EXPECT_THAT(blocksOf(back), ElementsAre(A, B));
  }
  {
    Bitmap back = Bitmap::create(2, 2, 2);
    DeviceContext dc = DeviceContext::forSurface(back);
    Region clip(Rect{1, 0, 2, 1});
    dc.setSystemClip(&clip);
    EXPECT_TRUE(bitBlt(dc, 0, 0, 2, 2, picture, 0, 0, kSrcCopy));
    // The clip keeps only logical (1, 0), which takes B.
    EXPECT_THAT(blocksOf(back), ElementsAre(0u, B, 0u, 0u));
  }
}

TEST(ScaledSurface, PatternsFillsStretchesAndCopiesBack) {
  Bitmap back = Bitmap::create(3, 3, 2);
  DeviceContext dc = DeviceContext::forSurface(back);
  // A tile repeats in logical pixels from the origin.
  fillRect(dc, {1, 1, 3, 3}, Brush::pattern(bitmapOf(2, 2, {A, B, C, E})));
  // Same tile anchoring as on a plain bitmap: (1, 1) gets E.
  EXPECT_THAT(blocksOf(back), ElementsAre(0u, 0u, 0u, 0u, E, C, 0u, B, A));
  // Stretched: sampled at the surface's own resolution (here each source
  // pixel spans two logical pixels, four surface pixels).
  Bitmap wide = Bitmap::create(4, 1, 2);
  DeviceContext wdc = DeviceContext::forSurface(wide);
  EXPECT_TRUE(stretchBlt(wdc, 0, 0, 4, 1, bitmapOf(2, 1, {A, B}), 0, 0, 2, 1, kSrcCopy));
  // Each of the two source pixels spreads over two logical pixels.
  EXPECT_THAT(blocksOf(wide), ElementsAre(A, A, B, B));
  // Back to a memory bitmap: the logical pixels.
  Bitmap memory = Bitmap::create(3, 3);
  DeviceContext mdc;
  mdc.selectBitmap(memory);
  EXPECT_TRUE(bitBlt(mdc, 0, 0, 3, 3, &dc, 0, 0, kSrcCopy));
  // Reading back gives one colour per logical pixel, the tile pattern laid down earlier.
  EXPECT_THAT(pixelsOf(memory), ElementsAre(0u, 0u, 0u, 0u, E, C, 0u, B, A));
  EXPECT_EQ(getPixel(dc, 1, 1), E);
  EXPECT_EQ(setPixel(dc, 0, 2, D), D);
  // Logical (0, 2) is block 6 in the 3-wide layout.
  EXPECT_EQ(blocksOf(back)[6], D);
  // Coordinates no bitmap could reach are refused before any arithmetic on them.
  Bitmap picture = bitmapOf(2, 1, {A, B});
  EXPECT_FALSE(bitBlt(dc, 1 << 29, 0, 2, 1, picture, 0, 0, kSrcCopy));
  EXPECT_FALSE(bitBlt(dc, 0, 0, 2, 1, picture, 2147483000, 0, kSrcCopy));
  EXPECT_FALSE(stretchBlt(dc, 0, 0, 2, 1, picture, 0, 0, 2147483000, 1, kSrcCopy));
  // All three refusals left the surface as it was, apart from the D set above at block 6.
  EXPECT_THAT(blocksOf(back), ElementsAre(0u, 0u, 0u, 0u, E, C, D, B, A));
}

}  // namespace
