// The picture button on a real form: pictures per state, hover and press by
// real pointer input, clicks and releases outside, the disabled picture, a
// shaped button over the form's background picture, the toggle kind.
#include "controls/pic_btn.h"

#include <gtest/gtest.h>

#include "controls_fixture.h"
#include "forms/component_types.h"
#include "forms/unit_data.h"
#include "live_display.h"
#include "platform/window.h"
#include "platform/window_shape.h"
#include "test_pictures.h"

namespace qelto::controls::testing {
namespace {

namespace picbtn = forms::picbtn;

// setPicture and the picbtn:: writes add this offset to own-property numbers. forms::kDisable is
// written without it.
constexpr int kOwn = 8;  // global index of own property 0
constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kGrey = 0x808080, kMagenta = 0xFF00FF,
                        kYellow = 0xFFFF00;

// Integer halving rounds down. A 19-wide rect at left 100 gives x 109.
pw::Point centre(const pw::Rect& r) { return {r.left + r.width() / 2, r.top + r.height() / 2}; }

// Every test starts with the showcase form loaded by the base fixture.
class PicBtnTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    load(kShowcase);
  }
  // Gives the picture button's visual state as an int. These tests use 0 for normal, 1 for hover
  // and 2 for pressed, as their messages show.
  int state(std::uint32_t itemId) { return picBtnVisualState(item(kShowcase, itemId)); }
  // Pumps events until the state matches. It returns pumpUntil's result, so a false value means
  // the state was never seen.
  bool waitState(std::uint32_t itemId, int s) {
    return qelto::testing::pumpUntil([&] { return state(itemId) == s; });
  }
  // Stores bitmap bytes into own property own of the item.
  void setPicture(std::uint32_t itemId, int own, const std::vector<std::uint8_t>& bytes) {
    writeBytes(kShowcase, itemId, kOwn + own, bytes);
  }
};

TEST_F(PicBtnTest, APushButtonWithOnlyANormalPictureShowsItInEveryStateAndClicks) {
  setPicture(kPicBtn, picbtn::kNormalPicture, solidBmp(19, 19, kRed));
  pw::Rect r = screenRectOf(kShowcase, kPicBtn);
  pw::Point c = centre(r);
  expectScreen(c, kRed, "normal");
  pointerTo(c);
  ASSERT_TRUE(waitState(kPicBtn, 1)) << "hover not seen";
  expectScreen(c, kRed, "hover without a hover picture");
  pressButton();
  ASSERT_TRUE(waitState(kPicBtn, 2));
  expectScreen(c, kRed, "pressed without a pressed picture");
  releaseButton();
  ASSERT_TRUE(qelto::testing::pumpUntil([] { return callCount("OnPicBtnClick") == 1; })) << "no click";
  EXPECT_EQ(state(kPicBtn), 0);
  // The click event is raised with no arguments.
  EXPECT_TRUE(calls().back().args.empty());
}

