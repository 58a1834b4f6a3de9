/*
 * Builds BMP and GIF files byte by byte in memory, so tests can feed them to the picture code.
 * bmp24 and solidBmp write a 54-byte header followed by padded bottom-up BGR rows. gif writes a
 * header, a 256-entry global palette, one optional control extension and one image per frame, then
 * a trailer. Each frame's pixels go through lzwLiterals and are cut into 255-byte sub-blocks.
 * stripAnimation builds the palette and the full-strip frames from stripColour and hands them to
 * gif.
 */
#include "test_pictures.h"

#include <algorithm>
#include <string_view>

namespace qelto::controls::testing {

namespace {

// Writes the low byte first (little-endian), as both BMP and GIF require; u32 does the same for
// four bytes.
void u16(PictureBytes& out, int v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void u32(PictureBytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// LZW data for 8-bit indices written without compression: a clear code
// before every run of literals short enough that the code width stays 9 bits.
PictureBytes lzwLiterals(const std::vector<std::uint8_t>& indices) {
  constexpr int kClear = 256, kEnd = 257, kRun = 250;
  PictureBytes data;
  std::uint32_t bits = 0;
  int count = 0;
  // Packs 9-bit codes starting at the least significant bit; whole bytes leave as soon as 8 bits
  // are pending.
  auto put = [&](int code) {
    bits |= static_cast<std::uint32_t>(code) << count;
    count += 9;
    while (count >= 8) {
      data.push_back(static_cast<std::uint8_t>(bits & 0xFF));
      bits >>= 8;
      count -= 8;
    }
  };
  for (std::size_t i = 0; i < indices.size(); ++i) {
    // After a clear, 250 literals add at most 249 entries, so the next free code reaches 258 + 249
    // = 507, which stays below 512.
    if (i % kRun == 0) put(kClear);
    put(indices[i]);
  }
  put(kEnd);
  // Flushes the partial last byte, e.g. 3 codes are 27 bits: 3 full bytes plus one byte holding 3
  // bits.
  if (count > 0) data.push_back(static_cast<std::uint8_t>(bits & 0xFF));
  return data;
}

}  // namespace

PictureBytes bmp24(int width, int height, const std::function<std::uint32_t(int, int)>& colour) {
  // Rounds each row up to a multiple of 4 bytes, e.g. width 5 gives 15 bytes, padded to 16.
  int stride = (width * 3 + 3) / 4 * 4;
  PictureBytes out{'B', 'M'};
  // The size is the 14-byte file header plus the 40-byte info header plus the pixel rows.
  u32(out, static_cast<std::uint32_t>(54 + stride * height));
  u32(out, 0);
  u32(out, 54);
  u32(out, 40);
  u32(out, static_cast<std::uint32_t>(width));
  u32(out, static_cast<std::uint32_t>(height));
  u16(out, 1);
  u16(out, 24);
  // Compression 0 (uncompressed), image size, both resolutions and both colour counts, all zero.
  for (int i = 0; i < 6; ++i) u32(out, 0);
  // A positive height means rows are stored bottom-up, so the last row is written first.
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      std::uint32_t c = colour(x, y);
      out.push_back(static_cast<std::uint8_t>(c & 0xFF));
      out.push_back(static_cast<std::uint8_t>((c >> 8) & 0xFF));
      out.push_back(static_cast<std::uint8_t>((c >> 16) & 0xFF));
    }
    for (int p = width * 3; p < stride; ++p) out.push_back(0);
  }
  return out;
}

PictureBytes solidBmp(int width, int height, std::uint32_t rgb) {
  return bmp24(width, height, [rgb](int, int) { return rgb; });
}

PictureBytes gif(int width, int height, const std::vector<std::uint32_t>& palette,
                 const std::vector<GifFrameSpec>& frames, bool gif87) {
  PictureBytes out;
  for (char c : std::string_view(gif87 ? "GIF87a" : "GIF89a")) out.push_back(static_cast<std::uint8_t>(c));
  u16(out, width);
  u16(out, height);
  // Sets the global table flag, colour resolution 7 and size field 7, which gives 2^(7+1) = 256
  // entries.
  out.push_back(0xF7);  // global table of 256 entries
  out.push_back(0);
  out.push_back(0);
  for (int i = 0; i < 256; ++i) {
    std::uint32_t c = i < static_cast<int>(palette.size()) ? palette[static_cast<std::size_t>(i)] : 0;
    out.push_back(static_cast<std::uint8_t>(c >> 16));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
    out.push_back(static_cast<std::uint8_t>(c));
  }
  for (const GifFrameSpec& f : frames) {
    if (!gif87) {
      out.insert(out.end(), {0x21, 0xF9, 0x04});
      // Puts the disposal method in bits 2 to 4 and the transparency flag in bit 0.
      out.push_back(static_cast<std::uint8_t>((f.disposal & 7) << 2 | (f.transparentIndex >= 0 ? 1 : 0)));
      u16(out, f.delay);
      out.push_back(static_cast<std::uint8_t>(f.transparentIndex >= 0 ? f.transparentIndex : 0));
      out.push_back(0);
    }
    out.push_back(0x2C);
    u16(out, f.left);
    u16(out, f.top);
    u16(out, f.width);
    u16(out, f.height);
    out.push_back(0);
    // No local palette and no interlace, then an LZW minimum code size of 8, which matches
    // lzwLiterals' clear code of 256.
    out.push_back(8);
    PictureBytes data = lzwLiterals(f.indices);
    // Each sub-block holds at most 255 bytes after its length byte, e.g. 600 bytes become blocks
    // of 255, 255 and 90.
    for (std::size_t i = 0; i < data.size(); i += 255) {
      std::size_t n = std::min<std::size_t>(255, data.size() - i);
      out.push_back(static_cast<std::uint8_t>(n));
      out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                 data.begin() + static_cast<std::ptrdiff_t>(i + n));
    }
    out.push_back(0);
  }
  out.push_back(0x3B);
  return out;
}

std::uint32_t stripColour(int k) {
  // Distinct, saturated colours that survive stretching unchanged in a flat strip.
  static const std::uint32_t kColours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
                                           0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080,
                                           0xFF8000, 0x80FF00, 0x0080FF, 0xFF0080};
  return kColours[k % 16];
}

PictureBytes stripAnimation(int width, int height, int count, int delay, bool gif87) {
  std::vector<std::uint32_t> palette(256, 0);
  std::vector<GifFrameSpec> frames;
  for (int k = 0; k < count; ++k) {
    // Index 0 stays black, so frame k uses index k + 1.
    palette[static_cast<std::size_t>(k + 1)] = stripColour(k);
    GifFrameSpec f;
    f.width = width;
    f.height = height;
    f.indices.assign(static_cast<std::size_t>(width * height), static_cast<std::uint8_t>(k + 1));
    f.delay = delay;
    frames.push_back(std::move(f));
  }
  return gif(width, height, palette, frames, gif87);
}

}  // namespace qelto::controls::testing
