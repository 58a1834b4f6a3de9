// Picture files made in code for the control tests: 24-bit BMP files and
// GIF files with any frames, delays, disposal and transparency.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace qelto::controls::testing {

using PictureBytes = std::vector<std::uint8_t>;

// A 24-bit uncompressed BMP; colour(x, y) gives 0xRRGGBB with y from the top.
PictureBytes bmp24(int width, int height, const std::function<std::uint32_t(int, int)>& colour);
// A BMP of one colour.
PictureBytes solidBmp(int width, int height, std::uint32_t rgb);

struct GifFrameSpec {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<std::uint8_t> indices;  // width * height palette indices, rows top-down
  int delay = 0;                      // hundredths of a second (GIF89a only)
  int disposal = 0;
  int transparentIndex = -1;  // -1: none
};

// A GIF with a 256-entry global palette (0xRRGGBB entries). GIF87a carries
// no graphic control extensions (every frame's delay is 0).
PictureBytes gif(int width, int height, const std::vector<std::uint32_t>& palette,
                 const std::vector<GifFrameSpec>& frames, bool gif87 = false);

// The animation the tests play: `count` frames of a width × height strip,
// frame k painting palette colour k + 1 over the whole strip, each with the
// given delay (hundredths of a second).
PictureBytes stripAnimation(int width, int height, int count, int delay, bool gif87 = false);
// The colour of frame k of stripAnimation (0xRRGGBB).
std::uint32_t stripColour(int k);

}  // namespace qelto::controls::testing
