/*
 * Builds icons from raw pixels or from bitmaps and keeps each in a shared Impl: alpha icons hold
 * only a premultiplied ARGB surface, masked icons hold a colour image, an AND mask and an ARGB
 * copy derived from the two. drawIcon reads that Impl directly, painting alpha icons through cairo
 * inside the device context's clip and masked icons with two raster operations. A Cursor wraps
 * either a standard kind, cached as one object per kind, or an icon, and gdkCursor makes the GDK
 * cursor lazily for one display at a time. Copies share the Impl, and equality compares Impl
 * pointers only.
 */
#include "platform/icon_cursor.h"

#include <gdk/gdk.h>

#include <algorithm>

namespace qelto::platform {

// For alpha icons colour and mask stay empty and argb is the only image; masked icons fill all
// three.
struct Icon::Impl {
  int width = 0, height = 0;
  Point hotSpot;
  bool alpha = false;
  Bitmap colour;  // the XOR image (masked icons)
  Bitmap mask;    // the AND mask, white = transparent (masked icons)
  // Owned by the Impl and destroyed with it; shared by every copy of the Icon.
  cairo_surface_t* argb = nullptr;
  ~Impl() { cairo_surface_destroy(argb); }
};

namespace {

// Returns null instead of an error surface, so callers test a single pointer.
cairo_surface_t* newArgb(int w, int h) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  return s;
}

// Fills the ARGB image of a masked icon from its colour image and mask:
// opaque where the mask is black, transparent where it is white.
void fillArgbFromMask(cairo_surface_t* argb, const Bitmap& colour, const Bitmap& mask, int w, int h) {
  auto* out = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(argb));
  // Cairo's stride is in bytes; dividing by 4 gives 32-bit words per row, which may exceed the
  // width.
  int os = cairo_image_surface_get_stride(argb) / 4;
  const std::uint32_t* c = colour.beginAccess();
  const std::uint32_t* m = mask.beginAccess();
  int cs = colour.strideWords(), ms = mask.strideWords();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Only the RGB bits are tested, so a mask word 0xFFFFFFFF is transparent and 0xFF000000
      // opaque. Colour 0x123456 under a black mask gives 0xFF123456; under a white mask, colour 0
      // gives fully transparent 0 and any non-black colour gives opaque black.
      bool transparent = (m[y * ms + x] & 0x00FFFFFFu) != 0;
      std::uint32_t v = c[y * cs + x] & 0x00FFFFFFu;
      // An inverting pixel (mask white, colour not black) cannot be shown
      // in an ARGB image; it shows black.
      out[y * os + x] = !transparent ? (0xFF000000u | v) : v ? 0xFF000000u : 0u;
    }
  // Pixels were written behind cairo's back, so it must be told before the surface is read.
  cairo_surface_mark_dirty(argb);
}

}  // namespace

