// Icon and cursor files: directory choice and the chosen image.
#include <cstring>
#include <new>

#include "pictures/readers.h"
#include "platform/dib_rows.h"

namespace qelto::pictures {

namespace {

// Each directory entry is 16 bytes, following the 6-byte file header. DecodeIconFile reads its
// width byte at 0, the byte at 2 (compared with 16), the hotspot words at 4 and 6, the image size
// at 8 and the image offset at 12.
constexpr std::size_t kDirectoryEntryBytes = 16;
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// The PNG is decoded straight into the icon's pixel vector, sized once the dimensions are known.
// The mask is emptied and hasAlpha is set, so MakeIcon keeps the alpha bytes.
bool DecodePngImage(const std::uint8_t* bytes, std::size_t size, IconImage& out) {
  return ReadPngBgra(bytes, size, [&](std::int32_t width, std::int32_t height, std::size_t pixelBytes) {
    out.width = width;
    out.height = height;
    out.hasAlpha = true;
    out.mask.clear();
    out.pixels.assign(pixelBytes, 0);
    return out.pixels.data();
  });
}

}  // namespace

bool DecodeIconImage(const std::uint8_t* d, std::size_t size, IconImage& out) {
  if (d == nullptr) return false;
  // The PNG test comes before the 40-byte minimum because a PNG image has no bitmap-information
  // header.
  if (size >= 8 && std::memcmp(d, kPngSignature, 8) == 0) return DecodePngImage(d, size, out);
  if (size < 40) return false;
  const std::uint32_t headerSize = Dword(d);
  const auto width = static_cast<std::int32_t>(Dword(d + 4));
  const auto doubleHeight = static_cast<std::int32_t>(Dword(d + 8));
  const int bits = Word(d + 14);
  const std::uint32_t compression = Dword(d + 16);
  const std::uint32_t coloursUsed = Dword(d + 32);
  // The header's height counts the colour rows and the mask rows.
  const std::int32_t height = doubleHeight / 2;
  // A negative (top-down) header height halves to zero or less, so it is refused like any other
  // non-positive size.
  if (headerSize < 40 || headerSize > size || compression != 0 || width <= 0 || height <= 0) return false;
  if (!PictureSizeAllowed(width, height)) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;

  std::uint64_t at = headerSize;
  std::vector<std::uint32_t> palette;
  if (bits <= 8) {
    // A zero colours-used field means the full palette for the depth: 4 bits gives 1 << 4 = 16
    // entries of 4 bytes each.
    const std::uint64_t entries = coloursUsed != 0 ? coloursUsed : std::uint64_t{1} << bits;
    if (entries > 256 || at + entries * 4 > size) return false;
    palette = platform::readDibPalette(d + at, static_cast<std::size_t>(entries));
    at += entries * 4;
  }
  const std::size_t w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
  // Example: a 32-pixel-wide 4-bit image has colour rows of (128 + 31) / 32 * 4 = 16 bytes and
  // mask rows of Stride(32, 1) = 4 bytes.
  const std::size_t colourStride = Stride(width, bits), maskStride = Stride(width, 1);
  if (at + std::uint64_t{colourStride} * h > size) return false;
  const std::uint8_t* colour = d + at;
  // Some writers leave the mask out; the image is then opaque.
  const std::uint8_t* mask = at + std::uint64_t{colourStride + maskStride} * h <= size ? colour + colourStride * h : nullptr;

  out.width = width;
  out.height = height;
  // Both buffers start zeroed, so with no mask every mask bit is 0 and the image reads as opaque.
  out.pixels.assign(w * h * 4, 0);
  out.mask.assign(maskStride * h, 0);
  out.hasAlpha = false;
  for (std::size_t y = 0; y < h; ++y) {
    // Rows are stored bottom-up.
    const std::uint8_t* in = colour + (h - 1 - y) * colourStride;
    std::uint8_t* px = out.pixels.data() + y * w * 4;
    platform::unpackDibRow(in, bits, palette, w, [px](std::size_t x, std::uint32_t argb) {
      std::uint8_t* bgra = px + 4 * x;
      bgra[0] = static_cast<std::uint8_t>(argb);
      bgra[1] = static_cast<std::uint8_t>(argb >> 8);
      bgra[2] = static_cast<std::uint8_t>(argb >> 16);
      bgra[3] = static_cast<std::uint8_t>(argb >> 24);
    });
    // Only 32-bit images carry alpha; they use it when any pixel has some.
    if (bits == 32)
      for (std::size_t x = 0; x < w && !out.hasAlpha; ++x) out.hasAlpha = px[4 * x + 3] != 0;
    if (mask != nullptr) std::memcpy(out.mask.data() + y * maskStride, mask + (h - 1 - y) * maskStride, maskStride);
  }
  return true;
}

// Validates the header (reserved 0, type 1 icon or 2 cursor, nonzero count), picks an entry,
// decodes it, builds the platform icon and wraps it in a record. Each failure frees what was
// allocated and returns nullptr.
PictureData* DecodeIconFile(const std::uint8_t* d, std::size_t size, int preferredWidth) {
  if (d == nullptr || size < 6 || Word(d) != 0) return nullptr;
  const int type = Word(d + 2);
  const std::size_t count = Word(d + 4);
  if ((type != 1 && type != 2) || count == 0) return nullptr;
  // The first entry of the preferred width with 16 colours or more, else the last one read.
  const std::uint8_t* chosen = nullptr;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t at = 6 + i * kDirectoryEntryBytes;
    // A count larger than the data holds stops at the last complete entry. If even the first is
    // cut off, nothing is chosen.
    if (at + kDirectoryEntryBytes > size) break;
    chosen = d + at;
    if (chosen[0] == preferredWidth && chosen[2] >= 16) break;
  }
  if (chosen == nullptr) return nullptr;
  // 64-bit values keep offset plus length from wrapping before the comparison with size.
  const std::uint64_t imageBytes = Dword(chosen + 8), imageAt = Dword(chosen + 12);
  if (imageAt + imageBytes > size) return nullptr;

  auto* image = new (std::nothrow) IconImage;
  if (image == nullptr) return nullptr;
  if (!DecodeIconImage(d + imageAt, static_cast<std::size_t>(imageBytes), *image)) {
    delete image;
    return nullptr;
  }
  if (type == 2) {
    image->hotX = Word(chosen + 4);
    image->hotY = Word(chosen + 6);
  }
  if (!MakeIcon(*image)) {
    delete image;
    return nullptr;
  }
  // The record gets no pixel block. The image hangs on its icon field, which FreePicture deletes.
  PictureData* picture = NewPicture(type == 1 ? KindIcon : KindCursor, image->width, image->height, 0);
  if (picture == nullptr) {
    delete image;
    return nullptr;
  }
  picture->icon = image;
  return picture;
}

// On a little-endian host each word has alpha in its top 8 bits, which is the byte the mask below
// clears.
bool MakeIcon(IconImage& image) {
  const auto* words = reinterpret_cast<const std::uint32_t*>(image.pixels.data());
  std::vector<std::uint32_t> colour(words, words + image.pixels.size() / 4);
  // Without an alpha channel the mask decides; the platform reads any alpha byte as a channel.
  if (!image.hasAlpha)
    for (std::uint32_t& c : colour) c &= 0x00FFFFFFu;
  image.icon = platform::Icon::fromPixels(image.width, image.height, colour, image.mask, {image.hotX, image.hotY});
  return static_cast<bool>(image.icon);
}

}  // namespace qelto::pictures
