// The animated picture box's player: one worker thread per playing GIF that
// composes frame after frame onto its own canvas and tells the GUI thread
// (which alone may touch the toolkit) that a frame is ready to be shown.
//
// The canvas is guarded by the drawing flag, a mutex: the player holds it
// while composing one frame, the GUI thread while showing the canvas, so a
// wait on either side lasts at most one frame's drawing. The player never
// waits for the GUI thread (it posts, it never sends), so stopping — a
// request and a join — cannot deadlock, whatever the GUI thread is doing.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>

#include "pictures/gif.h"
#include "platform/bitmap.h"
#include "platform/colour.h"

namespace qelto::controls {

class GifPlayer {
 public:
  // Reads a GIF for playing on a canvas of its logical size filled with the
  // background colour; none when the header checks fail or no frame decodes.
  static std::unique_ptr<GifPlayer> open(std::span<const std::uint8_t> bytes, platform::Colour background);
  ~GifPlayer();  // stops the player

  GifPlayer(const GifPlayer&) = delete;
  GifPlayer& operator=(const GifPlayer&) = delete;

  platform::Size size() const { return canvas_.size(); }
  // A GIF of one frame: shown still, never played.
  bool singleFrame() const { return singleFrame_; }
  // The first frame composed on the background (a still copy).
  const platform::Bitmap& firstFrame() const { return still_; }

  // Starts the worker; frameReady(n) is called on the worker after frame n
  // (counted from 1) is composed. It must not block.
  void start(std::function<void(std::uint64_t)> frameReady);
  bool playing() const { return thread_.joinable(); }
  // Requests the stop and waits for the worker to end: at most one frame's
  // drawing plus the wake-up.
  void stop();

  // Runs draw(canvas, frame number) while holding the drawing flag.
  void show(const std::function<void(const platform::Bitmap&, std::uint64_t)>& draw);

  // Worker threads running in the process (for tests).
  static int runningPlayers();

 private:
  GifPlayer() = default;
  void run();
  // Composes the next frame onto the canvas: its delay in milliseconds and
  // its number (0 when no frame could be read).
  struct Composed {
    int delayMs;
    std::uint64_t frame;
  };
  Composed composeNextFrame();

  std::unique_ptr<pictures::GifFrameReader> reader_;
  platform::Colour background_ = 0;
  platform::Bitmap canvas_;
  platform::Bitmap still_;
  bool singleFrame_ = false;

  // The previous frame's disposal and the area it asked to restore.
  int disposal_ = 0;
  platform::Rect disposalArea_;
  platform::Bitmap saved_;

  std::mutex drawing_;  // the drawing flag
  std::uint64_t frameNumber_ = 0;

  std::mutex stateLock_;
  std::condition_variable wake_;
  bool stopRequested_ = false;
  std::function<void(std::uint64_t)> frameReady_;
  std::thread thread_;
};

}  // namespace qelto::controls
