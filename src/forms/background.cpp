/*
 * Decodes form background pictures into cairo ARGB32 image surfaces and paints a form's
 * background. BackgroundPicture::decode hands file bytes to the picture decoder. Icons and cursors
 * are rendered by the picture layer to keep their transparency, while every other kind goes
 * through surfaceFrom, which converts the decoder's pixel layout into premultiplied rows. Copies
 * of a BackgroundPicture share one surface through a shared_ptr whose deleter is
 * cairo_surface_destroy. paintBackground fills the colour, then draws that surface by mode,
 * between cairo_save and cairo_restore.
 */
#include "forms/background.h"

#include <algorithm>
#include <cstring>

#include "pictures/picture.h"
#include "pictures/rendering.h"

namespace qelto::forms {

namespace {

// Premultiplied ARGB32 from blue, green, red and straight alpha.
std::uint32_t argb(std::uint8_t b, std::uint8_t g, std::uint8_t r, std::uint8_t a = 255) {
  // Premultiplies with rounding: c = 200, a = 128 gives (25600 + 127) / 255 = 100, while a = 255
  // leaves c unchanged.
  auto pm = [a](std::uint8_t c) { return static_cast<std::uint32_t>((c * a + 127) / 255); };
  // Alpha sits in the top byte, then red, green and blue, as cairo's native-endian ARGB32 word.
  return static_cast<std::uint32_t>(a) << 24 | pm(r) << 16 | pm(g) << 8 | pm(b);
}

// Returns null on non-positive dimensions, missing pixels, a failed surface, an unknown kind, or
// too few pixel bytes for the layout.
cairo_surface_t* surfaceFrom(const pictures::PictureData& p) {
  if (p.width <= 0 || p.height <= 0 || !p.pixels) return nullptr;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, p.width, p.height);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  // Cairo needs a flush before its image data is written directly and cairo_surface_mark_dirty
  // after; the mark_dirty call comes below.
  cairo_surface_flush(s);
  auto* out = cairo_image_surface_get_data(s);
  // The stride can exceed width × 4, so each row is addressed by stride rather than by width.
  int stride = cairo_image_surface_get_stride(s);
  const std::size_t w = static_cast<std::size_t>(p.width), h = static_cast<std::size_t>(p.height);
  const std::uint8_t* px = p.pixels;
  // A negative pixelBytes counts as zero, so every size check below fails.
  const std::size_t available = static_cast<std::size_t>(std::max(p.pixelBytes, 0));
  auto row = [&](std::size_t y) { return reinterpret_cast<std::uint32_t*>(out + static_cast<std::size_t>(stride) * y); };
  bool ok = true;
  switch (p.kind) {
    case pictures::KindJpeg:
    case pictures::KindBmp:  // bottom-up rows of blue, green, red
      // The size is checked once, before any row is written; for example, a 10×4 picture needs 120
      // bytes with no row padding.
      ok = available >= w * h * 3;
      for (std::size_t y = 0; ok && y < h; ++y) {
        // Rows are stored bottom-up: output row 0 takes the last source row.
        const std::uint8_t* src = px + (h - 1 - y) * w * 3;
        for (std::size_t x = 0; x < w; ++x) row(y)[x] = argb(src[3 * x], src[3 * x + 1], src[3 * x + 2]);
      }
      break;
    case pictures::KindPng:  // top-down blue, green, red, straight alpha
      ok = available >= w * h * 4;
      for (std::size_t y = 0; ok && y < h; ++y) {
        const std::uint8_t* src = px + y * w * 4;
        for (std::size_t x = 0; x < w; ++x) row(y)[x] = argb(src[4 * x], src[4 * x + 1], src[4 * x + 2], src[4 * x + 3]);
      }
      break;
    case pictures::KindGif:
    case pictures::KindPcx8: {  // packed 8-bit bitmap: header, palette, rows padded to 4 bytes
      std::int32_t headerHeight;
      // The header's height field is at byte 8; a negative height marks top-down rows.
      std::memcpy(&headerHeight, px + 8, 4);
      bool topDown = headerHeight < 0;
      // Rows are padded up to a multiple of 4: a width of 10 gives 12 bytes per row.
      std::size_t rowBytes = (w + 3) & ~std::size_t{3};
      ok = available >= pictures::kPackedHeaderBytes + rowBytes * h;
      // The palette starts after the first 40 bytes. Each 4-byte entry begins blue, green, red, so
      // pixel index i reads palette + 4 × i.
      const std::uint8_t* palette = px + 40;
      for (std::size_t y = 0; ok && y < h; ++y) {
        const std::uint8_t* src = px + pictures::kPackedHeaderBytes + (topDown ? y : h - 1 - y) * rowBytes;
        for (std::size_t x = 0; x < w; ++x) {
          const std::uint8_t* c = palette + 4 * src[x];
          row(y)[x] = argb(c[0], c[1], c[2]);
        }
      }
      break;
    }
    case pictures::KindPcx1: {  // top-down rows padded to an even byte count, bit 7 leftmost, 1 white
      // Rows are padded to an even byte count: width 10 needs 2 bytes (stays 2), width 20 needs 3
      // (becomes 4).
      std::size_t rowBytes = ((w + 7) / 8 + 1) & ~std::size_t{1};
      ok = available >= rowBytes * h;
      for (std::size_t y = 0; ok && y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) {
          // Bit 7 is the leftmost pixel: x = 0 reads bit 7 of byte 0, x = 9 reads bit 6 of byte 1.
          bool white = (px[y * rowBytes + x / 8] >> (7 - x % 8)) & 1;
          row(y)[x] = white ? 0xFFFFFFFFu : 0xFF000000u;
        }
      break;
    }
    // Any other kind gives no surface, and decode then yields an empty picture.
    default: ok = false;
  }
  if (!ok) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  cairo_surface_mark_dirty(s);
  return s;
}

}  // namespace

