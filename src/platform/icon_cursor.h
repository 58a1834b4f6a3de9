// Icons and cursors made from pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/bitmap.h"
#include "platform/device_context.h"
#include "platform/geometry.h"

typedef struct _GdkPixbuf GdkPixbuf;
typedef struct _GdkCursor GdkCursor;
typedef struct _GdkDisplay GdkDisplay;

namespace qelto::platform {

class Icon {
 public:
  Icon() = default;  // no icon

  // An icon (or a cursor's image) from top-down pixels.
  // pixels: width × height words 0xAARRGGBB with straight alpha (blue,
  //   green, red, alpha bytes in memory). When any alpha byte is above 0
  //   the alpha channel gives the transparency; otherwise the mask does.
  // mask: the AND mask, 1 bit per pixel, most significant first, top-down
  //   rows padded to 4 bytes; 1 = transparent (or, with a non-black colour
  //   pixel, inverting the screen). Empty: every pixel opaque.
  // None when the size is below 1 or the pixels or mask are short.
  static Icon fromPixels(int width, int height, std::span<const std::uint32_t> pixels,
                         std::span<const std::uint8_t> mask = {}, Point hotSpot = {});
  // From a colour bitmap and a monochrome mask of the same size (mask white
  // = transparent). Without a colour bitmap the mask is twice as high: its
  // top half is the AND mask, its bottom half the XOR image.
  static Icon fromBitmaps(const Bitmap& colour, const Bitmap& mask, Point hotSpot = {});

  explicit operator bool() const { return impl_ != nullptr; }
  bool operator==(const Icon& o) const { return impl_ == o.impl_; }
  int width() const;
  int height() const;
  Point hotSpot() const;
  bool hasAlpha() const;

  // The image as premultiplied ARGB (transparent where masked; inverting
  // pixels shown black), for GDK icons and cursors.
  cairo_surface_t* argbSurface() const;
  // A new pixbuf of size × size (the icon's own size when 0); the caller unrefs it.
  GdkPixbuf* toPixbuf(int size = 0) const;

 private:
  friend bool drawIcon(DeviceContext&, int, int, const Icon&, int, int);
  struct Impl;
  std::shared_ptr<const Impl> impl_;
};

// Draws the icon with its top-left corner at (x, y), stretched to w × h
// (0 takes the icon's own size): alpha icons blend, masked icons go through
// their AND mask then their XOR image.
bool drawIcon(DeviceContext& dc, int x, int y, const Icon& icon, int w = 0, int h = 0);

// The system's standard pointers.
enum class StandardCursor { Arrow, IBeam, Wait, Cross, UpArrow, SizeNWSE, SizeNESW, SizeWE, SizeNS, SizeAll, No, Hand, AppStarting, Help };

class Cursor {
 public:
  Cursor() = default;  // no cursor (a window without one shows its parent's)
  static Cursor standard(StandardCursor which);
  // A cursor from an icon's image and hot spot.
  static Cursor fromIcon(const Icon& icon);

  explicit operator bool() const { return impl_ != nullptr; }
  bool operator==(const Cursor& o) const { return impl_ == o.impl_; }
  bool isStandard() const;
  StandardCursor standardKind() const;
  const Icon& icon() const;

  // The GDK cursor for the display, made on first use and kept; owned by
  // the Cursor (do not unref).
  GdkCursor* gdkCursor(GdkDisplay* display) const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace qelto::platform