Icon Icon::fromPixels(int width, int height, std::span<const std::uint32_t> pixels, std::span<const std::uint8_t> mask,
                      Point hotSpot) {
  // Each side is limited to 1..4096, so the pixel count cannot overflow.
  if (width < 1 || height < 1 || width > 4096 || height > 4096) return {};
  std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // Mask rows are padded to whole 32-bit words: width 33 needs (33+31)/32 = 2 words, 8 bytes.
  std::size_t maskRow = static_cast<std::size_t>((width + 31) / 32 * 4);
  if (pixels.size() < count) return {};
  if (!mask.empty() && mask.size() < maskRow * static_cast<std::size_t>(height)) return {};
  auto impl = std::make_shared<Impl>();
  impl->width = width;
  impl->height = height;
  impl->hotSpot = hotSpot;
  // Only the first width × height pixels are checked; a single non-zero alpha byte selects the
  // alpha path and the mask is then ignored.
  impl->alpha = std::any_of(pixels.begin(), pixels.begin() + static_cast<std::ptrdiff_t>(count),
                            [](std::uint32_t p) { return (p >> 24) != 0; });
  impl->argb = newArgb(width, height);
  if (!impl->argb) return {};
  if (impl->alpha) {
    auto* out = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(impl->argb));
    int os = cairo_image_surface_get_stride(impl->argb) / 4;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
        std::uint32_t a = p >> 24;
        // Premultiplies with rounding: channel 200 at alpha 128 gives (25600+127)/255 = 100.
        auto pre = [a](std::uint32_t ch) { return (ch * a + 127) / 255; };
        out[y * os + x] = a << 24 | pre(p >> 16 & 0xFF) << 16 | pre(p >> 8 & 0xFF) << 8 | pre(p & 0xFF);
      }
    cairo_surface_mark_dirty(impl->argb);
  } else {
    impl->colour = Bitmap::create(width, height);
    impl->mask = Bitmap::createMonochrome(width, height);
    if (!impl->colour || !impl->mask) return {};
    std::uint32_t* c = impl->colour.beginAccess();
    std::uint32_t* m = impl->mask.beginAccess();
    int cs = impl->colour.strideWords(), ms = impl->mask.strideWords();
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        c[y * cs + x] = 0xFF000000u | (pixels[static_cast<std::size_t>(y) * width + x] & 0x00FFFFFFu);
        // Bits run most significant first: x = 10 reads byte 1, shift 7 − 2 = 5. With no mask
        // every bit is 0, so every pixel is opaque.
        bool bit = !mask.empty() && (mask[maskRow * static_cast<std::size_t>(y) + (x >> 3)] >> (7 - (x & 7)) & 1);
        m[y * ms + x] = bit ? 0xFFFFFFFFu : 0xFF000000u;
      }
    impl->colour.endAccess();
    impl->mask.endAccess();
    fillArgbFromMask(impl->argb, impl->colour, impl->mask, width, height);
  }
  Icon icon;
  icon.impl_ = std::move(impl);
  return icon;
}

Icon Icon::fromBitmaps(const Bitmap& colour, const Bitmap& mask, Point hotSpot) {
  if (!mask) return {};
  int w = mask.width();
  // Without a colour bitmap the mask holds both images stacked, so a 32×64 mask yields a 32×32
  // icon.
  int h = colour ? mask.height() : mask.height() / 2;
  if (w < 1 || h < 1) return {};
  if (colour && (colour.width() != w || colour.height() != h)) return {};
  auto impl = std::make_shared<Impl>();
  impl->width = w;
  impl->height = h;
  impl->hotSpot = hotSpot;
  impl->colour = Bitmap::create(w, h);
  impl->mask = Bitmap::createMonochrome(w, h);
  impl->argb = newArgb(w, h);
  // Any failed allocation yields no icon; alpha stays false, so these icons always draw through
  // the mask.
  if (!impl->colour || !impl->mask || !impl->argb) return {};
  DeviceContext dc;
  dc.selectBitmap(impl->colour);
  if (colour)
    bitBlt(dc, 0, 0, w, h, colour, 0, 0, kSrcCopy);
  else
    bitBlt(dc, 0, 0, w, h, mask, 0, h, kSrcCopy);  // black and white stay black and white
  DeviceContext mdc;
  mdc.selectBitmap(impl->mask);
  // Only the top h rows are copied, so the bottom half never reaches the AND mask.
  bitBlt(mdc, 0, 0, w, h, mask, 0, 0, kSrcCopy);
  fillArgbFromMask(impl->argb, impl->colour, impl->mask, w, h);
  Icon icon;
  icon.impl_ = std::move(impl);
  return icon;
}

// An empty icon reports zero sizes, the origin as hot spot, no alpha and no surface.
int Icon::width() const { return impl_ ? impl_->width : 0; }
int Icon::height() const { return impl_ ? impl_->height : 0; }
Point Icon::hotSpot() const { return impl_ ? impl_->hotSpot : Point{}; }
bool Icon::hasAlpha() const { return impl_ && impl_->alpha; }
cairo_surface_t* Icon::argbSurface() const { return impl_ ? impl_->argb : nullptr; }

