// Fonts from the 60-byte record and GBK text drawn through Pango.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "pixel_test_support.h"
#include "platform/gbk.h"
#include "platform/text_draw.h"

using namespace qelto;
using namespace qelto::platform;

// Fontconfig keeps its font lists for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

constexpr Colour kWhite = 0xFFFFFF;

// Bounds of the pixels that differ from the background.
Rect inkBounds(const Bitmap& b, Colour background = kWhite) {
  // The bounds start inverted, so the first differing pixel sets all four sides. For a single ink
  // pixel at (3,4) the result is (3,4,4,5). If no pixel differs, the bounds stay inverted, count
  // as empty and come back as an empty Rect.
  Rect r{b.width(), b.height(), 0, 0};
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x)
      if (b.pixel(x, y) != background) r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1), std::max(r.bottom, y + 1)};
  return r.isEmpty() ? Rect{} : r;
}

// A white bitmap selected into a context, with a transparent background mode so that text changes
// only its glyph pixels. dc is declared after bitmap, so it is destroyed first.
struct Canvas {
  Bitmap bitmap;
  DeviceContext dc;
  Canvas(int w, int h) : bitmap(Bitmap::create(w, h)) {
    dc.selectBitmap(bitmap);
    fillRect(dc, {0, 0, w, h}, Brush::solid(kWhite));
    dc.setBackgroundMode(BackgroundMode::Transparent);
  }
};

std::string recordBytes(const FontRecord& r) {
  // The serialised bytes are copied into a string so the tests can take substrings and append to
  // them.
  auto a = r.serialise();
  return std::string(a.data(), a.size());
}

// The family Pango actually loads for a font.
std::string loadedFamily(const Font& f) {
  // Asks the default Pango cairo font map for the font that best matches the description, then
  // reports the family of that matched font. The description is freed and the font unreferenced
  // before returning.
  PangoFont* font = pango_font_map_load_font(pango_cairo_font_map_get_default(), textContext(), f.description());
  PangoFontDescription* d = pango_font_describe(font);
  std::string family = pango_font_description_get_family(d);
  pango_font_description_free(d);
  g_object_unref(font);
  return family;
}

TEST(FontRecord, ParsesExactlySixtyBytes) {
  FontRecord r;
  r.height = -16;
  r.weight = 700;
  r.italic = 1;
  r.underline = 1;
  r.strikeOut = 1;
  r.escapement = 900;
  r.charSet = 134;
  r.faceName = std::string("宋体"_gbk);
  std::string bytes = recordBytes(r);
  ASSERT_EQ(bytes.size(), 60u);
  // The face name starts at offset 28. A two-character GBK name takes 4 bytes, and its terminator
  // brings the span to 5.
  EXPECT_EQ(bytes.substr(28, 5), std::string("宋体"_gbk) + '\0');
  auto back = FontRecord::parse(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->height, -16);
  EXPECT_EQ(back->weight, 700);
  EXPECT_EQ(back->escapement, 900);
  EXPECT_EQ(back->italic, 1);
  EXPECT_EQ(back->charSet, 134);
  EXPECT_EQ(back->faceName, "宋体"_gbk);
  // Parsing accepts exactly 60 bytes, so both 59 and 61 bytes are rejected.
  EXPECT_FALSE(FontRecord::parse(bytes.substr(0, 59)));
  EXPECT_FALSE(FontRecord::parse(bytes + '\0'));
  // A face name filling all 32 bytes without a terminator stays within the record.
  std::string full = bytes.substr(0, 28) + std::string(32, 'A');
  // 28 + 32 = 60, so the name fills the record's tail and is read as all 32 bytes.
  EXPECT_EQ(FontRecord::parse(full)->faceName, std::string(32, 'A'));
}

TEST(Font, ChineseFaceNamesLoadTheCjkFace) {
  // The GBK face, and an empty name, map to kCjkFamily, while other family names pass through
  // unchanged. The checks below confirm that Pango actually loads that family.
  EXPECT_EQ(mapFaceName("宋体"), kCjkFamily);
  EXPECT_EQ(mapFaceName(""), kCjkFamily);
  EXPECT_EQ(mapFaceName("DejaVu Sans"), "DejaVu Sans");
  EXPECT_EQ(loadedFamily(Font::defaultGui()), kCjkFamily);
  FontRecord r;
  r.height = -14;
  r.faceName = std::string("黑体"_gbk);
  EXPECT_EQ(loadedFamily(Font::fromRecord(r)), kCjkFamily);
}

