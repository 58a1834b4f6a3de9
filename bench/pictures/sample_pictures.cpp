/*
 * Builds repeatable test pictures for the benches: SceneRgb and PhotoRgb fill RGB arrays from
 * fixed-seed generators, so equal sizes give equal pixels on every call. SceneIndices reduces the
 * scene to 3-3-2 colour indices, and the Palette functions turn an index back into the matching
 * colour. The encoders pack these pixels as 24- and 8-bit BMP by hand, GIF through giflib writing
 * into a byte vector, 8-bit PCX by hand, JPEG through libjpeg and PNG through libpng's simplified
 * API. Each returns the whole file as one byte vector.
 */
#include "sample_pictures.h"

#include <gif_lib.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>

#include <jpeglib.h>

namespace qelto::pictures::bench {

namespace {

// Little-endian, as BMP and PCX headers store their numbers.
void Put16(Bytes& b, std::size_t at, unsigned v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The scene reduced to 3-3-2 bit colour indices.
std::vector<std::uint8_t> SceneIndices(int width, int height) {
  std::vector<std::uint8_t> rgb = SceneRgb(width, height), out(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<std::uint8_t>((rgb[i * 3] & 0xE0) | (rgb[i * 3 + 1] & 0xE0) >> 3 | rgb[i * 3 + 2] >> 6);
  return out;
}

// Each field is stretched back to 0..255: for index 0xF1 red is 255, green 0x10 * 255 / 0x1C = 145
// and blue 85.
std::uint8_t PaletteRed(int i) { return static_cast<std::uint8_t>((i & 0xE0) * 255 / 0xE0); }
std::uint8_t PaletteGreen(int i) { return static_cast<std::uint8_t>((i & 0x1C) * 255 / 0x1C); }
std::uint8_t PaletteBlue(int i) { return static_cast<std::uint8_t>((i & 3) * 255 / 3); }

// A 14-byte file header and a 40-byte info header (54 bytes), then for 8 bits 256 palette entries
// of blue, green, red and a zero byte; compression and the other fields stay zero, and the
// positive height means rows are stored bottom up.
Bytes BmpHeader(int width, int height, int bits, std::size_t rowsBytes) {
  const std::size_t paletteBytes = bits == 8 ? 1024 : 0;
  Bytes b(54 + paletteBytes, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, static_cast<std::uint32_t>(b.size() + rowsBytes));
  Put32(b, 10, static_cast<std::uint32_t>(b.size()));
  Put32(b, 14, 40);
  Put32(b, 18, static_cast<std::uint32_t>(width));
  Put32(b, 22, static_cast<std::uint32_t>(height));
  Put16(b, 26, 1);
  Put16(b, 28, static_cast<unsigned>(bits));
  for (std::size_t i = 0; i < paletteBytes / 4; ++i) {
    b[54 + i * 4] = PaletteBlue(static_cast<int>(i));
    b[55 + i * 4] = PaletteGreen(static_cast<int>(i));
    b[56 + i * 4] = PaletteRed(static_cast<int>(i));
  }
  return b;
}

// giflib's output callback: appends to the vector in UserData and reports every byte as written.
int WriteToBytes(GifFileType* gif, const GifByteType* data, int count) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + count);
  return count;
}

}  // namespace

// A linear congruential generator gives noise from its top 4 bits, -8..7; a red disc of radius
// height / 3 sits in the centre, gradients lie around it, and blue alternates in 32-pixel squares.
std::vector<std::uint8_t> SceneRgb(int width, int height) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  std::uint32_t noise = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      noise = noise * 1103515245u + 12345u;
      const int n = static_cast<int>(noise >> 28) - 8;
      const int dx = x - width / 2, dy = y - height / 2;
      const bool disc = dx * dx + dy * dy < (height / 3) * (height / 3);
      std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      auto clamp = [](int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
      p[0] = clamp((disc ? 220 : x * 255 / width) + n);
      p[1] = clamp((disc ? 40 : y * 255 / height) + n);
      p[2] = clamp(((x / 32 + y / 32) % 2 ? 180 : 60) + n);
    }
  }
  return rgb;
}