GdkPixbuf* Icon::toPixbuf(int size) const {
  if (!impl_) return nullptr;
  // The pixbuf comes from the ARGB surface, so masked icons also arrive with transparency and
  // inverting pixels appear black.
  GdkPixbuf* own = gdk_pixbuf_get_from_surface(impl_->argb, 0, 0, impl_->width, impl_->height);
  if (!own || size <= 0 || (size == impl_->width && size == impl_->height)) return own;
  // A non-square icon is scaled to a square of the requested size.
  GdkPixbuf* scaled = gdk_pixbuf_scale_simple(own, size, size, GDK_INTERP_BILINEAR);
  g_object_unref(own);
  return scaled;
}

bool drawIcon(DeviceContext& dc, int x, int y, const Icon& icon, int w, int h) {
  // Fails without an icon or when the device context has no bitmap selected.
  if (!icon || !dc.bitmap()) return false;
  const Icon::Impl& im = *icon.impl_;
  if (w <= 0) w = im.width;
  if (h <= 0) h = im.height;
  if (im.alpha) {
    cairo_t* cr = cairo_create(dc.bitmap().surface());
    // Drawing is restricted to the device context's effective clip; an empty clip draws nothing.
    for (const Rect& r : dc.effectiveClip().rects()) cairo_rectangle(cr, r.left, r.top, r.width(), r.height());
    cairo_clip(cr);
    cairo_translate(cr, x, y);
    // After this scale, icon coordinates map onto the target: 32 pixels drawn at w = 64 gives
    // factor 2.
    cairo_scale(cr, static_cast<double>(w) / im.width, static_cast<double>(h) / im.height);
    cairo_set_source_surface(cr, im.argb, 0, 0);
    // At its own size (doubled only by a window scale) each pixel is repeated,
    // as block transfers do; stretched, it is interpolated.
    bool ownSize = w == im.width && h == im.height;
    cairo_pattern_set_filter(cairo_get_source(cr), ownSize ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    // PAD repeats the edge pixels, so interpolation at the border does not fade into transparency.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_rectangle(cr, 0, 0, im.width, im.height);
    cairo_fill(cr);
    cairo_destroy(cr);
    // The damage is the full target rectangle, even where the clip cut parts of it away.
    dc.noteDamage(Rect::fromSize(x, y, w, h));
    return true;
  }
  // Through the mask, then the image: black and white keep their meaning
  // whatever the device context's colours are.
  Colour text = dc.setTextColour(0);
  Colour back = dc.setBackgroundColour(rgb(255, 255, 255));
  StretchMode mode = dc.setStretchMode(StretchMode::ColourOnColour);
  // The AND pass leaves the screen where the mask is white and blackens it where it is black; the
  // XOR pass then lays the colour onto the black pixels and inverts the kept ones under non-black
  // colour. If the first blit fails the second is skipped.
  bool ok = stretchBlt(dc, x, y, w, h, im.mask, 0, 0, im.width, im.height, kSrcAnd) &&
            stretchBlt(dc, x, y, w, h, im.colour, 0, 0, im.width, im.height, kSrcInvert);
  // The saved colours and stretch mode are restored whether or not the blits succeeded.
  dc.setTextColour(text);
  dc.setBackgroundColour(back);
  dc.setStretchMode(mode);
  return ok;
}

// Only the GDK cursor for the most recently requested display is kept.
struct Cursor::Impl {
  bool standard = false;
  StandardCursor kind = StandardCursor::Arrow;
  Icon icon;
  GdkDisplay* display = nullptr;
  GdkCursor* cursor = nullptr;
  ~Impl() {
    if (cursor) g_object_unref(cursor);
  }
};

namespace {

// The window scale the display's windows are drawn at.
int displayScale(GdkDisplay* display) {
  GdkWindow* root = gdk_screen_get_root_window(gdk_display_get_default_screen(display));
  // Never below 1; when no root window is found, scale 1 is assumed.
  return root ? std::max(1, gdk_window_get_scale_factor(root)) : 1;
}

// A cursor's image at the window scale: each pixel repeated scale × scale
// times, with the surface's device scale telling the toolkit so. A cursor is
// small line art with a one-pixel outline; left to the toolkit it would be
// interpolated and come out blurred.
cairo_surface_t* cursorImage(const Icon& icon, int scale) {
  // A 32×32 icon at scale 2 becomes a 64×64 surface.
  int w = icon.width() * scale, h = icon.height() * scale;
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    return nullptr;
  }
  cairo_t* cr = cairo_create(image);
  cairo_scale(cr, scale, scale);
  cairo_set_source_surface(cr, icon.argbSurface(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  // SOURCE copies the icon's pixels, alpha included, without blending them.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  // The device scale makes the toolkit treat the surface as icon-sized, so the hot spot stays in
  // icon pixels.
  cairo_surface_set_device_scale(image, scale, scale);
  return image;
}

}  // namespace

Cursor Cursor::standard(StandardCursor which) {
  // One shared object per kind, so that equal standard cursors compare equal.
  static std::shared_ptr<Impl> cache[static_cast<int>(StandardCursor::Help) + 1];
  auto& slot = cache[static_cast<int>(which)];
  if (!slot) {
    slot = std::make_shared<Impl>();
    slot->standard = true;
    slot->kind = which;
  }
  Cursor c;
  c.impl_ = slot;
  return c;
}

Cursor Cursor::fromIcon(const Icon& icon) {
  if (!icon) return {};
  Cursor c;
  c.impl_ = std::make_shared<Impl>();
  c.impl_->icon = icon;
  return c;
}

bool Cursor::isStandard() const { return impl_ && impl_->standard; }
StandardCursor Cursor::standardKind() const { return impl_ ? impl_->kind : StandardCursor::Arrow; }
const Icon& Cursor::icon() const {
  // A static empty icon lets the reference stay valid when there is no cursor.
  static const Icon none;
  return impl_ ? impl_->icon : none;
}

GdkCursor* Cursor::gdkCursor(GdkDisplay* display) const {
  if (!impl_ || !display) return nullptr;
  // Asking for another display drops the old cursor and builds a new one.
  if (impl_->cursor && impl_->display == display) return impl_->cursor;
  if (impl_->cursor) g_object_unref(impl_->cursor);
  impl_->cursor = nullptr;
  impl_->display = display;
  if (impl_->standard) {
    // The names follow the order of StandardCursor; Arrow and UpArrow both map to "default",
    // AppStarting to "progress".
    static constexpr const char* kNames[] = {"default",     "text",        "wait",      "crosshair", "default",
                                             "nwse-resize", "nesw-resize", "ew-resize", "ns-resize", "move",
                                             "not-allowed", "pointer",     "progress",  "help"};
    impl_->cursor = gdk_cursor_new_from_name(display, kNames[static_cast<int>(impl_->kind)]);
    // Falls back to the left pointer when the cursor theme lacks the name.
    if (!impl_->cursor) impl_->cursor = gdk_cursor_new_for_display(display, GDK_LEFT_PTR);
  } else {
    Point hot = impl_->icon.hotSpot();
    cairo_surface_t* image = cursorImage(impl_->icon, displayScale(display));
    // If the image cannot be made, null is returned and the next call tries again, since no cursor
    // is cached.
    if (image) {
      impl_->cursor = gdk_cursor_new_from_surface(display, image, hot.x, hot.y);
      cairo_surface_destroy(image);
    }
  }
  return impl_->cursor;
}

}  // namespace qelto::platform
