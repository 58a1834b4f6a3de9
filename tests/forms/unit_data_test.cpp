/*
 * Checks UnitData reading and writing against the type schemas: defaults from an empty block, a
 * version 2 window block read field by field and written back byte for byte, rejection of every
 * truncated block and of a version above each type's maximum, and the HTML viewer layout. The
 * system highlight colour, which sets a HyperLinker default, is changed inside one test and set
 * back before it ends.
 */
#include "forms/unit_data.h"

#include <gtest/gtest.h>

#include "forms/component_types.h"
#include "platform/gbk.h"

namespace qelto::forms {
namespace {

// An empty block yields every field's default; types without a schema get nullptr from
// unitDataSchema.
TEST(UnitData, EmptyBlockGivesTheTypeDefaults) {
  auto w = readUnitData(*unitDataSchema(kWindowType), {});
  ASSERT_TRUE(w);
  EXPECT_EQ(w->text(window::kCaption), "");
  EXPECT_EQ(w->word(window::kBorder), 2u);
  EXPECT_EQ(w->word(window::kPictureMode), 1u);
  EXPECT_EQ(w->word(window::kBackColour), 0xFF000000u);
  EXPECT_EQ(w->word(window::kMaxButton), 0u);
  EXPECT_EQ(w->word(window::kMinButton), 1u);
  EXPECT_EQ(w->word(window::kControlBox), 1u);
  EXPECT_EQ(w->word(window::kPosition), 1u);
  EXPECT_EQ(w->word(window::kEscCloses), 1u);
  EXPECT_EQ(w->word(window::kShowInTaskbar), 1u);
  EXPECT_EQ(w->word(window::kDragAnywhere), 0u);

  auto l = readUnitData(*unitDataSchema(kLabelType), {});
  EXPECT_EQ(l->text(label::kCaption), "标签"_gbk);
  EXPECT_EQ(l->word(label::kGradientBorderWidth), 8u);
  EXPECT_EQ(l->word(label::kVerticalAlign), 1u);
  EXPECT_EQ(l->word(label::kBackPictureMode), 1u);
  EXPECT_EQ(l->word(label::kGradientBackColour2), 0xFFFFFFu);

  EXPECT_EQ(readUnitData(*unitDataSchema(kButtonType), {})->text(button::kCaption), "按钮"_gbk);
  EXPECT_EQ(readUnitData(*unitDataSchema(kHtmlViewerType), {})->word(htmlviewer::kFontSize), 2u);
  EXPECT_EQ(readUnitData(*unitDataSchema(kPicBoxType), {})->word(picbox::kAnimate), 1u);
  EXPECT_EQ(readUnitData(*unitDataSchema(kPicBtnType), {})->word(picbtn::kRegionColour), 0xFF000000u);

  // The hover colour default follows the system highlight set here, while passing true as the
  // third argument gives kDesignHighlight instead; the colour is set back to kDesignHighlight at
  // the end so later tests start from it.
  setSystemHighlightColour(0x123456);
  auto h = readUnitData(*unitDataSchema(kHyperLinkerType), {});
  EXPECT_EQ(h->word(hyperlinker::kHoverColour), 0x123456u);
  EXPECT_EQ(h->word(hyperlinker::kNormalColour), 0xFF0000u);
  EXPECT_EQ(h->word(hyperlinker::kVisitedColour), 0x80u);
  EXPECT_EQ(readUnitData(*unitDataSchema(kHyperLinkerType), {}, true)->word(hyperlinker::kHoverColour),
            kDesignHighlight);
  setSystemHighlightColour(kDesignHighlight);

  EXPECT_EQ(unitDataSchema(kSysVolumeType), nullptr);
  EXPECT_EQ(unitDataSchema(kMenuType), nullptr);
}

// Appends each word as four bytes through storeU32, so {2, 0} gives 8 bytes.
Bytes words(std::initializer_list<std::uint32_t> ws) {
  Bytes b;
  for (auto w : ws) {
    b.resize(b.size() + 4);
    storeU32(b.data() + b.size() - 4, w);
  }
  return b;
}

TEST(UnitData, WindowFieldsFollowTheVersion) {
  // Version 2: thirteen dwords, ShowInTaskbar, three empty blobs, caption "ab", empty help file.
  Bytes v2 = words({2, 0, 3, 0xFF, 1, 0, 0, 2, 0, 1, 1, 0, 1, 1, 77, 0, 0, 0, 2});
  v2.push_back('a');
  v2.push_back('b');
  auto more = words({0});
  v2.insert(v2.end(), more.begin(), more.end());
  auto w = readUnitData(*unitDataSchema(kWindowType), v2);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->word(window::kBorder), 0u);
  EXPECT_EQ(w->word(window::kPictureMode), 3u);
  EXPECT_EQ(w->word(window::kBackColour), 0xFFu);
  EXPECT_EQ(w->word(window::kMinButton), 0u);
  EXPECT_EQ(w->word(window::kPosition), 2u);
  EXPECT_EQ(w->word(window::kHelpContext), 1u);
  EXPECT_EQ(w->word(window::kShowInTaskbar), 77u);
  EXPECT_EQ(w->word(window::kDragAnywhere), 0u);  // version 3 field: default
  EXPECT_EQ(w->text(window::kCaption), "ab");
  // Writing the read data back must reproduce the input exactly, so no field may be reordered,
  // dropped or defaulted.
  EXPECT_EQ(writeUnitData(*w), v2);

  // Every strict prefix, from 1 byte to one short of the whole, must fail; the empty block is left
  // out because it yields defaults.
  for (std::size_t n = 1; n < v2.size(); ++n)
    EXPECT_FALSE(readUnitData(*unitDataSchema(kWindowType), std::span(v2).first(n))) << n;
}

TEST(UnitData, VersionAboveTheTypesMaximumFails) {
  struct Case {
    std::uint32_t type, max;
  } cases[] = {{kWindowType, 6}, {kLabelType, 2}, {kButtonType, 1},      {kPicBoxType, 2},
               {kPicBtnType, 1}, {kHtmlViewerType, 1}, {kHyperLinkerType, 1}};
  for (const Case& c : cases) {
    const UnitDataSchema& s = *unitDataSchema(c.type);
    // defaultUnitData carries the highest version the type accepts, so rewriting the leading
    // version dword as one more must make the same bytes fail.
    UnitData d = defaultUnitData(s);
    EXPECT_EQ(d.version, c.max);
    Bytes ok = writeUnitData(d);
    EXPECT_TRUE(readUnitData(s, ok)) << std::hex << c.type;
    storeU32(ok.data(), c.max + 1);
    EXPECT_FALSE(readUnitData(s, ok)) << std::hex << c.type;
  }
}

TEST(UnitData, HtmlViewerLayout) {
  // The trailing 3 is read as the length of the URL bytes appended next, giving "abc".
  Bytes b = words({1, 4, 1, 0, 3});
  b.insert(b.end(), {'a', 'b', 'c'});
  auto h = readUnitData(*unitDataSchema(kHtmlViewerType), b);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->word(htmlviewer::kFontSize), 4u);
  EXPECT_EQ(h->word(htmlviewer::kOffline), 1u);
  EXPECT_EQ(h->text(htmlviewer::kUrl), "abc");
}

}  // namespace
}  // namespace qelto::forms
