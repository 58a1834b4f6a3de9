// PCX: 8 bits per pixel with its 256-colour palette, and 1 bit per pixel.
#include <cstring>

#include "pictures/readers.h"

namespace qelto::pictures {

namespace {

constexpr std::size_t kHeaderBytes = 128;
constexpr std::uint8_t kPaletteMarker = 0x0C;

// Run-length decoding: a byte above 0xC0 repeats the next byte (byte - 0xC0) times;
// any other byte stands for itself. Runs may continue into the next row.
class RunReader {
 public:
  RunReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size), pos_(kHeaderBytes) {}

  // Next decoded byte; false when the data ends.
  bool Next(std::uint8_t& out) {
    if (repeat_ == 0) {
      if (pos_ >= size_) return false;
      std::uint8_t b = data_[pos_++];
      if (b > 0xC0) {
        if (pos_ >= size_) return false;
        repeat_ = b - 0xC0u;
        value_ = data_[pos_++];
      } else {
        repeat_ = 1;
        value_ = b;
      }
    }
    --repeat_;
    out = value_;
    return true;
  }

  // Decodes `count` bytes, keeping the first `keep` of them; false when the data ends first.
  bool Row(std::uint8_t* to, std::size_t count, std::size_t keep) {
    std::uint8_t b;
    for (std::size_t i = 0; i < count; ++i) {
      if (!Next(b)) return false;
      if (i < keep) to[i] = b;
    }
    return true;
  }

  std::size_t position() const { return pos_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_;
  unsigned repeat_ = 0;
  std::uint8_t value_ = 0;
};

}  // namespace

PictureData* DecodePcx(const std::uint8_t* d, std::size_t size) {
  if (d == nullptr || size <= kHeaderBytes || d[0] != 0x0A || d[2] != 1 || d[1] > 5) return nullptr;
  const int xmin = Word(d + 4), ymin = Word(d + 6), xmax = Word(d + 8), ymax = Word(d + 10);
  if (xmax < xmin || ymax < ymin) return nullptr;
  const std::int32_t width = xmax - xmin + 1, height = ymax - ymin + 1;
  if (!PictureSizeAllowed(width, height)) return nullptr;
  const int bits = d[3];
  const int planes = d[65];
  const std::size_t bytesPerLine = Word(d + 66);
  const std::size_t rows = static_cast<std::size_t>(height);
  // Every decoded byte costs at least 1/63 of an input byte; refuse what cannot be there.
  if (bytesPerLine * planes * rows > (size - kHeaderBytes) * 63) return nullptr;
  RunReader runs(d, size);

  if (bits == 1 && planes == 1) {
    const std::size_t rowBytes = ((static_cast<std::size_t>(width) + 7) / 8 + 1) & ~std::size_t{1};
    // Lines too short to hold the width are corrupt.
    if (bytesPerLine < (static_cast<std::size_t>(width) + 7) / 8) return nullptr;
    PictureData* picture = NewPicture(KindPcx1, width, height, rowBytes * rows);
    if (picture == nullptr) return nullptr;
    for (std::size_t r = 0; r < rows; ++r) {
      std::uint8_t* row = picture->pixels + r * rowBytes;
      if (!runs.Row(row, bytesPerLine, rowBytes)) {
        FreePicture(picture);
        return nullptr;
      }
    }
    return picture;
  }
  if (bits != 8 || planes != 1 || bytesPerLine < static_cast<std::size_t>(width)) return nullptr;

  const std::size_t stride = Stride(width, 8);
  PictureData* picture = NewPicture(KindPcx8, width, height, kPackedHeaderBytes + stride * rows);
  if (picture == nullptr) return nullptr;
  WritePackedHeader(picture->pixels, width, height);
  std::uint8_t* out = picture->pixels + kPackedHeaderBytes;
  for (std::size_t r = 0; r < rows; ++r) {
    if (!runs.Row(out + r * stride, bytesPerLine, static_cast<std::size_t>(width))) {
      FreePicture(picture);
      return nullptr;
    }
  }
  // The palette follows the pixel data behind its marker byte; writers that pad the data
  // still put it at the very end of the file.
  std::size_t at = runs.position();
  if (!(at < size && d[at] == kPaletteMarker && size - at > 768)) at = size >= 769 ? size - 769 : size;
  std::uint8_t* palette = picture->pixels + 40;
  if (at < size && d[at] == kPaletteMarker) {
    const std::uint8_t* rgb = d + at + 1;
    for (int i = 0; i < 256; ++i) {
      palette[i * 4] = rgb[i * 3 + 2];
      palette[i * 4 + 1] = rgb[i * 3 + 1];
      palette[i * 4 + 2] = rgb[i * 3];
    }
  } else {
    // No palette: show the indices as grey levels.
    for (int i = 0; i < 256; ++i) std::memset(palette + i * 4, i, 3);
  }
  return picture;
}

}  // namespace qelto::pictures
