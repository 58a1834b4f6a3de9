/*
 * Wraps cairo RGB24 image surfaces as shared bitmaps with a whole-number device scale. Sizes given
 * to and returned by Bitmap are logical, and each logical pixel is a scale×scale block of device
 * pixels. Direct pixel access happens between beginAccess, which flushes cairo, and endAccess,
 * which marks the surface dirty. DIBs, packed or with a separate format, are unpacked row by row
 * into opaque pixels. Monochrome bitmaps are ordinary surfaces that hold only black and white and
 * carry a flag.
 */
#include "platform/bitmap.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/dib_rows.h"

namespace qelto::platform {

namespace {

// Large enough for any window or picture of this program; keeps byte counts in int range.
constexpr int kMaxSide = 1 << 15;

// The largest window scale a bitmap is made for.
constexpr int kMaxScale = 8;

// Rejects scales outside 1..8 and sizes whose device size would exceed kMaxSide: at scale 8 the
// limit is 4096, so a width of 5000 fails.
cairo_surface_t* newSurface(int width, int height, int scale = 1) {
  if (scale < 1 || scale > kMaxScale) return nullptr;
  if (width < 1 || height < 1 || width > kMaxSide / scale || height > kMaxSide / scale) return nullptr;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width * scale, height * scale);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  // The device scale lets cairo drawing use logical coordinates.
  cairo_surface_set_device_scale(s, scale, scale);
  return s;
}

// The whole-number device scale of a surface (1 for anything else).
int surfaceScale(cairo_surface_t* s) {
  double sx = 1, sy = 1;
  cairo_surface_get_device_scale(s, &sx, &sy);
  int scale = static_cast<int>(sx);
  // A device scale of 2.0 gives 2. A scale of 1.5, unequal axes or a scale above 8 give 1.
  return scale >= 1 && scale <= kMaxScale && scale == sx && sx == sy ? scale : 1;
}

// Little-endian 32-bit read, independent of host byte order and alignment.
std::uint32_t readLe32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

// Every Bitmap copy shares this through a shared_ptr, and the surface is destroyed with the last
// copy.
struct Bitmap::Impl {
  cairo_surface_t* surface = nullptr;
  bool monochrome = false;
  int scale = 1;
  ~Impl() { cairo_surface_destroy(surface); }
};

Colour nearestMonochrome(Colour c) {
  // Brightness with the usual weights, scaled by 1000.
  int y = redOf(c) * 299 + greenOf(c) * 587 + blueOf(c) * 114;
  // Against the threshold of 128,000, pure red scores 76,245 and becomes black, while pure green
  // scores 149,685 and becomes white.
  return y >= 128 * 1000 ? rgb(255, 255, 255) : 0;
}

// Takes ownership of the surface; a null surface yields an empty bitmap.
Bitmap Bitmap::adoptSurface(cairo_surface_t* surface, bool monochrome) {
  Bitmap b;
  if (!surface) return b;
  b.impl_ = std::make_shared<Impl>();
  b.impl_->surface = surface;
  b.impl_->monochrome = monochrome;
  b.impl_->scale = surfaceScale(surface);
  return b;
}

Bitmap Bitmap::create(int width, int height, int scale) {
  cairo_surface_t* s = newSurface(width, height, scale);
  if (!s) return {};
  // A new image surface is zero-filled: black.
  return adoptSurface(s);
}

Bitmap Bitmap::createMonochrome(int width, int height, std::span<const std::uint8_t> rows) {
  cairo_surface_t* s = newSurface(width, height);
  if (!s) return {};
  Bitmap b = adoptSurface(s, true);
  // Without rows the bitmap stays black.
  if (rows.empty()) return b;
  // Rows are padded to 16-bit words and bits run most significant first; a set bit becomes white.
  std::size_t rowBytes = static_cast<std::size_t>((width + 15) / 16 * 2);
  if (rows.size() < rowBytes * static_cast<std::size_t>(height)) return {};
  std::uint32_t* px = b.beginAccess();
  int stride = b.strideWords();
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = rows.data() + rowBytes * static_cast<std::size_t>(y);
    for (int x = 0; x < width; ++x)
      px[y * stride + x] = (row[x >> 3] >> (7 - (x & 7)) & 1) ? 0xFFFFFFFFu : 0xFF000000u;
  }
  b.endAccess();
  return b;
}

Bitmap Bitmap::fromDib(const DibFormat& f, std::span<const std::uint8_t> rows) {
  int bits = f.bitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return {};
  // INT_MIN cannot be negated. A negative height means rows are stored top to bottom, a positive
  // one bottom to top.
  if (f.height == std::numeric_limits<int>::min()) return {};
  int height = f.height < 0 ? -f.height : f.height;
  if (f.width < 1 || f.width > kMaxSide || height < 1 || height > kMaxSide) return {};
  std::size_t rowBytes = static_cast<std::size_t>(f.rowBytes());
  if (rows.size() < rowBytes * static_cast<std::size_t>(height)) return {};
  Bitmap b = create(f.width, height);
  if (!b) return b;
  std::uint32_t* px = b.beginAccess();
  int stride = b.strideWords();
  for (int fileRow = 0; fileRow < height; ++fileRow) {
    int y = f.height < 0 ? fileRow : height - 1 - fileRow;
    std::uint32_t* out = px + static_cast<std::ptrdiff_t>(y) * stride;
    // The surface keeps no alpha: every pixel is opaque.
    unpackDibRow(rows.data() + rowBytes * static_cast<std::size_t>(fileRow), bits, f.palette,
                 static_cast<std::size_t>(f.width), [out](std::size_t x, std::uint32_t argb) { out[x] = argb | 0xFF000000u; });
  }
  b.endAccess();
  return b;
}

