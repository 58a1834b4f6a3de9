/*
 * Turns decoded pictures into something drawable and draws them. RenderPicture picks a path by
 * picture kind. Icons and cursors keep their own icon. PNG pixels are blended over a background
 * through a per-thread BlendTable. GIF frames are copied onto a bitmap of the logical screen's
 * size, and PCX, JPEG and BMP data become bitmaps directly. DrawRenderedPicture then stretches the
 * result onto the device context it was rendered for, either with a raster operation or with one
 * colour made transparent through a mask; the byte-level entry points decode, render and release
 * in that order, and BitmapToRegion turns a bitmap into a region of its non-key pixels.
 */
#include "pictures/rendering.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <span>
#include <vector>

#include "pictures/readers.h"
#include "platform/screen_metrics.h"

namespace qelto::pictures {

namespace {

using platform::Bitmap;
using platform::Colour;
using platform::DeviceContext;
using platform::DibFormat;
using platform::Rect;
using platform::Region;

// 1/255 in single precision (bit pattern 0x3B808081).
constexpr float kByteScale = 1.0f / 255.0f;
static_assert(kByteScale == 0x1.010102p-8f);

// Rectangles collected before they are merged into the region.
constexpr std::size_t kRectangleBatch = 2000;

// value = truncate(a k c + (1 - a k) b) in single precision, per channel, clamped to 0..255.
// a k and (1 - a k) b are the same floats whenever they are computed, so they are kept
// per alpha value.
class Blender {
 public:
  // Precomputes, for every alpha a, the scale a/255 and each channel's background share, so one
  // blend is a multiply, an add and a clamp. With alpha 0 the scale is 0 and the result is exactly
  // the background channel.
  explicit Blender(Colour background) {
    // Channel order is blue, green, red, matching the pixel byte order that callers index as
    // channel 0, 1, 2.
    const int under[3] = {platform::blueOf(background), platform::greenOf(background), platform::redOf(background)};
    for (int a = 0; a < 256; ++a) {
      scale_[a] = static_cast<float>(a) * kByteScale;
      for (int c = 0; c < 3; ++c) rest_[c][a] = (1.0f - scale_[a]) * static_cast<float>(under[c]);
    }
  }

  // channel must be 0..2 and alpha 0..255; nothing checks this. The float sum is truncated toward
  // zero before the clamp.
  std::uint8_t operator()(int channel, int alpha, int value) const {
    const int truncated = static_cast<int>(scale_[alpha] * static_cast<float>(value) + rest_[channel][alpha]);
    return static_cast<std::uint8_t>(truncated < 0 ? 0 : truncated > 255 ? 255 : truncated);
  }

 private:
  float scale_[256];
  float rest_[3][256];
};

// Every blend result over one background, per alpha value and channel (blue,
// green, red) by value. The rows of an alpha value are filled when a picture
// first has it; the table stays for the next picture over the same background.
class BlendTable {
 public:
  // The table for the picture's pixels (4 bytes each, alpha last) over the background.
  const std::uint8_t* prepare(Colour background, const std::uint8_t* pixels, std::size_t count) {
    // The 196,608-byte table (256 alpha rows of 768 bytes) is allocated on first use and then
    // kept.
    if (values_.empty()) values_.resize(256 * kRowBytes);
    // Every entry depends on the background, so a different background marks every row as unfilled
    // again.
    if (!valid_ || background_ != background) {
      background_ = background;
      valid_ = true;
      blend_ = Blender(background);
      std::fill(std::begin(filled_), std::end(filled_), false);
      filledRows_ = 0;
    }
    // Once all 255 non-opaque rows are filled, the pixel scan is skipped entirely.
    if (filledRows_ == 255) return values_.data();
    bool seen[256] = {};
    for (std::size_t i = 0; i < count; ++i) seen[pixels[i * 4 + 3]] = true;
    // Alpha 255 is never filled, because RenderPng copies opaque pixels straight through. Only
    // rows that occur in this picture and are not yet filled cost 768 blends each.
    for (int a = 0; a < 255; ++a) {
      if (!seen[a] || filled_[a]) continue;
      std::uint8_t* row = values_.data() + static_cast<std::size_t>(a) * kRowBytes;
      for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v) row[c * 256 + v] = blend_(c, a, v);
      filled_[a] = true;
      ++filledRows_;
    }
    return values_.data();
  }