TEST(Font, BytesOfAnyOtherLengthGiveTheDefaultGuiFont) {
  FontRecord r;
  r.height = -20;
  std::string bytes = recordBytes(r);
  // An intact 60-byte record is used: height -20 gives a size of 20 × PANGO_SCALE. Truncated or
  // empty input falls back to the default GUI font's description.
  EXPECT_EQ(pango_font_description_get_size(Font::fromBytes(bytes).description()), 20 * PANGO_SCALE);
  EXPECT_EQ(Font::fromBytes(bytes.substr(0, 59)).description(), Font::defaultGui().description());
  EXPECT_EQ(Font::fromBytes("").description(), Font::defaultGui().description());
}

TEST(Font, HeightSignChoosesCharacterOrCellHeight) {
  FontRecord r;
  r.faceName = std::string("宋体"_gbk);
  r.height = -30;
  Font character = Font::fromRecord(r);
  // A negative height sets the character size directly. A positive height is the whole cell, so
  // the line height lands within 1 of 30 and the nominal size comes out smaller.
  EXPECT_EQ(pango_font_description_get_size(character.description()), 30 * PANGO_SCALE);
  r.height = 30;
  Font cell = Font::fromRecord(r);
  EXPECT_NEAR(cell.lineHeight(), 30, 1);
  EXPECT_LT(pango_font_description_get_size(cell.description()), 30 * PANGO_SCALE);
}

TEST(Text, ExtentGrowsWithTheTextAndTheFont) {
  Canvas c(10, 10);
  Size one = textExtent(c.dc, "中"_gbk);
  Size two = textExtent(c.dc, "中文"_gbk);
  EXPECT_GT(one.width, 0);
  // Every CJK glyph has the same advance, so two of them measure exactly twice one. The height is
  // the font's line height, and empty text measures (0,0).
  EXPECT_EQ(two.width, 2 * one.width) << "CJK characters have one advance";
  EXPECT_EQ(one.height, c.dc.font().lineHeight());
  FontRecord r;
  r.height = -24;
  c.dc.selectFont(Font::fromRecord(r));
  EXPECT_GT(textExtent(c.dc, "中"_gbk).width, one.width);
  EXPECT_EQ(textExtent(c.dc, ""), (Size{0, 0}));
}

struct AlignCase {
  const char* name;
  unsigned format;
};

class Align : public ::testing::TestWithParam<AlignCase> {};

// Single lines are placed in the rectangle by the horizontal and vertical flags.
TEST_P(Align, SingleLinePlacement) {
  // Each row's flags are combined with kTextSingleLine below.
  const unsigned f = GetParam().format;
  Canvas c(200, 60);
  Rect box{10, 5, 190, 55};
  std::string_view text = "宋体文字"_gbk;
  Size ext = textExtent(c.dc, text);
  int h = drawText(c.dc, text, box, f | kTextSingleLine);
  EXPECT_EQ(h, ext.height);
  Rect ink = inkBounds(c.bitmap);
  ASSERT_FALSE(ink.isEmpty());
  // The box is 180 × 50. With a text width of 64, centring puts left at 10 + (180 − 64) / 2 = 68,
  // and right alignment puts it at 190 − 64 = 126. Vertical placement works the same way with the
  // height.
  int left = (f & kTextCentre) ? box.left + (box.width() - ext.width) / 2 : (f & kTextRight) ? box.right - ext.width : box.left;
  int top = (f & kTextVCentre) ? box.top + (box.height() - ext.height) / 2 : (f & kTextBottom) ? box.bottom - ext.height : box.top;
  // The ink lies within the text's own box (glyphs have small side bearings).
  EXPECT_GE(ink.left, left - 1);
  // The tolerance is 1 pixel before the text box and 4 inside it, to allow for side bearings.
  EXPECT_LE(ink.left, left + 4);
  EXPECT_LE(ink.right, left + ext.width + 1);
  EXPECT_GE(ink.right, left + ext.width - 4);
  EXPECT_GE(ink.top, top);
  EXPECT_LE(ink.bottom, top + ext.height);
}

