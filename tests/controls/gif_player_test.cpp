// The GIF player without a window: frames composed in order on its canvas,
// delays (0 meaning 50 ms), transparency and disposal, single-frame GIFs,
// and stopping during a long delay.
#include "controls/gif_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include "platform/colour.h"
#include "test_pictures.h"

namespace qelto::controls {
namespace {

using namespace std::chrono_literals;
using testing::GifFrameSpec;
using Clock = std::chrono::steady_clock;

// Every player in these tests is opened with this background colour.
constexpr platform::Colour kBackground = platform::rgb(0x10, 0x20, 0x30);

// The colour is packed as 0xRRGGBB so it can be compared with the colours the test pictures are
// built from.
std::uint32_t rgbAt(const platform::Bitmap& b, int x, int y) {
  platform::Colour c = b.pixel(x, y);
  return static_cast<std::uint32_t>(platform::redOf(c)) << 16 | static_cast<std::uint32_t>(platform::greenOf(c)) << 8 |
         static_cast<std::uint32_t>(platform::blueOf(c));
}

// What a test sees of each frame: its number, when, and the canvas colours at two points.
struct Seen {
  // The frame number show() passed to the callback.
  std::uint64_t frame;
  Clock::time_point at;
  // The canvas colour at its centre and at (0, 0).
  std::uint32_t centre, corner;
};

// Collects a Seen entry for each frame from the player's worker thread, under a mutex. The player
// must outlive the recording.
class Recorder {
 public:
  explicit Recorder(GifPlayer& p) : player_(p) {}
  void start() {
    // The start callback's own number n is ignored, and the number that show() passes with the
    // canvas is recorded.
    player_.start([this](std::uint64_t n) {
      // Called on the worker: take what the canvas shows, as the GUI side would.
      player_.show([&](const platform::Bitmap& canvas, std::uint64_t frame) {
        std::lock_guard<std::mutex> g(lock_);
        seen_.push_back(
            {frame, Clock::now(), rgbAt(canvas, canvas.width() / 2, canvas.height() / 2), rgbAt(canvas, 0, 0)});
        (void)n;
      });
    });
  }
  // Polls every 2 ms until at least n frames are seen, or answers false at the deadline.
  bool waitFrames(std::size_t n, std::chrono::milliseconds deadline = 5000ms) {
    auto end = Clock::now() + deadline;
    while (Clock::now() < end) {
      {
        std::lock_guard<std::mutex> g(lock_);
        if (seen_.size() >= n) return true;
      }
      std::this_thread::sleep_for(2ms);
    }
    return false;
  }
  // Returns a copy taken under the lock, so the caller can read it while the worker keeps
  // appending.
  std::vector<Seen> seen() {
    std::lock_guard<std::mutex> g(lock_);
    return seen_;
  }

 private:
  GifPlayer& player_;
  std::mutex lock_;
  std::vector<Seen> seen_;
};

// The median of the gaps between successive sightings. For example, 26 sightings give 25 gaps, and
// the value at index 12 is taken. Fewer than two sightings give 0.
double medianMs(const std::vector<Seen>& s) {
  std::vector<double> gaps;
  for (std::size_t i = 1; i < s.size(); ++i)
    gaps.push_back(std::chrono::duration<double, std::milli>(s[i].at - s[i - 1].at).count());
  std::sort(gaps.begin(), gaps.end());
  return gaps.empty() ? 0 : gaps[gaps.size() / 2];
}

TEST(GifPlayer, FramesComeInOrderForEverAtTheirDelaysWithZeroMeaningFiftyMilliseconds) {
  struct Case {
    bool gif87;
    int delay;  // hundredths
    double expectMs;
  };
  // Delays are in hundredths of a second. A delay of 0 is expected to run at 50 ms in both the 87a
  // and the 89a form, and a delay of 8 at 80 ms.
  for (Case c : {Case{true, 0, 50}, Case{false, 0, 50}, Case{false, 8, 80}}) {
    auto bytes = testing::stripAnimation(320, 10, 12, c.delay, c.gif87);
    auto player = GifPlayer::open(bytes, kBackground);
    ASSERT_TRUE(player);
    EXPECT_FALSE(player->singleFrame());
    EXPECT_EQ(player->size(), (platform::Size{320, 10}));
    Recorder r(*player);
    r.start();
    // 26 frames cover more than two passes of the 12-frame strip, so the loop back to the first
    // frame is also checked.
    ASSERT_TRUE(r.waitFrames(26)) << "the player stalled";
    player->stop();
    auto seen = r.seen();
    for (std::size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].frame, i + 1);
      // Sighting i must show strip colour i % 12. For example, i = 12 shows colour 0 again.
      EXPECT_EQ(seen[i].centre, testing::stripColour(static_cast<int>(i % 12))) << "frame " << i + 1;
    }
    double median = medianMs(seen);
    RecordProperty("median_ms_delay_" + std::to_string(c.delay) + (c.gif87 ? "_87a" : "_89a"), std::to_string(median));
    // For a delay of 8, the median must lie between 64 ms and 160 ms.
    EXPECT_GT(median, c.expectMs * 0.8) << "frames come faster than their delay";
    EXPECT_LT(median, c.expectMs * 2.0) << "measured " << median << " ms per frame";
  }
}

