// Rows of device-independent pixels, as bitmap files, icons and packed bitmaps store them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qelto::platform {

// Palette entries as stored (blue, green, red, unused bytes) read as 0x00RRGGBB words.
inline std::vector<std::uint32_t> readDibPalette(const std::uint8_t* entries, std::size_t count) {
  std::vector<std::uint32_t> palette(count);
  for (std::size_t i = 0; i < count; ++i, entries += 4)
    palette[i] = static_cast<std::uint32_t>(entries[0]) | static_cast<std::uint32_t>(entries[1]) << 8 |
                 static_cast<std::uint32_t>(entries[2]) << 16;
  return palette;
}

// Unpacks the first `width` pixels of one row: 1, 4 or 8 bits per pixel index the palette (most
// significant bits first), 24 bits are blue, green, red bytes and 32 bits blue, green, red, alpha.
// Each pixel goes to put(x, 0xAARRGGBB): palette and 24-bit pixels are opaque, 32-bit pixels keep
// their fourth byte, indexes past the palette give opaque black. Other bit counts give nothing.
template <typename Put>
void unpackDibRow(const std::uint8_t* row, int bitCount, std::span<const std::uint32_t> palette, std::size_t width,
                  Put&& put) {
  constexpr std::uint32_t kOpaque = 0xFF000000u;
  auto colourAt = [&](unsigned index) -> std::uint32_t {
    return kOpaque | (index < palette.size() ? palette[index] & 0x00FFFFFFu : 0u);
  };
  switch (bitCount) {
    case 32:
      for (std::size_t x = 0; x < width; ++x, row += 4)
        put(x, static_cast<std::uint32_t>(row[0]) | static_cast<std::uint32_t>(row[1]) << 8 |
                   static_cast<std::uint32_t>(row[2]) << 16 | static_cast<std::uint32_t>(row[3]) << 24);
      break;
    case 24:
      for (std::size_t x = 0; x < width; ++x, row += 3)
        put(x, kOpaque | static_cast<std::uint32_t>(row[0]) | static_cast<std::uint32_t>(row[1]) << 8 |
                   static_cast<std::uint32_t>(row[2]) << 16);
      break;
    case 8:
      for (std::size_t x = 0; x < width; ++x) put(x, colourAt(row[x]));
      break;
    case 4:
      for (std::size_t x = 0; x < width; ++x) put(x, colourAt(x & 1 ? row[x >> 1] & 0x0Fu : row[x >> 1] >> 4u));
      break;
    case 1:
      for (std::size_t x = 0; x < width; ++x) put(x, colourAt(row[x >> 3] >> (7 - (x & 7)) & 1u));
      break;
    default:
      break;
  }
}

}  // namespace qelto::platform