TEST_F(PicBtnTest, HoverPressAndReleaseOutsideFollowTheRealPointer) {
  setPicture(kPicBtn, picbtn::kNormalPicture, solidBmp(19, 19, kRed));
  setPicture(kPicBtn, picbtn::kHoverPicture, solidBmp(19, 19, kGreen));
  setPicture(kPicBtn, picbtn::kPressedPicture, solidBmp(19, 19, kBlue));
  pw::WindowHandle w = item(kShowcase, kPicBtn);
  pw::Rect r = screenRectOf(kShowcase, kPicBtn);
  // away lies 30 pixels right of and 60 below the button, so it is outside it.
  pw::Point c = centre(r), away{r.right + 30, r.bottom + 60};

  // Hover in and out over the form.
  pointerTo(c);
  expectScreen(c, kGreen, "hover picture");
  // Hovering takes the capture, matching the capture flag of a move over a push button in the
  // state table.
  EXPECT_EQ(pw::captureWindow(), w) << "hover is tracked through the capture";
  pointerTo(away);
  expectScreen(c, kRed, "normal picture after the pointer left");
  // Leaving without a button held gives the capture back, as the release flag of "pointer leaves"
  // says.
  EXPECT_TRUE(qelto::testing::pumpUntil([&] { return pw::captureWindow() == 0; })) << "capture kept after leaving";

  // Press, leave while held (normal, capture kept), come back (pressed), leave and release outside.
  pointerTo(c);
  pressButton();
  expectScreen(c, kBlue, "pressed picture");
  pointerTo(away);
  expectScreen(c, kRed, "normal while held outside");
  // While held, leaving only redraws normal. The capture is kept so the release can still be seen.
  EXPECT_EQ(pw::captureWindow(), w) << "the capture stays while the button is held";
  pointerTo(c);
  expectScreen(c, kBlue, "pressed again when back");
  pointerTo(away);
  releaseButton();
  // Waits for both the capture and the state, so the click count below is read only after the
  // release is handled.
  ASSERT_TRUE(qelto::testing::pumpUntil([&] { return pw::captureWindow() == 0 && state(kPicBtn) == 0; }))
      << "the release outside was not handled";
  EXPECT_EQ(callCount("OnPicBtnClick"), 0) << "released outside: no click";
  expectScreen(c, kRed, "normal after the release outside");
}

TEST_F(PicBtnTest, ADisabledButtonShowsItsDisabledPictureEvenUnderThePointer) {
  pw::Rect r = screenRectOf(kShowcase, kDisabledBtn);
  pw::Point c = centre(r);
  setPicture(kDisabledBtn, picbtn::kNormalPicture, solidBmp(19, 19, kRed));
  setPicture(kDisabledBtn, picbtn::kHoverPicture, solidBmp(19, 19, kGreen));
  // With no disabled picture, the disabled button draws its state's picture, here the normal one.
  expectScreen(c, kRed, "disabled without a disabled picture: the state's picture");
  setPicture(kDisabledBtn, picbtn::kDisabledPicture, solidBmp(19, 19, kGrey));
  expectScreen(c, kGrey, "disabled picture");
  click(c);
  expectScreen(c, kGrey, "disabled picture under the pointer");
  EXPECT_EQ(state(kDisabledBtn), 0);
  // Enabling shows the picture of the state at once.
  writeWord(kShowcase, kDisabledBtn, forms::kDisable, 0);
  expectScreen(c, kRed, "enabled again");
}

