/*
 * Reads the X server's current cursor image through XFixes and copies its size, hot spot and
 * pixels into a PointerShape.
 */
#include "pointer_probe.h"

#include <X11/extensions/Xfixes.h>
#include <gdk/gdkx.h>

namespace qelto::platform::testing {

PointerShape currentPointer() {
  Display* dpy = gdk_x11_get_default_xdisplay();
  // Flushes pending requests first, so a cursor change made just before is seen.
  XSync(dpy, False);
  XFixesCursorImage* image = XFixesGetCursorImage(dpy);
  if (!image) return {};
  PointerShape s{image->width, image->height, image->xhot, image->yhot, {}};
  for (int i = 0; i < image->width * image->height; ++i) s.pixels.push_back(static_cast<std::uint32_t>(image->pixels[i]));
  XFree(image);
  return s;
}

}  // namespace qelto::platform::testing
