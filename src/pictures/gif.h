// GIF frames: one reader serves the still picture (first image) and the
// animated picture box, which asks for one frame after another for ever.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace qelto::pictures {

enum class GifMode {
  Still,  // the frame's packed bitmap is handed over
  Play,   // frames are walked one after another, each past its terminator
};

// Disposal methods of a graphic control extension.
inline constexpr int kGifRestoreBackground = 2;
inline constexpr int kGifRestorePrevious = 3;

struct GifFrame {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t delay = 0;     // hundredths of a second
  std::int32_t disposal = 0;  // bits 2-4 of the graphic control extension
  bool transparent = false;
  std::uint32_t transparentColour = 0;  // 0x00BBGGRR, when transparent
  bool restarted = false;               // the walk passed the end of the stream to reach this frame
  // Packed 8-bit top-down bitmap (header, palette, rows) followed by the decoder's work
  // area; allocated with malloc, owned by the receiver.
  std::uint8_t* block = nullptr;
  std::size_t blockBytes = 0;
};

class GifFrameReader {
 public:
  // Opens a GIF87a/GIF89a; nullptr when the header or the global colour table is bad.
  static std::unique_ptr<GifFrameReader> Open(const std::uint8_t* bytes, std::size_t size, GifMode mode);

  GifMode mode() const { return mode_; }
  std::int32_t screenWidth() const { return screenWidth_; }
  std::int32_t screenHeight() const { return screenHeight_; }
  int backgroundIndex() const { return backgroundIndex_; }
  // Position in the frame stream (the bytes after the header and global table).
  std::size_t position() const { return pos_; }
  // Moves back to the first frame.
  void Rewind() { pos_ = 0; }

 private:
  friend bool NextGifFrame(GifFrameReader& reader, GifFrame& frame);
  bool DecodeImage(GifFrame& frame);
  bool SkipSubBlocks();

  GifMode mode_ = GifMode::Still;
  std::int32_t screenWidth_ = 0;
  std::int32_t screenHeight_ = 0;
  int backgroundIndex_ = 0;
  int globalEntries_ = 0;
  std::uint8_t globalTable_[256 * 3] = {};
  std::vector<std::uint8_t> stream_;
  std::size_t pos_ = 0;
  // The last graphic control extension.
  int disposal_ = 0;
  bool transparent_ = false;
  int delay_ = 0;
  int transparentIndex_ = 0;
  // The last frame's place.
  std::int32_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;
};

// Walks to the next image from the read position and decodes it. A trailer (or a zero
// byte) starts the stream again, so frames repeat for ever. False (frame untouched) when no
// frame resulted: a walk that reached the end without an image rewinds the reader;
// corrupt data leaves the position where the walk stopped.
bool NextGifFrame(GifFrameReader& reader, GifFrame& frame);

}  // namespace qelto::pictures