TEST_F(PicBtnTest, RegionColourCutsTheWindowToThePictureAndFollowsTheState) {
  // A background picture under the form: the cut-out corners must show it.
  auto background = bmp24(460, 340, [](int x, int) { return (x / 4) % 2 ? 0xFFFFFFu : 0x000000u; });
  writeBytes(kShowcase, 0, kOwn + forms::window::kBackPicture, background);
  // Normal: a yellow disc (magenta outside it). Hover: a yellow square with a magenta centre.
  auto disc = bmp24(22, 22, [](int x, int y) {
    // A disc of radius 8 (8 × 8 = 64) centred on (11,11). The corner (1,1) has dx = dy = -10, and
    // 200 > 64, so it is magenta and cut away.
    int dx = x - 11, dy = y - 11;
    return dx * dx + dy * dy <= 64 ? kYellow : kMagenta;
  });
  // Yellow with a 6 by 6 magenta square from 8 to 13. The middle (11,11) falls in that square, so
  // it becomes a hole.
  auto ring = bmp24(22, 22, [](int x, int y) { return x >= 8 && x < 14 && y >= 8 && y < 14 ? kMagenta : kYellow; });
  setPicture(kShapedBtn, picbtn::kNormalPicture, disc);
  setPicture(kShapedBtn, picbtn::kHoverPicture, ring);
  pw::WindowHandle w = item(kShowcase, kShapedBtn);
  pw::Rect r = screenRectOf(kShowcase, kShapedBtn);
  // Recomputes the stripe from x measured from the parent's client left, the same formula used to
  // build the background.
  auto formPixel = [&](pw::Point p) {  // what the form's background picture has there
    int x = p.x - pw::clientScreenRect(pw::parentWindow(w)).left;
    return (x / 4) % 2 ? 0xFFFFFFu : 0x000000u;
  };
  // These offsets match the window-relative points checked against the region below.
  pw::Point corner{r.left + 1, r.top + 1}, middle{r.left + 11, r.top + 11};
  expectScreen(middle, kYellow, "disc");
  expectScreen(corner, formPixel(corner), "the corner shows the form's background picture");
  auto shape = pw::windowRegion(w);
  ASSERT_TRUE(shape);
  EXPECT_FALSE(shape->contains({1, 1}));
  EXPECT_TRUE(shape->contains({11, 11}));

  // Hovering draws the other picture and its shape: the corner is in, the middle out.
  pointerTo({r.left + 11, r.top + 5});
  ASSERT_TRUE(qelto::testing::pumpUntil([&] { return picBtnVisualState(w) == 1; }));
  expectScreen(corner, kYellow, "hover picture's corner");
  expectScreen(middle, formPixel(middle), "hover picture's hole shows the form");
  shape = pw::windowRegion(w);
  ASSERT_TRUE(shape);
  EXPECT_TRUE(shape->contains({1, 1}));
  EXPECT_FALSE(shape->contains({11, 11}));
  screenshot("pic_btn_shaped_hover");

  // The unchanged RegionColour is ignored; the default gives back the rectangle.
  writeWord(kShowcase, kShapedBtn, kOwn + picbtn::kRegionColour, 0xFF000000);
  EXPECT_FALSE(pw::windowRegion(w));
}

TEST_F(PicBtnTest, AToggleButtonStartsCheckedAndFlipsOnEachClick) {
  setPicture(kToggleBtn, picbtn::kNormalPicture, solidBmp(30, 20, kRed));
  setPicture(kToggleBtn, picbtn::kPressedPicture, solidBmp(30, 20, kBlue));
  pw::Point c = centre(screenRectOf(kShowcase, kToggleBtn));
  // The stored Checked value of 1 is shown as the pressed picture from the start.
  expectScreen(c, kBlue, "stored Checked 1 starts pressed in");
  EXPECT_EQ(read(kShowcase, kToggleBtn, kOwn + picbtn::kChecked), 1u);
  click(c);
  ASSERT_TRUE(qelto::testing::pumpUntil([] { return callCount("OnToggleClick") == 1; }));
  expectScreen(c, kRed, "unchecked");
  EXPECT_EQ(read(kShowcase, kToggleBtn, kOwn + picbtn::kChecked), 0u);
  click(c);
  ASSERT_TRUE(qelto::testing::pumpUntil([] { return callCount("OnToggleClick") == 2; }));
  expectScreen(c, kBlue, "checked again");
  // Written from outside.
  writeWord(kShowcase, kToggleBtn, kOwn + picbtn::kChecked, 0);
  expectScreen(c, kRed, "Checked written 0");
}

TEST_F(PicBtnTest, CheckedOnAPushButtonChangesNothingAndIsNotReadBack) {
  setPicture(kPicBtn, picbtn::kNormalPicture, solidBmp(19, 19, kRed));
  setPicture(kPicBtn, picbtn::kPressedPicture, solidBmp(19, 19, kBlue));
  writeWord(kShowcase, kPicBtn, kOwn + picbtn::kChecked, 1);
  pw::Point c = centre(screenRectOf(kShowcase, kPicBtn));
  expectScreen(c, kRed, "a push button ignores Checked");
  // The 1 written above is not kept by a push button.
  EXPECT_EQ(read(kShowcase, kPicBtn, kOwn + picbtn::kChecked), 0u);
}

}  // namespace
}  // namespace qelto::controls::testing
