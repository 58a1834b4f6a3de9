// Decoded pictures as plain pixels, for the picture tool, tests and fuzzing.
#pragma once

#include <cstdint>
#include <vector>

#include "pictures/picture.h"

namespace qelto::pictures {

struct RgbaImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> rgba;  // red, green, blue, alpha; rows top-down
};

// The pixels a PictureData holds, as stored: a GIF's are its first frame's, at the frame's
// size; only PNG pictures and icons carry alpha (all others are opaque). False when the
// record is inconsistent.
bool PicturePixels(const PictureData& picture, RgbaImage& out);

// The packed 8-bit bitmap (header, palette, rows) of a GIF frame or 8-bit PCX as pixels.
bool PackedPixels(const std::uint8_t* block, std::size_t bytes, RgbaImage& out);

}  // namespace qelto::pictures
