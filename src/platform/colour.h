// Colour values as the runtime stores them: 0x00BBGGRR.
#pragma once

#include <cstdint>

namespace qelto::platform {

using Colour = std::uint32_t;

// A property colour of this value stands for the system's button-face colour.
inline constexpr Colour kDefaultColour = 0xFF000000u;

constexpr Colour rgb(int r, int g, int b) {
  return static_cast<Colour>((r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16);
}
constexpr int redOf(Colour c) { return static_cast<int>(c & 0xFF); }
constexpr int greenOf(Colour c) { return static_cast<int>(c >> 8 & 0xFF); }
constexpr int blueOf(Colour c) { return static_cast<int>(c >> 16 & 0xFF); }

// Surface pixels are 0xAARRGGBB words (blue, green, red, alpha in memory on
// little-endian machines, the order of 32-bit device-independent bitmaps).
constexpr std::uint32_t pixelFromColour(Colour c) {
  return 0xFF000000u | static_cast<std::uint32_t>(redOf(c)) << 16 | static_cast<std::uint32_t>(greenOf(c)) << 8 |
         static_cast<std::uint32_t>(blueOf(c));
}
constexpr Colour colourFromPixel(std::uint32_t p) { return rgb(p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF); }

enum class SystemColour {
  ButtonFace,
  ButtonText,
  Window,
  WindowText,
  Highlight,
  HighlightText,
  GrayText,
};

// The fixed system palette of this platform (a light desktop theme).
Colour systemColour(SystemColour which);

// kDefaultColour becomes the button-face colour; any other value keeps its
// low 24 bits.
Colour resolveColour(Colour c);

}  // namespace qelto::platform
