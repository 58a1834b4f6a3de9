// PicBox: one picture on a background colour, at its own size, stretched or
// fitted, with a border style; an animated GIF is played by a GifPlayer on
// its own thread. Window class "_QZ_PicBox". No events of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/program.h"
#include "platform/colour.h"
#include "platform/message.h"

namespace qelto::controls {

inline constexpr const char* kPicBoxClass = "_QZ_PicBox";
// Posted by a player to its box when a frame is ready (first = the player's
// generation, second = the frame number).
inline constexpr std::uint32_t kPlayerFrameMessage = 0x8301;

ControlOperation picBoxInterface(std::int32_t operation);

// The frames a box has shown (the last few hundred), for tests: the frame
// number, the layer's clock and the canvas colour at its centre.
struct ShownFrame {
  std::uint64_t frame;
  std::uint32_t timeMs;
  platform::Colour centre;  // 0x00BBGGRR
};
std::vector<ShownFrame> picBoxShownFrames(platform::WindowHandle window);
// Whether the box's player thread is running.
bool picBoxPlaying(platform::WindowHandle window);

}  // namespace qelto::controls