// Empty or undecodable bytes give a picture with no surface, whose width and height are 0.
BackgroundPicture BackgroundPicture::decode(std::span<const std::uint8_t> fileBytes) {
  BackgroundPicture b;
  if (fileBytes.empty()) return b;
  pictures::PictureData* p = pictures::DecodePicture(fileBytes.data(), fileBytes.size());
  if (!p) return b;
  if (p->kind == pictures::KindIcon || p->kind == pictures::KindCursor) {
    // Icons and cursors come with their own transparency.
    platform::DeviceContext dc;
    pictures::RenderedPicture rendered;
    // The icon is rendered against white. Its ARGB surface gets an extra cairo reference, so it
    // outlives ReleaseRenderedPicture.
    if (pictures::RenderPicture(dc, *p, rendered, 0xFFFFFF) && rendered.icon && rendered.icon.argbSurface())
      b.surface_.reset(cairo_surface_reference(rendered.icon.argbSurface()), cairo_surface_destroy);
    pictures::ReleaseRenderedPicture(rendered);
  } else if (cairo_surface_t* s = surfaceFrom(*p)) {
    b.surface_.reset(s, cairo_surface_destroy);
  }
  // The decoder's data is freed on both paths once it has been converted or rendered.
  pictures::FreePicture(p);
  return b;
}

int BackgroundPicture::width() const { return surface_ ? cairo_image_surface_get_width(surface_.get()) : 0; }
int BackgroundPicture::height() const { return surface_ ? cairo_image_surface_get_height(surface_.get()) : 0; }

void paintBackground(cairo_t* cr, int width, int height, std::uint32_t colour, const BackgroundPicture& picture,
                     int mode) {
  // The sentinel colour becomes the fixed button-face grey.
  if (colour == kDefaultColour) colour = kButtonFaceColour;
  cairo_save(cr);
  // The colour is 0x00BBGGRR, so red comes from the low byte; 0x00F0F0F0 gives 240/255 on each
  // channel.
  cairo_set_source_rgb(cr, (colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0, ((colour >> 16) & 0xFF) / 255.0);
  cairo_rectangle(cr, 0, 0, width, height);
  cairo_fill(cr);
  cairo_surface_t* s = picture.surface();
  int pw = picture.width(), ph = picture.height();
  // The colour fill has already happened; with no picture or an empty area, nothing more is drawn.
  if (s && pw > 0 && ph > 0 && width > 0 && height > 0) {
    cairo_rectangle(cr, 0, 0, width, height);
    // The clip keeps tiled or scaled drawing inside the area.
    cairo_clip(cr);
    // At its own size (modes 0 and 1) the picture is doubled pixel for pixel on
    // a screen with a window scale of 2: exact colours, and the edges of a shape
    // cut from the picture's key colour meet its pixels without a fringe of the
    // key colour blended in. Scaled pictures (modes 2 and 3) are filtered.
    switch (mode) {
      case 1: {
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(s);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
        cairo_set_source(cr, pattern);
        cairo_paint(cr);
        cairo_pattern_destroy(pattern);
        break;
      }
      case 2: {
        // The scale never rises above 1. For a 200×100 area and a 400×100 picture, scale is 0.5,
        // the drawn size is 200×50, and the offset is (0, 25).
        double scale = std::min({1.0, static_cast<double>(width) / pw, static_cast<double>(height) / ph});
        double dw = pw * scale, dh = ph * scale;
        // Offsets are truncated to whole pixels.
        cairo_translate(cr, static_cast<int>((width - dw) / 2), static_cast<int>((height - dh) / 2));
        cairo_scale(cr, scale, scale);
        cairo_set_source_surface(cr, s, 0, 0);
        cairo_paint(cr);
        break;
      }
      case 3:
        // Each axis is scaled on its own, so the aspect ratio is not kept.
        cairo_scale(cr, static_cast<double>(width) / pw, static_cast<double>(height) / ph);
        cairo_set_source_surface(cr, s, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        break;
      // Mode 0 and any unrecognised mode draw at the top-left at natural size.
      default:
        cairo_set_source_surface(cr, s, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        break;
    }
  }
  // Restoring drops the clip, the transforms and the picture source set above.
  cairo_restore(cr);
}

}  // namespace qelto::forms
