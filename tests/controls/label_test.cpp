// The label on a real form: the feedback message and the hotkey service end
// to end, alignment, word wrap with CR LF, the font record, borders and
// backgrounds (colour, picture by mode, transparent over the form).
#include "controls/label.h"

#include <gtest/gtest.h>

#include "commands/hotkeys.h"
#include "controls_fixture.h"
#include "forms/component_types.h"
#include "forms/engine.h"
#include "forms/unit_data.h"
#include "frame/values.h"
#include "live_display.h"
#include "platform/font.h"
#include "platform/gbk.h"
#include "platform/keycodes.h"
#include "platform/message_queue.h"
#include "platform/window.h"
#include "test_pictures.h"

namespace qelto::controls::testing {
namespace {

namespace label = forms::label;

constexpr int kOwn = 8;
constexpr std::uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000;

class LabelTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    load(kShowcase);
  }
  // The label's client area on the screen, less a border of `inset` pixels.
  pw::Rect area(std::uint32_t itemId, int inset = 0) { return screenRectOf(kShowcase, itemId).inflate(-inset, -inset); }
};

TEST_F(LabelTest, TheFeedbackMessageRaisesEventZeroWithBothParametersAndAnswersTheHandlersValue) {
  pw::WindowHandle hidden = item(kShowcase, kHotkeyLabel);
  ASSERT_TRUE(hidden);
  EXPECT_FALSE(pw::isVisible(hidden));
  EXPECT_EQ(pw::sendMessage(hidden, kLabelFeedbackMessage, 33001, 0), 0) << "no value returned: 0";
  ASSERT_EQ(callCount("OnHotkey"), 1);
  EXPECT_EQ(calls().back().args, (std::vector<std::uint64_t>{33001, 0}));
  handlerHooks()["OnHotkey"] = [](std::span<const std::uint64_t>) { return forms::HandlerResult{true, 7}; };
  EXPECT_EQ(pw::sendMessage(hidden, kLabelFeedbackMessage, 33004, 12), 7);
  EXPECT_EQ(calls().back().args, (std::vector<std::uint64_t>{33004, 12}));
}

TEST_F(LabelTest, AHotkeyGrabbedThroughTheHotkeyCommandReachesTheHiddenLabelsHandler) {
  pw::WindowHandle form = item(kShowcase, 0), hidden = item(kShowcase, kHotkeyLabel);
  // Ctrl+F11, as the client's boss key (modifier code 1 = Ctrl).
  TypedValue args[] = {makeInt(form), makeInt(hidden), makeInt(1), makeInt(pw::vk::kF11)};
  TypedValue result{};
  commands::RegisterHotkey(&result, 4, args);
  int identifier = static_cast<int>(result.low);
  ASSERT_GE(identifier, commands::kFirstHotkeyIdentifier) << "the X server refused the grab";
  // The key goes to whatever has the focus: the root window, not our form.
  key("ctrl+F11");
  ASSERT_TRUE(qelto::testing::pumpUntil([] { return callCount("OnHotkey") == 1; })) << "the hotkey did not arrive";
  EXPECT_EQ(calls().back().args, (std::vector<std::uint64_t>{static_cast<std::uint64_t>(identifier), 0}));
  EXPECT_TRUE(commands::unregisterHotkey(form, identifier));
}

TEST_F(LabelTest, AlignmentPlacesTheTextLeftCentreOrRightAndVerticallyByVerticalAlign) {
  // Each label: white, a one-pixel black line as border, the text black.
  pw::Rect left = area(kLeftLabel, 1), centre = area(kCentreLabel, 1), right = area(kRightLabel, 1);
  expectScreen({left.left - 1, left.top - 1}, kBlack, "single-line border");
  expectScreen({left.right - 2, left.top + 2}, kWhite, "background colour");
  pw::Rect a = inkBox(left, kWhite), b = inkBox(centre, kWhite), c = inkBox(right, kWhite);
  ASSERT_FALSE(a.isEmpty() || b.isEmpty() || c.isEmpty()) << "no text drawn";
  EXPECT_LE(a.left - left.left, 2) << "left";
  EXPECT_LE(std::abs((b.left - centre.left) - (centre.right - b.right)), 2) << "centred";
  EXPECT_LE(right.right - c.right, 2) << "right";
  // Vertically: the default centres the line; 2 puts it at the bottom.
  EXPECT_LE(std::abs((a.top - left.top) - (left.bottom - a.bottom)), 3) << "centred vertically";
  EXPECT_LE(right.bottom - c.bottom, 4) << "bottom";
  EXPECT_GT(c.top - right.top, a.top - left.top) << "the bottom line sits lower";
}

