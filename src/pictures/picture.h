// Pictures held as file bytes: format detection and decoding.
//
// A picture property holds the complete bytes of a picture file. DecodePicture
// turns them into a PictureData record whose pixel block has a layout fixed per
// kind (see PictureData); rendering.h makes device bitmaps from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string_view>

namespace qelto::pictures {

enum PictureKind : std::int32_t {
  KindNone = 0,
  KindJpeg = 1,
  KindBmp = 2,
  KindIcon = 3,
  KindCursor = 4,
  KindGif = 5,
  KindPcx8 = 6,
  KindPcx1 = 7,
  KindPng = 8,
};

// Largest picture any reader accepts, in pixels (a 7680 x 4320 screen fits). Keeps memory
// bounded for headers that claim huge dimensions over a few bytes of data.
inline constexpr std::int64_t kMaxPicturePixels = std::int64_t{1} << 25;
// The limit in force; fuzzing lowers it so that every input decodes quickly.
std::int64_t MaxPicturePixels();
void SetMaxPicturePixels(std::int64_t pixels);
// Whether a picture of that size is accepted.
inline bool PictureSizeAllowed(std::int64_t width, std::int64_t height) {
  return width >= 0 && height >= 0 && width * height <= MaxPicturePixels();
}

// Size of the packed 8-bit bitmap's header and palette (40 + 256 * 4).
inline constexpr std::size_t kPackedHeaderBytes = 1064;
// Size of the GIF decoder's work area carried after the rows (4096 six-byte entries).
inline constexpr std::size_t kGifWorkBytes = 4096 * 6;

struct IconImage;

// One decoded picture, owned by whoever asked for it (release with FreePicture).
// Pixel block per kind:
//   KindJpeg, KindBmp: width*height 3-byte pixels (blue, green, red), rows bottom-up, no padding.
//   KindGif, KindPcx8: packed 8-bit bitmap: 40-byte header (negative height: rows top-down),
//     256 (blue, green, red, 0) palette entries, rows padded to 4 bytes; KindGif adds the
//     decoder's work area (kGifWorkBytes) after the rows.
//   KindPcx1: monochrome rows padded to an even byte count, top-down, bit 7 leftmost, 1 = white.
//   KindPng: width*height 4-byte pixels (blue, green, red, straight alpha), rows top-down.
//   KindIcon, KindCursor: no pixel block; `icon` holds the image.
struct PictureData {
  std::int32_t kind = KindNone;
  std::int32_t width = 0;
  std::int32_t height = 0;
  IconImage* icon = nullptr;
  std::uint8_t* pixels = nullptr;
  std::int32_t pixelBytes = 0;
};

// Recognises a format from the first bytes; fewer than 6 bytes give KindNone.
PictureKind DetectPictureFormat(const std::uint8_t* bytes, std::size_t count);
// Reads 8 bytes from the stream, then rewinds it to its start.
PictureKind DetectPictureFormat(std::istream& stream);
// Reads the first 8 bytes of a file (name in code page 936).
PictureKind DetectPictureFormatFile(std::string_view fileName);

// Decodes picture file bytes; none (nullptr) for unknown, short, corrupt or oversized data.
PictureData* DecodePicture(const std::uint8_t* bytes, std::size_t size);
// Decodes a file (name in code page 936); none for an empty name or an unreadable file.
PictureData* DecodePictureFile(std::string_view fileName);
// Destroys the icon, frees the pixel block and the record. Accepts nullptr.
void FreePicture(PictureData* picture);

}  // namespace qelto::pictures
