// PNG through libpng's simplified reading interface.
#include <png.h>

#include <cstring>

#include "pictures/readers.h"

namespace qelto::pictures {

// Walks chunks from just past the 8-byte signature. Each chunk is a big-endian length, a type, the
// data and a 4-byte CRC, 12 + length bytes in all. Fails if a chunk's data or CRC runs past size,
// or if the data ends before IEND.
bool PngChunksFit(const std::uint8_t* bytes, std::size_t size) {
  std::size_t at = 8;
  while (at + 8 <= size) {
    const std::uint64_t length = std::uint64_t{bytes[at]} << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
    if (length > size - at - 8 || size - at - 8 - length < 4) return false;
    if (std::memcmp(bytes + at + 4, "IEND", 4) == 0) return true;
    at += 12 + length;
  }
  return false;
}

bool ReadPngBgra(const std::uint8_t* bytes, std::size_t size, const PngPixelsAllocator& allocate) {
  if (bytes == nullptr || size < 8 || !PngChunksFit(bytes, size)) return false;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes, size)) {
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_BGRA;
  // The allocator runs only for an allowed size, and PNG_IMAGE_SIZE gives its block size for BGRA
  // output.
  std::uint8_t* pixels = PictureSizeAllowed(image.width, image.height)
                             ? allocate(static_cast<std::int32_t>(image.width), static_cast<std::int32_t>(image.height),
                                        PNG_IMAGE_SIZE(image))
                             : nullptr;
  if (pixels == nullptr) {
    png_image_free(&image);
    return false;
  }
  // A row stride of 0 asks libpng for tightly packed rows, matching the block just sized.
  const bool ok = png_image_finish_read(&image, nullptr, pixels, 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

// If the allocator ran but the read failed, the partly filled record is freed here. FreePicture
// accepts the nullptr left when no allocation happened.
PictureData* DecodePng(const std::uint8_t* bytes, std::size_t size) {
  PictureData* picture = nullptr;
  const bool ok = ReadPngBgra(bytes, size, [&](std::int32_t width, std::int32_t height, std::size_t pixelBytes) {
    picture = NewPicture(KindPng, width, height, pixelBytes);
    return picture ? picture->pixels : nullptr;
  });
  if (!ok) {
    FreePicture(picture);
    return nullptr;
  }
  return picture;
}

}  // namespace qelto::pictures
