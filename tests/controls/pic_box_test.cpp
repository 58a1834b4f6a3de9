// The picture box on real forms: display modes and borders, the splash's
// animated strip played and timed from the GUI side, one-frame GIFs,
// replacing the picture and switching Animate while playing, and forms with
// a playing box created and destroyed again and again.
#include "controls/pic_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "controls/gif_player.h"
#include "controls_fixture.h"
#include "forms/component_types.h"
#include "forms/engine.h"
#include "forms/unit_data.h"
#include "frame/runtime.h"
#include "live_display.h"
#include "platform/window.h"
#include "test_pictures.h"

namespace qelto::controls::testing {
namespace {

namespace picbox = forms::picbox;
constexpr int kOwn = 8;
constexpr std::uint32_t kWhite = 0xFFFFFF, kRed = 0xFF0000, kBlue = 0x0000FF;

std::uint32_t rgbOf(pw::Colour c) {
  return static_cast<std::uint32_t>(pw::redOf(c)) << 16 | static_cast<std::uint32_t>(pw::greenOf(c)) << 8 |
         static_cast<std::uint32_t>(pw::blueOf(c));
}

class PicBoxTest : public ControlsTest {
 protected:
  void setPicture(std::uint32_t form, std::uint32_t itemId, const std::vector<std::uint8_t>& bytes) {
    writeBytes(form, itemId, kOwn + picbox::kPicture, bytes);
  }
  std::vector<ShownFrame> shown(std::uint32_t form, std::uint32_t itemId) {
    return picBoxShownFrames(item(form, itemId));
  }
  bool waitShown(std::uint32_t form, std::uint32_t itemId, std::size_t n, int timeoutMs = 5000) {
    return qelto::testing::pumpUntil([&] { return shown(form, itemId).size() >= n; }, timeoutMs);
  }
};

TEST_F(PicBoxTest, DisplayModesPlaceAStillPictureOwnSizeStretchedOrFitted) {
  load(kShowcase);
  // 20 × 10: red left half, blue right half.
  auto halves = bmp24(20, 10, [](int x, int) { return x < 10 ? kRed : kBlue; });
  for (std::uint32_t box : {kBoxOwnSize, kBoxStretched, kBoxFitted}) setPicture(kShowcase, box, halves);
  pw::Rect own = screenRectOf(kShowcase, kBoxOwnSize), stretched = screenRectOf(kShowcase, kBoxStretched),
           fitted = screenRectOf(kShowcase, kBoxFitted).inflate(-1, -1);  // border 5: one black line
  struct Case {
    const char* what;
    pw::Rect box;
    pw::Point at;
    std::uint32_t rgb;
  };
  const Case cases[] = {
      {"own size: top-left", own, {2, 2}, kRed},
      {"own size: right half", own, {15, 8}, kBlue},
      {"own size: background beyond", own, {30, 20}, kWhite},
      {"stretched: left", stretched, {5, 35}, kRed},
      {"stretched: right", stretched, {55, 35}, kBlue},
      {"fitted: centred red", fitted, {19 + 2, 14 + 2}, kRed},
      {"fitted: centred blue", fitted, {19 + 17, 14 + 8}, kBlue},
      {"fitted: background", fitted, {2, 2}, kWhite},
      {"fitted: border", fitted, {-1, -1}, 0x000000},
  };
  for (const Case& c : cases) expectScreen({c.box.left + c.at.x, c.box.top + c.at.y}, c.rgb, c.what);
  // A larger picture is scaled down to fit, keeping its proportions: 116 × 38 → 58 × 19, centred.
  setPicture(kShowcase, kBoxFitted, bmp24(116, 38, [](int, int) { return kRed; }));
  expectScreen({fitted.left + 2, fitted.top + 19}, kRed, "scaled down across the box");
  expectScreen({fitted.left + 2, fitted.top + 4}, kWhite, "above the scaled picture");
  EXPECT_EQ(read(kShowcase, kBoxFitted, kOwn + picbox::kDisplayMode), 2u);
  writeWord(kShowcase, kBoxFitted, kOwn + picbox::kDisplayMode, 7);
  EXPECT_EQ(read(kShowcase, kBoxFitted, kOwn + picbox::kDisplayMode), 2u) << "clamped";
  screenshot("pic_box_modes");
}

TEST_F(PicBoxTest, TheSplashStripPlaysStretchedWithItsFramesInOrderAndOnTime) {
  load(kSplash);
  setPicture(kSplash, kSplashBox, stripAnimation(320, 10, 12, 0, true));  // GIF87a: every delay 0
  ASSERT_TRUE(waitShown(kSplash, kSplashBox, 20)) << "the strip is not playing";
  EXPECT_TRUE(picBoxPlaying(item(kSplash, kSplashBox)));
  // A GUI thread that lags several frames behind (as under load) still shows
  // each frame once: the frame messages that queued up meanwhile are stale.
  g_usleep(300 * 1000);
  ASSERT_TRUE(waitShown(kSplash, kSplashBox, 30)) << "the strip stopped playing after the lag";
  auto frames = shown(kSplash, kSplashBox);
  // In order: frame numbers rise, the colour follows the frame number.
  for (std::size_t i = 1; i < frames.size(); ++i) {
    EXPECT_GT(frames[i].frame, frames[i - 1].frame);
    EXPECT_EQ(rgbOf(frames[i].centre), stripColour(static_cast<int>((frames[i].frame - 1) % 12)));
  }
  // Delays: 0 means 50 ms. Measured from the GUI side, with the spread reported.
  std::vector<double> perFrame;
  for (std::size_t i = 1; i < frames.size(); ++i)
    perFrame.push_back(static_cast<double>(frames[i].timeMs - frames[i - 1].timeMs) /
                       static_cast<double>(frames[i].frame - frames[i - 1].frame));
  std::sort(perFrame.begin(), perFrame.end());
  double median = perFrame[perFrame.size() / 2];
  RecordProperty("median_ms_per_frame", std::to_string(median));
  RecordProperty("p90_ms_per_frame", std::to_string(perFrame[perFrame.size() * 9 / 10]));
  EXPECT_GT(median, 40.0);
  EXPECT_LT(median, 100.0) << "frames shown every " << median << " ms";
  // The screen shows the strip stretched over the whole 260 × 10 box.
  pw::Rect r = screenRectOf(kSplash, kSplashBox);
  EXPECT_EQ(r.width(), 260);
  auto isStrip = [](std::uint32_t rgb) {
    for (int k = 0; k < 12; ++k)
      if (stripColour(k) == rgb) return true;
    return false;
  };
  EXPECT_TRUE(qelto::testing::pumpUntil([&] {
    return isStrip(qelto::testing::screenPixel(r.left + 1, r.top + 5)) &&
           isStrip(qelto::testing::screenPixel(r.right - 2, r.top + 5));
  })) << "the strip does not cover the box";
  screenshot("pic_box_splash");
}

TEST_F(PicBoxTest, AOneFrameGifIsShownStillWithoutAThread) {
  load(kSplash);
  setPicture(kSplash, kSplashBox, stripAnimation(320, 10, 1, 0));
  pw::Rect r = screenRectOf(kSplash, kSplashBox);
  expectScreen({r.left + 100, r.top + 5}, stripColour(0), "the single frame");
  EXPECT_FALSE(picBoxPlaying(item(kSplash, kSplashBox)));
  EXPECT_EQ(GifPlayer::runningPlayers(), 0);
}

TEST_F(PicBoxTest, ReplacingThePictureStopsTheOldPlayerFirstAndAnimateSwitchesPlaying) {
  load(kSplash);
  pw::WindowHandle box = item(kSplash, kSplashBox);
  setPicture(kSplash, kSplashBox, stripAnimation(320, 10, 12, 2));
  ASSERT_TRUE(waitShown(kSplash, kSplashBox, 3));
  // Another animation, in other colours: three frames of colours 12..14.
  std::vector<std::uint32_t> palette(256, 0);
  std::vector<GifFrameSpec> specs;
  for (int k = 12; k < 15; ++k) {
    palette[static_cast<std::size_t>(k)] = stripColour(k);
    GifFrameSpec f;
    f.width = 320;
    f.height = 10;
    f.indices.assign(3200, static_cast<std::uint8_t>(k));
    f.delay = 2;
    specs.push_back(f);
  }
  setPicture(kSplash, kSplashBox, gif(320, 10, palette, specs));
  // The old player has ended before the write returned; the new one waits for a paint.
  EXPECT_EQ(GifPlayer::runningPlayers(), 0);
  std::size_t before = shown(kSplash, kSplashBox).size();
  ASSERT_TRUE(waitShown(kSplash, kSplashBox, before + 6));
  auto frames = shown(kSplash, kSplashBox);
  for (std::size_t i = before; i < frames.size(); ++i) {
    std::uint32_t rgb = rgbOf(frames[i].centre);
    EXPECT_TRUE(rgb == stripColour(12) || rgb == stripColour(13) || rgb == stripColour(14))
        << "a frame of the old picture was shown after it was replaced";
  }
  // Animate off: the first frame still, no thread; on again: it plays.
  writeWord(kSplash, kSplashBox, kOwn + picbox::kAnimate, 0);
  EXPECT_FALSE(picBoxPlaying(box));
  EXPECT_EQ(GifPlayer::runningPlayers(), 0);
  pw::Rect r = screenRectOf(kSplash, kSplashBox);
  expectScreen({r.left + 10, r.top + 5}, stripColour(12), "Animate 0 shows the first frame");
  writeWord(kSplash, kSplashBox, kOwn + picbox::kAnimate, 1);
  EXPECT_TRUE(qelto::testing::pumpUntil([&] { return picBoxPlaying(box); }));
}

TEST_F(PicBoxTest, FormsWithAPlayingBoxAreMadeAndDestroyedTwoHundredTimes) {
  auto strip = stripAnimation(320, 10, 12, 1);
  std::mt19937 random(13);
  for (int cycle = 0; cycle < 200; ++cycle) {
    forms::LoadFormRequest r{kSplash, 0, 0};
    ASSERT_EQ(runtimeNotify(forms::notifycode::kLoadForm, reinterpret_cast<std::intptr_t>(&r), 0), 0);
    setPicture(kSplash, kSplashBox, strip);
    // Destroy at a random moment: before the first paint, between frames, or
    // while frames posted by the player are still waiting in the queue.
    int wait = static_cast<int>(random() % 40);
    qelto::testing::pumpUntil([&] { return !shown(kSplash, kSplashBox).empty() && wait-- <= 0; }, 200);
    forms::Engine::instance().destroyForm(kSplash);
    ASSERT_EQ(GifPlayer::runningPlayers(), 0) << "cycle " << cycle << ": a player outlived its box";
  }
  qelto::testing::pumpFor(50);
}

}  // namespace
}  // namespace qelto::controls::testing