Bytes EncodeBmp24(int width, int height) {
  // Rows padded to whole 4-byte words: width 10 needs 30 bytes and gets (240 + 31) / 32 * 4 = 32.
  const std::size_t stride = static_cast<std::size_t>((width * 24 + 31) / 32 * 4);
  Bytes b = BmpHeader(width, height, 24, stride * height);
  const std::vector<std::uint8_t> rgb = SceneRgb(width, height);
  // Bottom row first, and 2 - c swaps RGB into the blue, green, red order BMP stores.
  for (int r = height - 1; r >= 0; --r) {
    Bytes row(stride, 0);
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) row[x * 3 + c] = rgb[(static_cast<std::size_t>(r) * width + x) * 3 + 2 - c];
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

Bytes EncodeBmp8(int width, int height) {
  // The same padding for one byte per pixel: width 10 gives 12 bytes.
  const std::size_t stride = static_cast<std::size_t>((width * 8 + 31) / 32 * 4);
  Bytes b = BmpHeader(width, height, 8, stride * height);
  const std::vector<std::uint8_t> indices = SceneIndices(width, height);
  for (int r = height - 1; r >= 0; --r) {
    Bytes row(stride, 0);
    std::memcpy(row.data(), &indices[static_cast<std::size_t>(r) * width], static_cast<std::size_t>(width));
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

// A 256-entry global colour map built from the 3-3-2 palette and one image covering the whole
// screen; the rows then go out one line at a time.
Bytes EncodeGif(int width, int height, bool interlaced) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteToBytes, &error);
  GifColorType colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = {PaletteRed(i), PaletteGreen(i), PaletteBlue(i)};
  ColorMapObject* map = GifMakeMapObject(256, colours);
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, width, height, 8, 0, map);
  EGifPutImageDesc(gif, 0, 0, width, height, interlaced, nullptr);
  std::vector<std::uint8_t> indices = SceneIndices(width, height);
  // Interlaced data goes out in the order of the four passes.
  static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass) {
    for (int y = interlaced ? kStart[pass] : 0; y < height; y += interlaced ? kStep[pass] : 1)
      EGifPutLine(gif, &indices[static_cast<std::size_t>(y) * width], width);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

// The 128-byte PCX header: marker 0x0A, version 5, run-length encoding, 8 bits per pixel, the last
// column and row at 8 and 10, one plane at 65 and the bytes per line at 66.
Bytes EncodePcx8(int width, int height) {
  Bytes b(128, 0);
  b[0] = 0x0A;
  b[1] = 5;
  b[2] = 1;
  b[3] = 8;
  Put16(b, 8, static_cast<unsigned>(width - 1));
  Put16(b, 10, static_cast<unsigned>(height - 1));
  b[65] = 1;
  // Lines hold an even number of bytes: width 11 gives 12.
  const int bytesPerLine = (width + 1) & ~1;
  Put16(b, 66, static_cast<unsigned>(bytesPerLine));
  const std::vector<std::uint8_t> indices = SceneIndices(width, height);
  for (int y = 0; y < height; ++y) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(bytesPerLine), 0);
    std::memcpy(row.data(), &indices[static_cast<std::size_t>(y) * width], static_cast<std::size_t>(width));
    // Runs within one line, at most 63 long; a run, or a single byte of 0xC0 or more, is written
    // as 0xC0 + length followed by the value, so three 5s become C3 05 and a lone 0xC8 becomes C1
    // C8.
    for (std::size_t i = 0; i < row.size();) {
      std::size_t run = 1;
      while (i + run < row.size() && row[i + run] == row[i] && run < 63) ++run;
      if (run > 1 || row[i] >= 0xC0) b.push_back(static_cast<std::uint8_t>(0xC0 + run));
      b.push_back(row[i]);
      i += run;
    }
  }
  // The palette follows the pixels: a 0x0C byte, then 256 red, green and blue triples.
  b.push_back(0x0C);
  for (int i = 0; i < 256; ++i) {
    b.push_back(PaletteRed(i));
    b.push_back(PaletteGreen(i));
    b.push_back(PaletteBlue(i));
  }
  return b;
}

