/*
 * Converts the pixel block of a PictureData into a top-down red-green-blue-alpha image.
 * PicturePixels dispatches on the record's kind. Packed 8-bit blocks go through PackedPixels, and
 * icons copy their pixel vector and turn the mask into alpha. JPEG, BMP, 1-bit PCX and PNG blocks
 * are each reordered here after their size is checked against pixelBytes.
 */
#include "pictures/pixels.h"

#include <cstring>
#include <utility>

#include "pictures/readers.h"

namespace qelto::pictures {

// A positive stored height, meaning bottom-up rows, negates to below zero and is refused. Example:
// 10 x 3 has stride 12 and needs 1064 + 36 = 1100 bytes. Any GIF work area after the rows is
// ignored.
bool PackedPixels(const std::uint8_t* block, std::size_t bytes, RgbaImage& out) {
  if (block == nullptr || bytes < kPackedHeaderBytes) return false;
  const auto width = static_cast<std::int32_t>(Dword(block + 4));
  const auto height = -static_cast<std::int32_t>(Dword(block + 8));
  if (width < 0 || height < 0) return false;
  const std::size_t stride = Stride(width, 8);
  if (kPackedHeaderBytes + stride * static_cast<std::size_t>(height) > bytes) return false;
  out.width = width;
  out.height = height;
  out.rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
  const std::uint8_t* palette = block + 40;
  std::uint8_t* px = out.rgba.data();
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint8_t* row = block + kPackedHeaderBytes + static_cast<std::size_t>(y) * stride;
    for (std::int32_t x = 0; x < width; ++x, px += 4) {
      // Palette entries are blue, green, red, 0, so bytes 2, 1, 0 give red, green, blue. Alpha is
      // always 255.
      const std::uint8_t* e = palette + row[x] * 4;
      px[0] = e[2];
      px[1] = e[1];
      px[2] = e[0];
      px[3] = 255;
    }
  }
  return true;
}

bool PicturePixels(const PictureData& p, RgbaImage& out) {
  const auto w = static_cast<std::size_t>(p.width), h = static_cast<std::size_t>(p.height);
  if (p.width < 0 || p.height < 0) return false;
  switch (p.kind) {
    case KindGif:
    case KindPcx8:
      return PackedPixels(p.pixels, static_cast<std::size_t>(p.pixelBytes), out);
    case KindIcon:
    case KindCursor: {
      if (p.icon == nullptr) return false;
      const IconImage& icon = *p.icon;
      out.width = icon.width;
      out.height = icon.height;
      out.rgba = icon.pixels;
      const std::size_t maskStride = Stride(icon.width, 1);
      // Swapping bytes 0 and 2 turns blue-green-red-alpha into red-green-blue-alpha. Pixel x's
      // mask bit is in byte x / 8 at bit 7 - x % 8: x = 10 is byte 1, bit 5, and a set bit means
      // transparent.
      for (std::size_t i = 0; i + 3 < out.rgba.size(); i += 4) {
        std::swap(out.rgba[i], out.rgba[i + 2]);
        if (icon.hasAlpha) continue;
        const std::size_t x = i / 4 % static_cast<std::size_t>(icon.width), y = i / 4 / static_cast<std::size_t>(icon.width);
        const bool cut = !icon.mask.empty() && (icon.mask[y * maskStride + x / 8] >> (7 - x % 8) & 1);
        out.rgba[i + 3] = cut ? 0 : 255;
      }
      return true;
    }
    default:
      break;
  }
  out.width = p.width;
  out.height = p.height;
  // Prefilled with 255, so the opaque kinds write only their colour bytes.
  out.rgba.assign(w * h * 4, 255);
  std::uint8_t* px = out.rgba.data();
  switch (p.kind) {
    case KindJpeg:
    case KindBmp:
      if (static_cast<std::size_t>(p.pixelBytes) < w * h * 3) return false;
      for (std::size_t y = 0; y < h; ++y) {
        // These rows are stored bottom-up, so output row y takes input row h - 1 - y.
        const std::uint8_t* in = p.pixels + (h - 1 - y) * w * 3;
        for (std::size_t x = 0; x < w; ++x, in += 3, px += 4) {
          px[0] = in[2];
          px[1] = in[1];
          px[2] = in[0];
        }
      }
      return true;
    case KindPcx1: {
      // Same even-padded row width that DecodePcx allocates. Example: width 9 gives (16 / 8 + 1) &
      // ~1 = 2 bytes.
      const std::size_t rowBytes = ((w + 7) / 8 + 1) & ~std::size_t{1};
      if (static_cast<std::size_t>(p.pixelBytes) < rowBytes * h) return false;
      for (std::size_t y = 0; y < h; ++y) {
        const std::uint8_t* row = p.pixels + y * rowBytes;
        for (std::size_t x = 0; x < w; ++x, px += 4) {
          std::uint8_t v = (row[x / 8] >> (7 - x % 8) & 1) ? 255 : 0;
          px[0] = px[1] = px[2] = v;
        }
      }
      return true;
    }
    case KindPng:
      if (static_cast<std::size_t>(p.pixelBytes) < w * h * 4) return false;
      std::memcpy(px, p.pixels, w * h * 4);
      for (std::size_t i = 0; i < w * h * 4; i += 4) std::swap(px[i], px[i + 2]);
      return true;
    default:
      return false;
  }
}

}  // namespace qelto::pictures