INSTANTIATE_TEST_SUITE_P(All, Align,
                         ::testing::Values(AlignCase{"LeftTop", kTextLeft | kTextTop},
                                           AlignCase{"CentreVCentre", kTextCentre | kTextVCentre},
                                           AlignCase{"RightBottom", kTextRight | kTextBottom},
                                           AlignCase{"CentreBottom", kTextCentre | kTextBottom},
                                           AlignCase{"RightTop", kTextRight | kTextTop}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Text, WordBreakWrapsWithinTheWidthFromTheTop) {
  Canvas c(120, 200);
  Rect box{0, 0, 120, 200};
  std::string_view text = "这是一个很长的中文句子需要自动换行显示"_gbk;
  int line = c.dc.font().lineHeight();
  int h = drawText(c.dc, text, box, kTextWordBreak | kTextVCentre);
  // With word break the text wraps to at least two lines. VCentre is ignored for wrapped text, so
  // ink starts within the first line.
  EXPECT_GE(h, 2 * line);
  Rect ink = inkBounds(c.bitmap);
  EXPECT_LE(ink.right, 120);
  EXPECT_LT(ink.top, line) << "vertical centring does not apply to wrapped text";
  Rect measure{0, 0, 120, 0};
  // Measuring with kTextCalcRect in a zero-height rectangle returns the drawn height, sets bottom
  // to it and keeps right within the width.
  EXPECT_EQ(drawText(c.dc, text, measure, kTextWordBreak | kTextCalcRect), h);
  EXPECT_EQ(measure.bottom, h);
  EXPECT_LE(measure.right, 120);
}

TEST(Text, LineBreaksOnlyWithoutSingleLine) {
  Canvas c(300, 100);
  std::string_view text = "第一行\r\n第二行"_gbk;
  int line = c.dc.font().lineHeight();
  Rect r{0, 0, 300, 100};
  // \r\n starts a second line unless kTextSingleLine is set. With that flag the break is dropped
  // and the width equals the two halves joined.
  EXPECT_EQ(drawText(c.dc, text, r, kTextCalcRect), 2 * line);
  r = {0, 0, 300, 100};
  EXPECT_EQ(drawText(c.dc, text, r, kTextSingleLine | kTextCalcRect), line);
  EXPECT_EQ(r.right, textExtent(c.dc, "第一行第二行"_gbk).width);
}

TEST(Text, PrefixAmpersands) {
  Canvas c(10, 10);
  Rect r{0, 0, 300, 100};
  // "&&" measures as one "&", a lone "&" before a letter measures as nothing, and kTextNoPrefix
  // keeps it as written.
  drawText(c.dc, "A&&B", r, kTextSingleLine | kTextCalcRect);
  EXPECT_EQ(r.width(), textExtent(c.dc, "A&B").width);
  r = {0, 0, 300, 100};
  drawText(c.dc, "&AB", r, kTextSingleLine | kTextCalcRect);
  EXPECT_EQ(r.width(), textExtent(c.dc, "AB").width);
  r = {0, 0, 300, 100};
  drawText(c.dc, "&AB", r, kTextSingleLine | kTextCalcRect | kTextNoPrefix);
  EXPECT_EQ(r.width(), textExtent(c.dc, "&AB").width);
}

TEST(Text, ClipsToTheRectangleUnlessNoClip) {
  Canvas c(100, 30);
  Rect box{40, 0, 60, 30};
  // Centred text wider than the 20-pixel box keeps its ink within 40–60, while kTextNoClip lets it
  // spill past both sides.
  drawText(c.dc, "很长很长的文字"_gbk, box, kTextSingleLine | kTextCentre);
  Rect ink = inkBounds(c.bitmap);
  EXPECT_GE(ink.left, 40);
  EXPECT_LE(ink.right, 60);
  Canvas d(100, 30);
  drawText(d.dc, "很长很长的文字"_gbk, box, kTextSingleLine | kTextCentre | kTextNoClip);
  ink = inkBounds(d.bitmap);
  EXPECT_LT(ink.left, 40);
  EXPECT_GT(ink.right, 60);
}

TEST(Text, ColourAndOpaqueBackground) {
  Canvas c(100, 30);
  c.dc.setTextColour(0x0000FF);
  c.dc.setBackgroundMode(BackgroundMode::Opaque);
  c.dc.setBackgroundColour(0x00FF00);
  // An opaque background fills the whole text box, so its bottom-left pixel takes the background
  // colour, while the pixel just past its right edge stays white. At least one pixel inside the
  // box has the text colour.
  textOut(c.dc, 5, 5, "字"_gbk);
  Size ext = textExtent(c.dc, "字"_gbk);
  bool red = false;
  for (int y = 5; y < 5 + ext.height; ++y)
    for (int x = 5; x < 5 + ext.width; ++x) red |= c.bitmap.pixel(x, y) == 0x0000FFu;
  EXPECT_TRUE(red);
  EXPECT_EQ(c.bitmap.pixel(5, 5 + ext.height - 1), 0x00FF00u) << "the text box is filled";
  EXPECT_EQ(c.bitmap.pixel(5 + ext.width, 5), kWhite);
}

}  // namespace