  static constexpr std::size_t kRowBytes = 3 * 256;

 private:
  std::vector<std::uint8_t> values_;
  bool filled_[256] = {};
  int filledRows_ = 0;  // of the 255 below opaque
  Colour background_ = 0;
  bool valid_ = false;
  Blender blend_{0};
};

// Checks that the buffer holds width×height 4-byte pixels, then writes each pixel as opaque
// 0xFFRRGGBB into a new bitmap, row by row and following the bitmap's stride. A non-opaque pixel
// takes its channel values from the table row for its alpha.
Bitmap RenderPng(const PictureData& p, Colour background) {
  const std::size_t w = static_cast<std::size_t>(p.width), h = static_cast<std::size_t>(p.height);
  if (p.pixels == nullptr || static_cast<std::size_t>(p.pixelBytes) < w * h * 4) return {};
  Bitmap bitmap = Bitmap::create(p.width, p.height);
  if (!bitmap) return {};
  // One table per thread, so no two threads fill the same table; on a given thread its rows carry
  // over from one call to the next.
  thread_local BlendTable table;  // pictures render on the GUI thread and on players' threads
  const std::uint8_t* const blended = table.prepare(background, p.pixels, w * h);
  std::uint32_t* words = bitmap.beginAccess();
  const auto stride = static_cast<std::size_t>(bitmap.strideWords());
  for (std::size_t y = 0; y < h; ++y) {
    const std::uint8_t* in = p.pixels + y * w * 4;
    std::uint32_t* out = words + y * stride;
    for (std::size_t x = 0; x < w; ++x, in += 4) {
      const std::uint32_t alpha = in[3];
      std::uint32_t b = in[0], g = in[1], r = in[2];
      if (alpha != 255) {
        // Row layout: blue at 0, green at 256, red at 512, each indexed by the channel value.
        const std::uint8_t* row = blended + alpha * BlendTable::kRowBytes;
        b = row[b];
        g = row[256 + g];
        r = row[512 + r];
      }
      out[x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
  }
  bitmap.endAccess();
  return bitmap;
}

// Copies tightly packed 3-byte rows into rows padded to Stride(width, 24) bytes, zero-filled so
// the padding is zero, and builds the bitmap through fromDib. The positive height makes fromDib
// place the first copied row at the bottom, so the decoder's rows are read as bottom-up DIB rows.
Bitmap RenderPacked24(const PictureData& p) {
  const std::size_t w = static_cast<std::size_t>(p.width), h = static_cast<std::size_t>(p.height);
  if (p.pixels == nullptr || static_cast<std::size_t>(p.pixelBytes) < w * h * 3) return {};
  const std::size_t stride = Stride(p.width, 24);
  std::vector<std::uint8_t> rows(stride * h, 0);
  for (std::size_t y = 0; y < h; ++y) std::memcpy(rows.data() + y * stride, p.pixels + y * w * 3, w * 3);
  return Bitmap::fromDib(DibFormat{p.width, p.height, 24, {}}, rows);
}

// The frame is a packed DIB. The result has the picture's width and height and receives the frame
// at its top-left corner; any area the frame does not cover is not written here.
Bitmap RenderGif(const DeviceContext& dc, const PictureData& p) {
  Bitmap frame = Bitmap::fromPackedDib({p.pixels, static_cast<std::size_t>(p.pixelBytes)});
  if (!frame) return {};
  // The logical screen's size, the frame copied from its top-left corner.
  Bitmap screen = platform::createCompatibleBitmap(dc, p.width, p.height);
  if (!screen) return {};
  DeviceContext target;
  target.selectBitmap(screen);
  platform::bitBlt(target, 0, 0, p.width, p.height, frame, 0, 0, platform::kSrcCopy);
  return screen;
}

// White where the bitmap shows the colour, black elsewhere.
Bitmap TransparencyMask(const Bitmap& bitmap, Colour colour) {
  const int w = bitmap.width(), h = bitmap.height();
  // Mask rows hold one bit per pixel, most significant bit first, padded to whole 16-bit words as
  // createMonochrome reads them: a width of 20 needs 3 bytes and takes 4.
  const std::size_t rowBytes = (static_cast<std::size_t>(w) + 15) / 16 * 2;
  std::vector<std::uint8_t> rows(rowBytes * static_cast<std::size_t>(h), 0);
  // Only the colour bits are compared; the alpha byte is masked off on both sides.
  const std::uint32_t key = platform::pixelFromColour(colour) & 0xFFFFFFu;
  const std::uint32_t* words = bitmap.beginAccess();
  const int stride = bitmap.strideWords();
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* row = words + static_cast<std::ptrdiff_t>(y) * stride;
    std::uint8_t* out = rows.data() + static_cast<std::size_t>(y) * rowBytes;
    for (int x = 0; x < w; ++x)
      if ((row[x] & 0xFFFFFFu) == key) out[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
  }
  return Bitmap::createMonochrome(w, h, rows);
}

}  // namespace

// out is reset first, so a failed render leaves an empty RenderedPicture. Non-positive sizes and
// unknown kinds fail. The device context, kind and size are recorded only once a bitmap or icon
// exists.
bool RenderPicture(DeviceContext& dc, const PictureData& p, RenderedPicture& out, Colour background) {
  out = RenderedPicture{};
  if (p.width <= 0 || p.height <= 0) return false;
  switch (p.kind) {
    case KindIcon:
    case KindCursor:
      if (p.icon == nullptr || !p.icon->icon) return false;
      out.icon = p.icon->icon;
      break;
    case KindGif:
      out.bitmap = RenderGif(dc, p);
      break;
    case KindPcx8:
      out.bitmap = Bitmap::fromPackedDib({p.pixels, static_cast<std::size_t>(p.pixelBytes)});
      break;
    case KindPcx1: {
      // PCX1 rows are whole bytes rounded up to an even count. For width 20 that is 3 bytes,
      // rounded to 4, which matches the 16-bit padding createMonochrome expects.
      const std::size_t rowBytes = ((static_cast<std::size_t>(p.width) + 7) / 8 + 1) & ~std::size_t{1};
      if (static_cast<std::size_t>(p.pixelBytes) < rowBytes * static_cast<std::size_t>(p.height)) return false;
      out.bitmap = Bitmap::createMonochrome(p.width, p.height, {p.pixels, static_cast<std::size_t>(p.pixelBytes)});
      break;
    }
    case KindPng:
      out.bitmap = RenderPng(p, background);
      break;
    case KindJpeg:
    case KindBmp:
      out.bitmap = RenderPacked24(p);
      break;
    default:
      return false;
  }
  // Each bitmap path returns an empty bitmap on failure, and this one check catches all of them.
  if (!out.icon && !out.bitmap) return false;
  out.dc = &dc;
  out.kind = p.kind;
  out.width = p.width;
  out.height = p.height;
  return true;
}

// A width or height of -1 takes the rendered size. Other non-positive sizes fail for bitmaps, but
// icons are drawn without that check.
bool DrawRenderedPicture(const RenderedPicture& r, int x, int y, int width, int height, std::int64_t rop) {
  if (r.dc == nullptr) return false;
  DeviceContext& dc = *r.dc;
  if (width == -1) width = r.width;
  if (height == -1) height = r.height;
  // Halftone stretching is used on displays deeper than 16 bits, colour-on-colour otherwise.
  dc.setStretchMode(platform::displayBitsPerPixel() > 16 ? platform::StretchMode::Halftone
                                                          : platform::StretchMode::ColourOnColour);
  if (r.icon) return platform::drawIcon(dc, x, y, r.icon, width, height);
  if (!r.bitmap || width <= 0 || height <= 0) return false;
  const int sw = r.bitmap.width(), sh = r.bitmap.height();
  if (rop >= 0) {
    return platform::stretchBlt(dc, x, y, width, height, r.bitmap, 0, 0, sw, sh,
                                static_cast<platform::RasterOp>(rop));
  }
  // Transparent colour: picture XOR, mask AND, picture XOR leaves the masked pixels as they were.
  const Bitmap mask = TransparencyMask(r.bitmap, static_cast<Colour>(-rop));
  if (!mask) return false;
  // Where the mask is white (key pixels), AND keeps destination XOR picture and the second XOR
  // restores the destination. Where it is black, AND gives 0 and the XOR leaves the picture. A rop
  // of -0xFF, for example, makes colour 0xFF transparent.
  bool ok = platform::stretchBlt(dc, x, y, width, height, r.bitmap, 0, 0, sw, sh, platform::kSrcInvert);
  const Colour oldBackground = dc.setBackgroundColour(platform::rgb(255, 255, 255));
  const Colour oldText = dc.setTextColour(platform::rgb(0, 0, 0));
  // Each blit runs even when an earlier one failed; ok only collects the results.
  ok = platform::stretchBlt(dc, x, y, width, height, mask, 0, 0, sw, sh, platform::kSrcAnd) && ok;
  dc.setBackgroundColour(oldBackground);
  dc.setTextColour(oldText);
  return platform::stretchBlt(dc, x, y, width, height, r.bitmap, 0, 0, sw, sh, platform::kSrcInvert) && ok;
}

void ReleaseRenderedPicture(RenderedPicture& rendered) { rendered = RenderedPicture{}; }

// Renders once for a single plain copy, and releases the rendered bitmap before returning.
bool DrawPicture(const PictureData& picture, DeviceContext& dc, int x, int y, int width, int height,
                 Colour background) {
  RenderedPicture rendered;
  if (!RenderPicture(dc, picture, rendered, background)) return false;
  const bool ok = DrawRenderedPicture(rendered, x, y, width, height, platform::kSrcCopy);
  ReleaseRenderedPicture(rendered);
  return ok;
}

// The format is detected before decoding, so unrecognised bytes never reach DecodePicture. Once
// decoded, the picture is freed on every later path.
Bitmap PictureBytesToBitmap(const std::uint8_t* bytes, std::size_t size, Colour background) {
  if (DetectPictureFormat(bytes, size) == KindNone) return {};
  PictureData* picture = DecodePicture(bytes, size);
  if (picture == nullptr) return {};
  DeviceContext screen;
  RenderedPicture rendered;
  Bitmap result;
  if (RenderPicture(screen, *picture, rendered, background)) {
    // Icons have no bitmap, so they are drawn onto a new bitmap that is filled with white first.
    if (rendered.icon) {
      result = platform::createCompatibleBitmap(screen, picture->width, picture->height);
      if (result) {
        DeviceContext target;
        target.selectBitmap(result);
        platform::fillRect(target, Rect{0, 0, picture->width, picture->height},
                           platform::Brush::solid(platform::rgb(255, 255, 255)));
        platform::drawIcon(target, 0, 0, rendered.icon, picture->width, picture->height);
      }
    } else {
      // Bitmap copies share one surface, so releasing rendered below keeps result alive.
      result = rendered.bitmap;
    }
  }
  ReleaseRenderedPicture(rendered);
  FreePicture(picture);
  return result;
}

Bitmap PictureBytesToBitmapWhite(const std::uint8_t* bytes, std::size_t size) {
  return PictureBytesToBitmap(bytes, size, platform::rgb(255, 255, 255));
}

// Rendering over the key colour makes fully transparent PNG pixels (alpha 0) come out as exactly
// the key, so they drop out of the region.
std::optional<Region> PictureBytesToRegion(const std::uint8_t* bytes, std::size_t size, Colour key) {
  const Bitmap bitmap = PictureBytesToBitmap(bytes, size, key);
  if (!bitmap) return std::nullopt;
  return BitmapToRegion(bitmap, key);
}

std::optional<Region> BitmapToRegion(const Bitmap& bitmap, Colour key) {
  if (!bitmap) return std::nullopt;
  // The key as the bitmap can hold it: a monochrome bitmap has only black and white.
  const Colour mapped = bitmap.isMonochrome() ? platform::nearestMonochrome(key) : key & 0xFFFFFFu;
  const std::uint32_t keyPixel = platform::pixelFromColour(mapped) & 0xFFFFFFu;
  const int w = bitmap.width(), h = bitmap.height(), stride = bitmap.strideWords();
  const std::uint32_t* words = bitmap.beginAccess();

  Region result;
  std::vector<Rect> batch;
  batch.reserve(kRectangleBatch);
  // Merges the pending rectangles into result and empties the batch. It runs whenever the batch
  // reaches kRectangleBatch and once more at the end.
  auto flush = [&] {
    if (batch.empty()) return;
    result.combine(result, Region::fromRects(batch), platform::RegionOp::Or);
    batch.clear();
  };
  // One rectangle per maximal run of non-key pixels in a row, rows top to bottom.
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* row = words + static_cast<std::ptrdiff_t>(y) * stride;
    int x = 0;
    while (x < w) {
      while (x < w && (row[x] & 0xFFFFFFu) == keyPixel) ++x;
      if (x == w) break;
      // For a row of key, key, A, A, key, B this yields rectangles covering x 2..4 and 5..6 (end
      // exclusive), each one row high.
      const int start = x;
      while (x < w && (row[x] & 0xFFFFFFu) != keyPixel) ++x;
      batch.push_back(Rect{start, y, x, y + 1});
      if (batch.size() == kRectangleBatch) flush();
    }
  }
  flush();
  return result;
}

// The bitmap is cleared first, so a false return never leaves an old frame behind. After
// conversion, frame.block is freed with std::free whether or not the conversion succeeded.
bool NextGifFrameBitmap(GifFrameReader& reader, GifFrame& frame, Bitmap& bitmap) {
  bitmap = Bitmap();
  if (!NextGifFrame(reader, frame)) return false;
  bitmap = Bitmap::fromPackedDib({frame.block, frame.blockBytes});
  std::free(frame.block);
  frame.block = nullptr;
  frame.blockBytes = 0;
  return static_cast<bool>(bitmap);
}

platform::Cursor CursorFromBytes(const std::uint8_t* d, std::size_t size) {
  // Cursor-file header: reserved word 0, type 2 and a nonzero image count. The 22 bytes are the
  // 6-byte header plus one 16-byte directory entry, so a size of exactly 22 is rejected as well.
  // Only the first entry is read.
  if (d == nullptr || size <= 22 || Word(d) != 0 || Word(d + 2) != 2 || Word(d + 4) == 0) return {};
  const std::uint8_t* entry = d + 6;
  // Both values are held in 64 bits, so the offset-plus-size check cannot wrap.
  const std::uint64_t imageBytes = Dword(entry + 8), imageAt = Dword(entry + 12);
  if (imageAt + imageBytes > size) return {};
  IconImage image;
  if (!DecodeIconImage(d + imageAt, static_cast<std::size_t>(imageBytes), image)) return {};
  // The hotspot comes from the directory entry at offsets 4 and 6 and replaces whatever the image
  // decoder stored.
  image.hotX = Word(entry + 4);
  image.hotY = Word(entry + 6);
  if (!MakeIcon(image)) return {};
  return platform::Cursor::fromIcon(image.icon);
}

}  // namespace qelto::pictures
