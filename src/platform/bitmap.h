// Bitmaps: 32-bit colour surfaces and 1-bit monochrome bitmaps.
//
// Every bitmap is a cairo image surface of 32-bit pixels (0x00RRGGBB words,
// the top byte ignored). A monochrome bitmap holds only black (bit 0) and
// white (bit 1) pixels and keeps the monochrome rules of block transfers.
// A Bitmap value is a handle: copies share the pixels, as device contexts
// that select the bitmap draw into it; clone() makes an independent copy.
//
// Sizes and coordinates are logical pixels. A bitmap made at a scale above 1
// (a window's back buffer on a screen with a window scale of 2) holds
// scale × scale surface pixels for each logical one, with the surface's cairo
// device scale set, so that cairo and Pango draw on it at the screen's
// resolution; memory bitmaps and pictures are at scale 1.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/colour.h"
#include "platform/geometry.h"

namespace qelto::platform {

// Returned by pixel reads outside a bitmap.
inline constexpr Colour kInvalidColour = 0xFFFFFFFFu;

// Layout of device-independent pixel rows, as a bitmap information header
// gives it. Rows are padded to a multiple of 4 bytes; a positive height
// means rows bottom-up, a negative one top-down.
struct DibFormat {
  int width = 0;
  int height = 0;
  int bitCount = 0;  // 1, 4, 8 (palette), 24 (blue, green, red) or 32 (blue, green, red, unused)
  // Palette entries as stored in the file: (blue, green, red, 0) bytes read as
  // little-endian words, so 0x00RRGGBB. Bit counts up to 8 only; indices past
  // the end of the palette give black.
  std::span<const std::uint32_t> palette;

  int rowBytes() const { return ((width * bitCount + 31) / 32) * 4; }
};

class Bitmap {
 public:
  Bitmap() = default;  // no bitmap

  // A 32-bit colour bitmap, all black, of width × height logical pixels at the
  // scale. None for sizes or scales below 1 or too large.
  static Bitmap create(int width, int height, int scale = 1);
  // A monochrome bitmap. rows: 1 bit per pixel, most significant bit first,
  // each row padded to an even number of bytes, top-down; 1 is white. No rows: all black.
  static Bitmap createMonochrome(int width, int height, std::span<const std::uint8_t> rows = {});
  // A colour bitmap from device-independent rows. None when the format is
  // unsupported or the rows are shorter than the format needs.
  static Bitmap fromDib(const DibFormat& format, std::span<const std::uint8_t> rows);
  // A colour bitmap from a packed device-independent bitmap: a 40-byte
  // information header, the palette (colours-used entries, or 2^bits when 0,
  // for up to 8 bits) and the rows. Uncompressed only.
  static Bitmap fromPackedDib(std::span<const std::uint8_t> packed);
  // Takes over a reference to an existing RGB24 image surface; its cairo
  // device scale (a whole number) is the bitmap's scale.
  static Bitmap adoptSurface(cairo_surface_t* surface, bool monochrome = false);

  explicit operator bool() const { return impl_ != nullptr; }
  bool operator==(const Bitmap& o) const { return impl_ == o.impl_; }

  int width() const;  // logical pixels
  int height() const;
  Size size() const { return {width(), height()}; }
  int scale() const;  // surface pixels per logical pixel along each side (1 without a bitmap)
  bool isMonochrome() const;

  // The logical pixel (its top-left surface pixel); kInvalidColour outside the bitmap.
  Colour pixel(int x, int y) const;
  // Sets the logical pixel, all scale × scale surface pixels of it (a
  // monochrome bitmap takes the nearer of black and white), and returns the
  // colour actually stored, or kInvalidColour outside.
  Colour setPixel(int x, int y, Colour c);

  // Direct access to the surface's 0x00RRGGBB words (top byte undefined):
  // scale() × height() rows of scale() × width() words. Call beginAccess()
  // before reading or writing and endAccess() after writing, so that cairo
  // drawing and direct access see each other's changes.
  std::uint32_t* beginAccess() const;
  void endAccess() const;
  int strideWords() const;

  cairo_surface_t* surface() const;
  Bitmap clone() const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

// A monochrome colour mapping: the nearer of black and white by brightness.
Colour nearestMonochrome(Colour c);

}  // namespace qelto::platform