TEST(GifPlayer, TransparentPixelsKeepTheCanvasAndDisposalRestoresIt) {
  std::vector<std::uint32_t> palette(256, 0);
  palette[1] = 0xFF0000;
  palette[2] = 0x00FF00;
  palette[3] = 0x0000FF;
  auto block = [](int w, int h, std::uint8_t inside, std::uint8_t outside) {
    GifFrameSpec f;
    f.width = w;
    f.height = h;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) f.indices.push_back(x >= 2 && x < 4 && y >= 2 && y < 4 ? inside : outside);
    return f;
  };
  // 1: all red. 2: green square, the rest transparent (index 3), restore previous.
  // 3: a blue 2 × 2 frame at (6, 6) on whatever frame 2 left behind, restore to background.
  GifFrameSpec f1 = block(8, 8, 1, 1), f2 = block(8, 8, 2, 3), f3;
  // Index 3 is transparent only in frame 2. In frame 3 the same index draws blue.
  f2.transparentIndex = 3;
  f2.disposal = 3;
  f3.left = 6;
  f3.top = 6;
  f3.width = 2;
  f3.height = 2;
  f3.indices.assign(4, 3);
  f3.disposal = 2;
  auto bytes = testing::gif(8, 8, palette, {f1, f2, f3});
  auto player = GifPlayer::open(bytes, kBackground);
  ASSERT_TRUE(player);
  std::vector<std::vector<std::uint32_t>> canvases;
  std::mutex lock;
  player->start([&](std::uint64_t) {
    player->show([&](const platform::Bitmap& c, std::uint64_t) {
      std::lock_guard<std::mutex> g(lock);
      // The corner, a pixel inside the square, and the pixel where frame 3 lies.
      canvases.push_back({rgbAt(c, 0, 0), rgbAt(c, 2, 2), rgbAt(c, 6, 6)});
    });
  });
  auto end = Clock::now() + 5s;
  while (Clock::now() < end) {
    std::lock_guard<std::mutex> g(lock);
    // Four canvases cover frames 1, 2 and 3, then frame 1 again.
    if (canvases.size() >= 4) break;
  }
  player->stop();
  ASSERT_GE(canvases.size(), 4u);
  EXPECT_EQ(canvases[0], (std::vector<std::uint32_t>{0xFF0000, 0xFF0000, 0xFF0000}));
  EXPECT_EQ(canvases[1], (std::vector<std::uint32_t>{0xFF0000, 0x00FF00, 0xFF0000})) << "transparent pixels keep red";
  // Frame 2 is restored to what lay under it (all red) before frame 3 is drawn.
  EXPECT_EQ(canvases[2], (std::vector<std::uint32_t>{0xFF0000, 0xFF0000, 0x0000FF}));
  // Frame 3's area goes back to the background before frame 1 comes again.
  EXPECT_EQ(canvases[3], (std::vector<std::uint32_t>{0xFF0000, 0xFF0000, 0xFF0000}));
}

TEST(GifPlayer, AOneFrameGifIsStillAndStartsNoThread) {
  auto bytes = testing::stripAnimation(16, 4, 1, 0);
  auto player = GifPlayer::open(bytes, kBackground);
  ASSERT_TRUE(player);
  EXPECT_TRUE(player->singleFrame());
  EXPECT_EQ(rgbAt(player->firstFrame(), 8, 2), testing::stripColour(0));
  // With a single frame there is nothing to animate, so start must not leave a player running.
  player->start([](std::uint64_t) {});
  EXPECT_FALSE(player->playing());
  EXPECT_EQ(GifPlayer::runningPlayers(), 0);
}

TEST(GifPlayer, BadDataIsNotPlayed) {
  auto good = testing::stripAnimation(16, 4, 3, 0);
  // The bad inputs are an empty buffer, a header of 13 bytes alone, a header with version 88a, and
  // a valid GIF cut off after 100 bytes.
  std::vector<std::vector<std::uint8_t>> bad = {
      {},
      {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0},  // 13 bytes
      {'G', 'I', 'F', '8', '8', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B},
      std::vector<std::uint8_t>(good.begin(), good.begin() + 100),  // the global table cut short
  };
  for (const auto& b : bad) EXPECT_FALSE(GifPlayer::open(b, kBackground)) << b.size() << " bytes";
}

TEST(GifPlayer, AStopEndsPromptlyDuringALongDelayAndRightAfterTheCanvasWasShown) {
  auto bytes = testing::stripAnimation(64, 8, 4, 500);  // 5 s per frame
  // Twenty rounds alternate between stopping directly and stopping just after a show().
  for (int round = 0; round < 20; ++round) {
    auto player = GifPlayer::open(bytes, kBackground);
    ASSERT_TRUE(player);
    std::atomic<int> frames{0};
    player->start([&](std::uint64_t) { ++frames; });
    while (frames == 0) std::this_thread::yield();
    auto began = Clock::now();
    if (round % 2) player->show([](const platform::Bitmap&, std::uint64_t) {});
    player->stop();
    // The 2 s bound is well below the frame delay, so a stop that waited for the delay fails.
    EXPECT_LT(Clock::now() - began, 2s) << "the stop waited for the frame delay";
    EXPECT_FALSE(player->playing());
  }
  // Once every round's player is stopped, none should still be counted as running.
  EXPECT_EQ(GifPlayer::runningPlayers(), 0);
}

}  // namespace
}  // namespace qelto::controls
