// The readers behind DecodePicture. Internal to the pictures library (and its tests).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <streambuf>
#include <vector>

#include "pictures/picture.h"
#include "platform/icon_cursor.h"

namespace qelto::pictures {

// An input stream over bytes in memory, without copying them.
class MemoryStreamBuf : public std::streambuf {
 public:
  MemoryStreamBuf(const std::uint8_t* bytes, std::size_t size);

 protected:
  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;
};

// Reads up to `count` bytes; returns how many arrived.
std::size_t ReadSome(std::istream& stream, void* to, std::size_t count);
// Reads the rest of the stream; false when it would exceed `limit` bytes.
bool ReadRest(std::istream& stream, std::vector<std::uint8_t>& out, std::size_t limit);

// An icon or cursor image: its colour pixels (blue, green, red, alpha bytes, rows top-down),
// its AND mask (1 = transparent; top-down rows of 1 bit per pixel padded to 4 bytes) and the
// platform icon made from them.
struct IconImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t hotX = 0;
  std::int32_t hotY = 0;
  bool hasAlpha = false;  // the alpha bytes give the transparency; otherwise the mask does
  std::vector<std::uint8_t> pixels;
  std::vector<std::uint8_t> mask;
  platform::Icon icon;
};

// Makes the platform icon of a decoded image; false when none resulted.
bool MakeIcon(IconImage& image);

// Allocates a PictureData with a pixel block of `bytes` bytes (zeroed); nullptr on failure.
PictureData* NewPicture(PictureKind kind, std::int32_t width, std::int32_t height, std::size_t bytes);

PictureData* DecodeJpeg(std::istream& stream);
PictureData* DecodeJpeg(const std::uint8_t* bytes, std::size_t size);
PictureData* DecodeBmp(std::istream& stream);
PictureData* DecodeIconFile(const std::uint8_t* bytes, std::size_t size, int preferredWidth);
PictureData* DecodeGif(const std::uint8_t* bytes, std::size_t size);
PictureData* DecodePcx(const std::uint8_t* bytes, std::size_t size);
PictureData* DecodePng(const std::uint8_t* bytes, std::size_t size);

// Reads a PNG in memory as blue-green-red-alpha rows, top-down, into the block
// allocate(width, height, bytes) answers once the size is known and allowed
// (null: refused). False when it cannot be read.
using PngPixelsAllocator = std::function<std::uint8_t*(std::int32_t width, std::int32_t height, std::size_t bytes)>;
bool ReadPngBgra(const std::uint8_t* bytes, std::size_t size, const PngPixelsAllocator& allocate);

// Whether every PNG chunk up to IEND lies within the bytes. libpng allocates a chunk's
// declared length before reading it; this keeps its memory bounded by the input.
bool PngChunksFit(const std::uint8_t* bytes, std::size_t size);

// Decodes one icon or cursor image (a bitmap-information-header image with its AND mask,
// or an embedded PNG) of the size the directory gave; false on bad data.
bool DecodeIconImage(const std::uint8_t* bytes, std::size_t size, IconImage& out);

// Little-endian field access with bounds left to the caller.
inline std::uint16_t Word(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline std::uint32_t Dword(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Writes the 40-byte header of a packed 8-bit top-down bitmap with 256 colours.
void WritePackedHeader(std::uint8_t* block, std::int32_t width, std::int32_t height);
// Row stride of a bitmap with `bits` bits per pixel, padded to 4 bytes.
inline std::size_t Stride(std::int64_t width, int bits) {
  return static_cast<std::size_t>((width * bits + 31) / 32 * 4);
}

}  // namespace qelto::pictures