TEST_F(LabelTest, WordWrapBreaksAtCrLfFromTheTopLeftWhileASingleLineLeavesThemOut) {
  pw::Rect wrap = area(kWrapLabel), single = area(kSingleLineLabel);
  pw::Rect w = inkBox(wrap, kWhite), s = inkBox(single, kWhite);
  ASSERT_FALSE(w.isEmpty() || s.isEmpty());
  // Two lines of 12-pixel text (the second one wraps once more) from the top left.
  EXPECT_LE(w.top - wrap.top, 3);
  EXPECT_LE(w.left - wrap.left, 2);
  EXPECT_GE(w.height(), 2 * 12) << "the caption breaks into lines";
  // "第一行\r\n第二行" without WordWrap: one line holding all six characters.
  EXPECT_LE(s.height(), 14) << "one line";
  EXPECT_GE(s.width(), 6 * 11) << "both halves on that line";
  // With WordWrap on, the same caption takes two lines.
  writeWord(kShowcase, kSingleLineLabel, kOwn + label::kWordWrap, 1);
  qelto::testing::pumpUntil([&] { return inkBox(single, kWhite).height() >= 2 * 11; });
  EXPECT_GE(inkBox(single, kWhite).height(), 2 * 11);
  EXPECT_LE(inkBox(single, kWhite).width(), 3 * 13);
}

TEST_F(LabelTest, AFontRecordOfSixtyBytesSetsTheFontAndAnyOtherLengthGivesTheDefault) {
  pw::Rect single = area(kSingleLineLabel);
  int defaultHeight = inkBox(single, kWhite).height();
  ASSERT_GT(defaultHeight, 6);
  // The shell's way: the size field of the font property (sub-index 5, points).
  forms::Engine::instance().writeProperty(kShowcase, kSingleLineLabel, kOwn + label::kFont, 5, 16, 0);
  ASSERT_TRUE(qelto::testing::pumpUntil([&] { return inkBox(single, kWhite).height() > defaultHeight + 5; }))
      << "a 16-point font was not used";
  // A record of 59 bytes handed to the control: the default GUI font again.
  auto set = reinterpret_cast<forms::SetControlPropertyOp>(labelInterface(forms::op::kSetProperty));
  pw::FontRecord big;
  big.height = -22;
  auto record = big.serialise();
  forms::PropertyValue value;
  value.data = reinterpret_cast<const std::uint8_t*>(record.data());
  value.length = 59;
  int out = 1;
  EXPECT_EQ(set(item(kShowcase, kSingleLineLabel), label::kFont, value, &out), 0);
  EXPECT_EQ(out, 0);
  EXPECT_TRUE(qelto::testing::pumpUntil([&] { return inkBox(single, kWhite).height() == defaultHeight; }));
}

TEST_F(LabelTest, ATransparentLabelShowsTheFormsBackgroundColourAndPicture) {
  pw::Rect t = area(kTransparentLabel);
  pw::Point plain{t.right - 3, t.top + 2};  // beyond the caption's two characters
  expectScreen(plain, kShowcaseBack, "the form's colour through the label");
  auto stripes = bmp24(460, 340, [](int x, int) { return (x / 2) % 2 ? 0xFF8000u : 0x0080FFu; });
  writeBytes(kShowcase, 0, kOwn + forms::window::kBackPicture, stripes);
  pw::invalidate(item(kShowcase, kTransparentLabel));
  int formX = plain.x - pw::clientScreenRect(item(kShowcase, 0)).left;
  expectScreen(plain, (formX / 2) % 2 ? 0xFF8000u : 0x0080FFu, "the form's picture through the label");
  expectScreen({plain.x + 1, plain.y}, ((formX + 1) / 2) % 2 ? 0xFF8000u : 0x0080FFu, "the next stripe");
  EXPECT_FALSE(inkBox(t.inflate(-1, -1), 0).isEmpty());
}