Bitmap Bitmap::fromPackedDib(std::span<const std::uint8_t> packed) {
  if (packed.size() < 40) return {};
  const std::uint8_t* h = packed.data();
  std::uint32_t headerSize = readLe32(h);
  // The header must be at least the 40-byte BITMAPINFOHEADER, and any larger header is skipped.
  // Bit count sits at offset 14, compression at 16 and colours used at 32, and only uncompressed
  // data is accepted.
  if (headerSize < 40 || headerSize > packed.size()) return {};
  DibFormat f;
  f.width = static_cast<std::int32_t>(readLe32(h + 4));
  f.height = static_cast<std::int32_t>(readLe32(h + 8));
  f.bitCount = h[14] | h[15] << 8;
  std::uint32_t compression = readLe32(h + 16);
  std::uint32_t coloursUsed = readLe32(h + 32);
  if (compression != 0) return {};
  std::size_t offset = headerSize;
  std::vector<std::uint32_t> palette;
  if (f.bitCount <= 8 && f.bitCount > 0) {
    // A colours-used count of zero means the full 2^bits palette, 256 entries for 8 bits, at 4
    // bytes per entry.
    std::size_t entries = coloursUsed ? coloursUsed : (1u << f.bitCount);
    if (entries > 256) return {};
    if (packed.size() - offset < entries * 4) return {};
    palette = readDibPalette(h + offset, entries);
    offset += entries * 4;
  }
  f.palette = palette;
  return fromDib(f, packed.subspan(offset));
}

// The logical size is the device size divided by the scale.
int Bitmap::width() const { return impl_ ? cairo_image_surface_get_width(impl_->surface) / impl_->scale : 0; }
int Bitmap::height() const { return impl_ ? cairo_image_surface_get_height(impl_->surface) / impl_->scale : 0; }
int Bitmap::scale() const { return impl_ ? impl_->scale : 1; }
bool Bitmap::isMonochrome() const { return impl_ && impl_->monochrome; }
cairo_surface_t* Bitmap::surface() const { return impl_ ? impl_->surface : nullptr; }
// The stride is given in 32-bit words and may exceed the device width.
int Bitmap::strideWords() const { return impl_ ? cairo_image_surface_get_stride(impl_->surface) / 4 : 0; }

std::uint32_t* Bitmap::beginAccess() const {
  if (!impl_) return nullptr;
  cairo_surface_flush(impl_->surface);
  return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(impl_->surface));
}

void Bitmap::endAccess() const {
  if (impl_) cairo_surface_mark_dirty(impl_->surface);
}

Colour Bitmap::pixel(int x, int y) const {
  if (!impl_ || x < 0 || y < 0 || x >= width() || y >= height()) return kInvalidColour;
  const std::uint32_t* px = beginAccess();
  int s = impl_->scale;
  // Reads the top-left device pixel of the logical pixel's scale×scale block.
  return colourFromPixel(px[static_cast<std::ptrdiff_t>(y * s) * strideWords() + x * s]);
}

// Writes the whole scale×scale block. Returns the colour actually stored (24-bit, or black or
// white on a monochrome bitmap), or kInvalidColour outside the bitmap.
Colour Bitmap::setPixel(int x, int y, Colour c) {
  if (!impl_ || x < 0 || y < 0 || x >= width() || y >= height()) return kInvalidColour;
  c &= 0x00FFFFFFu;
  if (impl_->monochrome) c = nearestMonochrome(c);
  std::uint32_t* px = beginAccess();
  int s = impl_->scale;
  for (int row = y * s; row < (y + 1) * s; ++row)
    std::fill_n(px + static_cast<std::ptrdiff_t>(row) * strideWords() + x * s, s, pixelFromColour(c));
  endAccess();
  return c;
}

Bitmap Bitmap::clone() const {
  if (!impl_) return {};
  // Copies the source's whole pixel buffer, stride times device height bytes, in one memcpy.
  Bitmap copy = impl_->monochrome ? createMonochrome(width(), height()) : create(width(), height(), impl_->scale);
  if (!copy) return copy;
  const std::uint32_t* in = beginAccess();
  std::uint32_t* out = copy.beginAccess();
  std::memcpy(out, in,
              static_cast<std::size_t>(strideWords()) * 4 * static_cast<std::size_t>(cairo_image_surface_get_height(impl_->surface)));
  copy.endAccess();
  return copy;
}

}  // namespace qelto::platform
