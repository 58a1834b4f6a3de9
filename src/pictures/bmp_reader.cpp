// Windows bitmap files: 1, 4, 8, 24 and 32 bits per pixel, uncompressed.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pictures/readers.h"
#include "platform/dib_rows.h"

namespace qelto::pictures {

namespace {

// Decodes an uncompressed Windows bitmap from a stream into a PictureData whose rows are 24-bit
// blue-green-red, 3 bytes per pixel with no padding, stored bottom-up. The 54-byte file and
// information header is read into a BmpHeader and checked for compression, size limits and bit
// depth. For 1, 4 and 8 bits the palette is read next. Before NewPicture allocates, the stream
// length is checked against the rows it must hold. Each file row is then read and expanded through
// platform::unpackDibRow, and any failure returns nullptr, freeing a picture already made.
struct BmpHeader {
  std::uint32_t dataOffset;
  std::uint32_t infoSize;
  std::int64_t width;
  std::int64_t height;
  bool topDown;
  int bits;
  std::uint32_t compression;
  std::uint32_t coloursUsed;
};

}  // namespace

PictureData* DecodeBmp(std::istream& stream) {
  std::uint8_t head[54];
  // The 54 bytes are the 14-byte file header and the 40-byte smallest accepted information header,
  // so a shorter stream is refused.
  if (ReadSome(stream, head, sizeof head) != sizeof head) return nullptr;
  BmpHeader h;
  h.dataOffset = Dword(head + 10);
  h.infoSize = Dword(head + 14);
  auto width = static_cast<std::int32_t>(Dword(head + 18));
  auto height = static_cast<std::int32_t>(Dword(head + 22));
  // The magnitude is taken in 64 bits, so negating the most negative 32-bit height or width cannot
  // overflow.
  h.width = width < 0 ? -std::int64_t{width} : width;
  h.height = height < 0 ? -std::int64_t{height} : height;
  // Rows are stored bottom-up unless the height is negative.
  h.topDown = height < 0;
  h.bits = Word(head + 28);
  h.compression = Dword(head + 30);
  h.coloursUsed = Dword(head + 46);
  // Only compression 0 is read, with an information header of at least 40 bytes.
  if (h.compression != 0 || h.infoSize < 40) return nullptr;
  if (h.width == 0 || h.height == 0 || !PictureSizeAllowed(h.width, h.height)) return nullptr;

  // The palette follows the information header, before the pixel data.
  std::vector<std::uint32_t> palette;
  std::uint64_t consumed = sizeof head;
  if (h.bits == 1 || h.bits == 4 || h.bits == 8) {
    // A colours-used count of zero means the full table for the depth, for example 16 entries at 4
    // bits.
    std::uint64_t entries = h.coloursUsed != 0 ? h.coloursUsed : std::uint64_t{1} << h.bits;
    // The palette begins after the 14-byte file header and infoSize bytes of information header,
    // and the whole declared table must end at or before the pixel data.
    std::uint64_t paletteAt = 14 + std::uint64_t{h.infoSize};
    if (paletteAt + entries * 4 > h.dataOffset) return nullptr;
    stream.seekg(static_cast<std::streamoff>(paletteAt));
    std::uint8_t stored[256 * 4];
    // At most 256 entries are read, the capacity of stored. With coloursUsed 300, only the first
    // 256 are kept.
    std::size_t keep = static_cast<std::size_t>(entries < 256 ? entries : 256);
    if (ReadSome(stream, stored, keep * 4) != keep * 4) return nullptr;
    palette = platform::readDibPalette(stored, keep);
    consumed = paletteAt + keep * 4;
  } else if (h.bits != 24 && h.bits != 32) {
    return nullptr;
  }
  // For 24 and 32 bits consumed is still 54, so this refuses a data offset that points inside the
  // fixed headers.
  if (consumed > h.dataOffset) return nullptr;

  const auto w = static_cast<std::size_t>(h.width);
  const auto rows = static_cast<std::size_t>(h.height);
  const std::size_t fileStride = Stride(h.width, h.bits);
  // Refuse before allocating when the data cannot hold the rows.
  stream.seekg(0, std::ios_base::end);
  const auto streamSize = static_cast<std::uint64_t>(stream.tellg());
  // lastRow is a row without padding. For 10 pixels at 4 bits that is (40 + 7) / 8 = 5 bytes.
  const std::uint64_t lastRow = (w * static_cast<std::size_t>(h.bits) + 7) / 8;
  // The stream must hold rows - 1 padded rows plus one unpadded row from dataOffset on, and a
  // failed seek or tell also refuses. Height is nonzero here, so rows - 1 cannot wrap.
  if (!stream || std::uint64_t{h.dataOffset} + fileStride * (rows - 1) + lastRow > streamSize) return nullptr;
  stream.seekg(static_cast<std::streamoff>(h.dataOffset));
  if (!stream) return nullptr;
  const std::size_t outStride = w * 3;
  PictureData* picture = NewPicture(KindBmp, static_cast<std::int32_t>(w), static_cast<std::int32_t>(rows), outStride * rows);
  if (picture == nullptr) return nullptr;

  std::vector<std::uint8_t> row(fileStride);
  for (std::size_t r = 0; r < rows; ++r) {
    // The last row of a file may lack its padding.
    std::size_t need = r + 1 == rows ? (w * static_cast<std::size_t>(h.bits) + 7) / 8 : fileStride;
    // Every read asks for a whole padded row, but the last row only needs its unpadded length.
    if (ReadSome(stream, row.data(), fileStride) < need) {
      FreePicture(picture);
      return nullptr;
    }
    // The block holds rows bottom-up, as a bottom-up file does.
    std::uint8_t* out = picture->pixels + (h.topDown ? rows - 1 - r : r) * outStride;
    // The colour's low byte is blue, then green, then red, and its top byte is dropped.
    platform::unpackDibRow(row.data(), h.bits, palette, w, [out](std::size_t x, std::uint32_t argb) {
      std::uint8_t* bgr = out + 3 * x;
      bgr[0] = static_cast<std::uint8_t>(argb);
      bgr[1] = static_cast<std::uint8_t>(argb >> 8);
      bgr[2] = static_cast<std::uint8_t>(argb >> 16);
    });
  }
  return picture;
}

}  // namespace qelto::pictures