TEST_F(LabelTest, TheBackgroundPictureIsDrawnByItsMode) {
  writeWord(kShowcase, kCentreLabel, kOwn + label::kCaption, 0);  // no text in the way
  pw::Rect inner = area(kCentreLabel, 1);
  auto quarter = bmp24(8, 8, [](int x, int y) { return x < 4 && y < 4 ? 0xFF0000u : 0x00FF00u; });
  writeBytes(kShowcase, kCentreLabel, kOwn + label::kBackPicture, quarter);
  struct Case {
    int mode;
    pw::Point at;  // offset in the label's inner rectangle
    std::uint32_t rgb;
  };
  const Case cases[] = {
      {1, {9, 1}, 0xFF0000},  // tiled: the second tile's red corner
      {1, {13, 13}, 0x00FF00},
      {0, {1, 1}, 0xFF0000},                                           // top-left, once
      {0, {9, 1}, kWhite},                                             // the rest is the background colour
      {2, {inner.width() / 2 - 2, inner.height() / 2 - 2}, 0xFF0000},  // centred at its own size
      {2, {inner.width() / 2 + 2, inner.height() / 2 + 2}, 0x00FF00},
      {2, {1, 1}, kWhite},
  };
  for (const Case& c : cases) {
    writeWord(kShowcase, kCentreLabel, kOwn + label::kBackPictureMode, static_cast<std::uint32_t>(c.mode));
    expectScreen({inner.left + c.at.x, inner.top + c.at.y}, c.rgb, "mode " + std::to_string(c.mode));
  }
  // Bytes that do not decode leave the label without a picture.
  writeWord(kShowcase, kCentreLabel, kOwn + label::kBackPictureMode, 1);
  expectScreen({inner.left + 1, inner.top + 1}, 0xFF0000, "tiled again");
  std::vector<std::uint8_t> junk = {'B', 'M', 1, 2, 3, 4, 5, 6, 7};
  writeBytes(kShowcase, kCentreLabel, kOwn + label::kBackPicture, junk);
  expectScreen({inner.left + 1, inner.top + 1}, kWhite, "undecodable picture");
  EXPECT_EQ(read(kShowcase, kCentreLabel, kOwn + label::kBackPicture), 0u) << "dropped";
}

TEST_F(LabelTest, ValuesAreKeptInTheirRanges) {
  struct Case {
    int own;
    std::uint32_t written, stored;
  };
  const Case cases[] = {
      {label::kGradientBorderWidth, 0, 5}, {label::kGradientBorderWidth, 4, 5}, {label::kGradientBorderWidth, 9, 9},
      {label::kTextEffect, 7, 3},          {label::kBorder, 0xFFFFFFFF, 0},     {label::kBorder, 9, 6},
      {label::kHorizontalAlign, 3, 2},     {label::kGradientBackMode, 100, 8},
  };
  for (const Case& c : cases) {
    writeWord(kShowcase, kLeftLabel, kOwn + c.own, c.written);
    EXPECT_EQ(read(kShowcase, kLeftLabel, kOwn + c.own), c.stored) << "own " << c.own << " = " << c.written;
  }
}

TEST_F(LabelTest, AGradientFrameNeedsTwoColours) {
  pw::Rect r = area(kLeftLabel);
  writeWord(kShowcase, kLeftLabel, kOwn + label::kCaption, 0);
  writeWord(kShowcase, kLeftLabel, kOwn + label::kGradientBorderWidth, 6);
  writeWord(kShowcase, kLeftLabel, kOwn + label::kGradientBorderColour1, 0x000000FF);  // red, as 0x00BBGGRR
  writeWord(kShowcase, kLeftLabel, kOwn + label::kGradientBorderColour2, 0xFF000000);
  writeWord(kShowcase, kLeftLabel, kOwn + label::kGradientBorderColour3, 0x00FF0000);  // blue
  writeWord(kShowcase, kLeftLabel, kOwn + label::kBorder, 6);
  expectScreen({r.left, r.top + 12}, 0xFF0000, "outer edge: the first colour");
  expectScreen({r.left + 5, r.top + 12}, 0x0000FF, "inner edge: the last colour");
  expectScreen({r.left + 6, r.top + 12}, kWhite, "inside the frame");
  // One colour left: no frame, the whole client area is background.
  writeWord(kShowcase, kLeftLabel, kOwn + label::kGradientBorderColour3, 0xFF000000);
  expectScreen({r.left, r.top + 12}, kWhite, "no frame with one colour");
}

TEST_F(LabelTest, TheShowcaseLooksRight) {
  pw::invalidate(item(kShowcase, 0));
  qelto::testing::pumpFor(200);
  screenshot("controls_showcase_labels");
}

}  // namespace
}  // namespace qelto::controls::testing
