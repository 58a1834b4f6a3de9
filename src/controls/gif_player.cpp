/*
 * Plays an animated GIF by composing its frames in turn onto a canvas of the GIF's logical screen
 * size. open decodes the first frame for the still copy and probes a second to tell a single
 * frame. It then rewinds the reader, so that playing starts from the first frame. The worker
 * started by start loops in run, where composeNextFrame applies the previous frame's disposal and
 * draws the next frame under the drawing mutex. frameReady_ then gets the frame's number, and the
 * loop waits out the delay or a stop request.
 */
#include "controls/gif_player.h"

#include <atomic>

#include "pictures/rendering.h"
#include "platform/device_context.h"

namespace qelto::controls {

namespace pw = qelto::platform;

namespace {

constexpr int kDefaultDelayMs = 50;
// Counts the worker loops running in run across every player.
std::atomic<int> g_running{0};

void fill(pw::Bitmap& target, const pw::Rect& r, pw::Colour colour) {
  pw::DeviceContext dc;
  dc.selectBitmap(target);
  pw::fillRect(dc, r, pw::Brush::solid(colour));
}

// Draws a frame onto the canvas at (x, y); pixels of the transparent colour
// leave the canvas as it was.
void drawFrame(pw::Bitmap& canvas, const pw::Bitmap& frame, int x, int y, const pictures::GifFrame& info) {
  // With a transparent colour, pixels matching its low 24 bits are skipped, alpha ignored, and so
  // are pixels that would land outside the canvas.
  if (!info.transparent) {
    pw::DeviceContext dc;
    dc.selectBitmap(canvas);
    pw::bitBlt(dc, x, y, frame.width(), frame.height(), frame, 0, 0, pw::kSrcCopy);
    return;
  }
  const std::uint32_t key = pw::pixelFromColour(info.transparentColour) & 0xFFFFFF;
  const std::uint32_t* src = frame.beginAccess();
  std::uint32_t* dst = canvas.beginAccess();
  const int sw = frame.strideWords(), dw = canvas.strideWords();
  for (int row = 0; row < frame.height(); ++row) {
    int cy = y + row;
    if (cy < 0 || cy >= canvas.height()) continue;
    for (int col = 0; col < frame.width(); ++col) {
      int cx = x + col;
      if (cx < 0 || cx >= canvas.width()) continue;
      std::uint32_t p = src[row * sw + col];
      if ((p & 0xFFFFFF) != key) dst[cy * dw + cx] = p;
    }
  }
  canvas.endAccess();
}

pw::Bitmap copyOf(const pw::Bitmap& from, const pw::Rect& r) {
  pw::Bitmap out = pw::Bitmap::create(r.width(), r.height());
  if (!out) return out;
  pw::DeviceContext dc;
  dc.selectBitmap(out);
  pw::bitBlt(dc, 0, 0, r.width(), r.height(), from, r.left, r.top, pw::kSrcCopy);
  return out;
}

}  // namespace

std::unique_ptr<GifPlayer> GifPlayer::open(std::span<const std::uint8_t> bytes, pw::Colour background) {
  auto reader = pictures::GifFrameReader::Open(bytes.data(), bytes.size(), pictures::GifMode::Play);
  if (!reader || reader->screenWidth() <= 0 || reader->screenHeight() <= 0) return nullptr;
  std::unique_ptr<GifPlayer> player(new GifPlayer);
  player->reader_ = std::move(reader);
  player->background_ = background;
  player->canvas_ = pw::Bitmap::create(player->reader_->screenWidth(), player->reader_->screenHeight());
  if (!player->canvas_) return nullptr;
  fill(player->canvas_, {0, 0, player->canvas_.width(), player->canvas_.height()}, background);
  // The first frame: a GIF whose stream it uses up is shown still.
  pictures::GifFrame first;
  pw::Bitmap bitmap;
  if (!pictures::NextGifFrameBitmap(*player->reader_, first, bitmap)) return nullptr;
  drawFrame(player->canvas_, bitmap, first.left, first.top, first);
  // Cloned before the second read, so the still copy holds only the first frame on the background.
  player->still_ = player->canvas_.clone();
  pictures::GifFrame second;
  // A second read that fails, or that comes back round to the first frame, marks a single-frame
  // GIF.
  player->singleFrame_ = !pictures::NextGifFrameBitmap(*player->reader_, second, bitmap) || second.restarted;
  // Playing starts again from the first frame on a clean canvas.
  player->reader_->Rewind();
  fill(player->canvas_, {0, 0, player->canvas_.width(), player->canvas_.height()}, background);
  return player;
}

GifPlayer::~GifPlayer() { stop(); }

void GifPlayer::start(std::function<void(std::uint64_t)> frameReady) {
  // A player already running or of a single frame starts nothing, and frameReady is then not
  // stored.
  if (thread_.joinable() || singleFrame_) return;
  {
    std::lock_guard<std::mutex> guard(stateLock_);
    stopRequested_ = false;
    frameReady_ = std::move(frameReady);
  }
  thread_ = std::thread([this] { run(); });
}

void GifPlayer::stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> guard(stateLock_);
    stopRequested_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void GifPlayer::show(const std::function<void(const pw::Bitmap&, std::uint64_t)>& draw) {
  std::lock_guard<std::mutex> flag(drawing_);
  draw(canvas_, frameNumber_);
}

GifPlayer::Composed GifPlayer::composeNextFrame() {
  std::lock_guard<std::mutex> flag(drawing_);
  // What the previous frame's disposal asks for.
  if (disposal_ == pictures::kGifRestoreBackground) fill(canvas_, disposalArea_, background_);
  if (disposal_ == pictures::kGifRestorePrevious && saved_) {
    pw::DeviceContext dc;
    dc.selectBitmap(canvas_);
    pw::bitBlt(dc, disposalArea_.left, disposalArea_.top, saved_.width(), saved_.height(), saved_, 0, 0, pw::kSrcCopy);
  }
  // The disposal is consumed here, so a failed read below leaves nothing to apply on the next
  // call.
  disposal_ = 0;
  saved_ = pw::Bitmap();
  pictures::GifFrame frame;
  pw::Bitmap bitmap;
  // Frame number 0 is not reported by run, which waits 50 ms and tries again.
  if (!pictures::NextGifFrameBitmap(*reader_, frame, bitmap)) return {kDefaultDelayMs, 0};
  pw::Rect area = pw::Rect::fromSize(frame.left, frame.top, bitmap.width(), bitmap.height())
                      .intersect({0, 0, canvas_.width(), canvas_.height()});
  disposal_ = frame.disposal;
  disposalArea_ = area;
  // Saved before drawing, since restore-previous puts back what lay under this frame.
  if (disposal_ == pictures::kGifRestorePrevious && !area.isEmpty()) saved_ = copyOf(canvas_, area);
  drawFrame(canvas_, bitmap, frame.left, frame.top, frame);
  ++frameNumber_;
  // GIF delays count hundredths of a second: a delay of 7 waits 70 ms, a delay of 0 the default 50
  // ms.
  return {frame.delay > 0 ? frame.delay * 10 : kDefaultDelayMs, frameNumber_};
}

void GifPlayer::run() {
  using Clock = std::chrono::steady_clock;
  ++g_running;
  std::unique_lock<std::mutex> state(stateLock_);
  while (!stopRequested_) {
    // The wait counts from here, so a 70 ms delay with 20 ms of composing and reporting waits
    // about 50 ms more.
    Clock::time_point began = Clock::now();
    // Unlocked while composing and reporting, so stop can set its request meanwhile.
    state.unlock();
    Composed composed = composeNextFrame();
    if (composed.frame && frameReady_) frameReady_(composed.frame);
    state.lock();
    wake_.wait_until(state, began + std::chrono::milliseconds(composed.delayMs), [this] { return stopRequested_; });
  }
  --g_running;
}

int GifPlayer::runningPlayers() { return g_running; }

}  // namespace qelto::controls