// A different seed gives grain of -16..15, scaled by 0.6; a wavy horizon divides sky from textured
// hills, and a bright disc near (0.62, 0.55) has dy scaled by height / width so it stays round in
// pixels.
std::vector<std::uint8_t> PhotoRgb(int width, int height) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  std::uint32_t noise = 777;
  auto clamp = [](double v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      noise = noise * 1103515245u + 12345u;
      const double grain = static_cast<double>(noise >> 27) - 16.0;
      const double fx = static_cast<double>(x) / width, fy = static_cast<double>(y) / height;
      // A sky above a horizon, rolling hills with texture, a bright figure.
      const double horizon = 0.45 + 0.08 * std::sin(fx * 9.0) + 0.03 * std::sin(fx * 31.0);
      const double fold = std::sin(fx * 57.0 + fy * 13.0) * std::sin(fy * 71.0 - fx * 5.0);
      double r, g, b;
      if (fy < horizon) {
        r = 90 + 80 * fy;
        g = 140 + 60 * fy;
        b = 230 - 40 * fy + 10 * std::sin(fx * 7.0 + fy * 11.0);
      } else {
        r = 70 + 50 * fold + 60 * fx;
        g = 110 + 40 * fold + 30 * std::sin(fy * 23.0);
        b = 40 + 25 * fold;
      }
      const double dx = fx - 0.62, dy = (fy - 0.55) * height / width;
      if (dx * dx + dy * dy < 0.006) {
        // Red falls from 235 at the centre to 235 - 300 * 0.006 * 100 = 55 at the edge.
        r = 235 - 300 * (dx * dx + dy * dy) * 100;
        g = 190;
        b = 150;
      }
      std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      p[0] = clamp(r + grain * 0.6);
      p[1] = clamp(g + grain * 0.6);
      p[2] = clamp(b + grain * 0.6);
    }
  }
  return rgb;
}

namespace {

// jpeg_mem_dest allocates the output buffer, which is copied into the result and freed; quality 85
// with tables forced to baseline, and rows are written one at a time from the packed RGB array.
Bytes EncodeJpegRgb(const std::vector<std::uint8_t>& rgb, int width, int height) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr error;
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 85, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(&rgb[static_cast<std::size_t>(cinfo.next_scanline) * width * 3]);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

}  // namespace

Bytes EncodeJpeg(int width, int height) { return EncodeJpegRgb(SceneRgb(width, height), width, height); }
Bytes EncodePhotoJpeg(int width, int height) { return EncodeJpegRgb(PhotoRgb(width, height), width, height); }

// Each pixel gets alpha i % 255, where i is its byte offset, a multiple of 3: pixel 1 has alpha 3
// and pixel 85 has 0.
Bytes EncodePng(int width, int height) {
  std::vector<std::uint8_t> rgb = SceneRgb(width, height), rgba;
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    rgba.insert(rgba.end(), rgb.begin() + static_cast<long>(i), rgb.begin() + static_cast<long>(i) + 3);
    rgba.push_back(static_cast<std::uint8_t>(i % 255));
  }
  png_image image;
  // The simplified API needs the structure zeroed apart from the version and the fields set below.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // The first call, with no buffer, only reports the size; the second writes the file, and the
  // resize keeps just the bytes written.
  png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
  Bytes out(size);
  png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr);
  out.resize(size);
  return out;
}

}  // namespace qelto::pictures::bench
