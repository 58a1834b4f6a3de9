// The push button on real forms under a window manager: clicks by mouse,
// Space and Enter, the Tab order of a dialog's three buttons, the default
// look, the font record, a picture shown after the engine makes the button again.
#include "controls/push_button.h"

#include <gtest/gtest.h>

#include "controls_fixture.h"
#include "forms/component_types.h"
#include "forms/engine.h"
#include "forms/unit_data.h"
#include "live_display.h"
#include "platform/gbk.h"
#include "platform/window.h"
#include "test_pictures.h"

namespace qelto::controls::testing {
namespace {

namespace button = forms::button;
constexpr int kOwn = 8;

pw::Point centre(const pw::Rect& r) { return {r.left + r.width() / 2, r.top + r.height() / 2}; }

class PushButtonTest : public ControlsTest {
 protected:
  // The item whose window has the keyboard focus (0: none of the form's).
  std::uint32_t focusedItem(std::uint32_t form, std::initializer_list<std::uint32_t> items) {
    pw::WindowHandle f = pw::focusWindow();
    for (std::uint32_t i : items) {
      pw::WindowHandle w = item(form, i);
      if (w && (f == w || pw::isDescendant(w, f))) return i;
    }
    return 0;
  }
  bool waitCalls(const std::string& name, int n) {
    return qelto::testing::pumpUntil([&] { return callCount(name) >= n; });
  }
};

TEST_F(PushButtonTest, TabMovesAmongTheDialogsButtonsAndSpaceEnterAndTheMouseClickOnce) {
  load(kDialog);
  const auto items = {kCancelButton, kExitButton, kMinimiseButton};
  // Tab order = item order (all tab orders 0), wrapping round.
  pw::setFocus(item(kDialog, kCancelButton));
  ASSERT_EQ(focusedItem(kDialog, items), kCancelButton);
  int focusEvents = callCount("OnCancelFocus");
  EXPECT_GE(focusEvents, 1);
  for (std::uint32_t next : {kExitButton, kMinimiseButton, kCancelButton}) {
    key("Tab");
    EXPECT_TRUE(qelto::testing::pumpUntil([&] { return focusedItem(kDialog, items) == next; }))
        << "Tab should reach " << std::hex << next;
  }
  key("shift+Tab");
  EXPECT_TRUE(qelto::testing::pumpUntil([&] { return focusedItem(kDialog, items) == kMinimiseButton; }));

  // Space clicks the focused button once, on release.
  key("space");
  ASSERT_TRUE(waitCalls("OnMinimise", 1)) << "Space did not click";
  // Enter on a plain button clicks the form's default button, not the focused one.
  key("Return");
  ASSERT_TRUE(waitCalls("OnExit", 1)) << "Enter did not click the default button";
  // Enter on the default button itself: one click.
  pw::setFocus(item(kDialog, kExitButton));
  key("Return");
  ASSERT_TRUE(waitCalls("OnExit", 2));
  // The mouse: a click moves the focus and clicks.
  click(centre(screenRectOf(kDialog, kCancelButton)));
  ASSERT_TRUE(waitCalls("OnCancel", 1)) << "mouse click";
  EXPECT_EQ(focusedItem(kDialog, items), kCancelButton);
  qelto::testing::settleInput();  // a second event of the click would have come by now
  EXPECT_EQ(callCount("OnMinimise"), 1);
  EXPECT_EQ(callCount("OnExit"), 2);
  EXPECT_EQ(callCount("OnCancel"), 1);
  // Focus events: one got-focus each time the button gained the focus (set,
  // Tab round, click), one lost-focus each time it lost it.
  EXPECT_EQ(callCount("OnCancelFocus"), focusEvents + 2);
  EXPECT_EQ(callCount("OnCancelBlur"), 2);
  screenshot("push_button_dialog");
}

TEST_F(PushButtonTest, TheDefaultButtonLooksDefaultAndIsDefaultChangesItAtOnce) {
  load(kDialog);
  pw::WindowHandle exit = item(kDialog, kExitButton), cancel = item(kDialog, kCancelButton);
  EXPECT_TRUE(pushButtonLooksDefault(exit));
  EXPECT_FALSE(pushButtonLooksDefault(cancel));
  pw::Rect e = screenRectOf(kDialog, kExitButton), c = screenRectOf(kDialog, kCancelButton);
  expectScreen({e.left + 1, e.top + e.height() / 2}, 0x1E1E1E, "the default button's dark frame");
  EXPECT_NE(qelto::testing::screenPixel(c.left + 1, c.top + c.height() / 2), 0x1E1E1Eu);
  writeWord(kDialog, kCancelButton, kOwn + button::kIsDefault, 5);
  EXPECT_EQ(read(kDialog, kCancelButton, kOwn + button::kIsDefault), 1u) << "above 1 becomes 1";
  EXPECT_TRUE(pushButtonLooksDefault(cancel));
  expectScreen({c.left + 1, c.top + c.height() / 2}, 0x1E1E1E, "made default");
  writeWord(kDialog, kCancelButton, kOwn + button::kIsDefault, 0xFFFFFFFF);
  EXPECT_EQ(read(kDialog, kCancelButton, kOwn + button::kIsDefault), 0u) << "below 0 becomes 0";
  EXPECT_FALSE(pushButtonLooksDefault(cancel));
}

TEST_F(PushButtonTest, ADefaultButtonShowsItsCaptionCentredAndAPictureAfterTheRebuild) {
  pw::WindowHandle form = load(kShowcase);
  // Made with no UnitData: "按钮", centred both ways.
  auto create = reinterpret_cast<forms::CreateControlOp>(pushButtonInterface(forms::op::kCreate));
  forms::CreateControlParams p;
  p.style = pw::style::kChild | pw::style::kVisible;
  p.parent = form;
  p.childId = 900;
  p.left = 240;
  p.top = 160;
  p.width = 120;
  p.height = 40;
  pw::WindowHandle plain = create(p);
  ASSERT_TRUE(plain);
  EXPECT_EQ(pw::windowText(plain), std::string("按钮"_gbk));
  pw::Rect r = pw::clientScreenRect(plain).inflate(-4, -4);
  pw::Rect ink;
  ASSERT_TRUE(qelto::testing::pumpUntil([&] { return !(ink = darkBox(r)).isEmpty(); })) << "no caption drawn";
  EXPECT_LE(std::abs((ink.left - r.left) - (r.right - ink.right)), 3) << "centred across";
  EXPECT_LE(std::abs((ink.top - r.top) - (r.bottom - ink.bottom)), 3) << "centred down";
  pw::destroyWindow(plain);

  // A picture written at run time: the engine makes the button again, which shows it.
  pw::WindowHandle before = item(kShowcase, kPlainButton);
  writeBytes(kShowcase, kPlainButton, kOwn + button::kPicture, solidBmp(24, 16, 0xFF0000));
  pw::WindowHandle after = item(kShowcase, kPlainButton);
  EXPECT_NE(after, before) << "the button was not made again";
  expectScreen(centre(screenRectOf(kShowcase, kPlainButton)), 0xFF0000, "the picture on the new button");
  EXPECT_EQ(read(kShowcase, kPlainButton, 0), 120u) << "the new button keeps the place";
}

TEST_F(PushButtonTest, TheFontRecordSizesTheCaption) {
  load(kShowcase);
  pw::Rect r = screenRectOf(kShowcase, kPlainButton).inflate(-4, -4);
  int small = darkBox(r).height();
  ASSERT_GT(small, 5);
  forms::Engine::instance().writeProperty(kShowcase, kPlainButton, kOwn + button::kFont, 5, 14, 0);
  EXPECT_TRUE(qelto::testing::pumpUntil([&] { return darkBox(r).height() > small + 3; }))
      << "14 points should be taller than the 12-pixel default";
  // A record of 59 bytes handed to the control.
  auto set = reinterpret_cast<forms::SetControlPropertyOp>(pushButtonInterface(forms::op::kSetProperty));
  std::vector<std::uint8_t> short59(59, 0);
  forms::PropertyValue value;
  value.data = short59.data();
  value.length = 59;
  int out = 1;
  EXPECT_EQ(set(item(kShowcase, kPlainButton), button::kFont, value, &out), 0);
  EXPECT_TRUE(qelto::testing::pumpUntil([&] { return darkBox(r).height() == small; }))
      << "59 bytes give the default GUI font";
}

}  // namespace
}  // namespace qelto::controls::testing
