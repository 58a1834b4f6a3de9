// Screenshots of the screen, of a window of ours, or of any X window, as PNG files.
#include "platform/screenshot.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>

#include "platform/window.h"

namespace qelto::platform {
namespace {

// Saves an area of the screen given in the X server's pixels. The toolkit
// reads the root window by logical pixels and answers with the X server's, so
// at a window scale above 1 the logical area around it is read and cut to it.
bool saveDeviceArea(int x, int y, int w, int h, const std::string& path) {
  GdkWindow* root = gdk_get_default_root_window();
  if (!root) return false;
  int s = std::max(1, gdk_window_get_scale_factor(root));
  int rw = gdk_window_get_width(root) * s, rh = gdk_window_get_height(root) * s;
  int x0 = std::max(0, x), y0 = std::max(0, y);
  int x1 = std::min(rw, x + w), y1 = std::min(rh, y + h);
  if (x1 <= x0 || y1 <= y0) return false;
  int lx0 = x0 / s, ly0 = y0 / s, lx1 = (x1 + s - 1) / s, ly1 = (y1 + s - 1) / s;
  gdk_display_sync(gdk_display_get_default());
  GdkPixbuf* logical = gdk_pixbuf_get_from_window(root, lx0, ly0, lx1 - lx0, ly1 - ly0);
  if (!logical) return false;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_subpixbuf(logical, x0 - lx0 * s, y0 - ly0 * s, x1 - x0, y1 - y0);
  g_object_unref(logical);
  if (!pixbuf) return false;
  GError* error = nullptr;
  bool ok = gdk_pixbuf_save(pixbuf, path.c_str(), "png", &error, nullptr);
  if (error) g_error_free(error);
  g_object_unref(pixbuf);
  return ok;
}

int screenScale() {
  GdkWindow* root = gdk_get_default_root_window();
  return root ? std::max(1, gdk_window_get_scale_factor(root)) : 1;
}

}  // namespace

bool saveScreenScreenshot(const std::string& pngPath) {
  GdkWindow* root = gdk_get_default_root_window();
  int s = screenScale();
  return root && saveDeviceArea(0, 0, gdk_window_get_width(root) * s, gdk_window_get_height(root) * s, pngPath);
}

bool saveWindowScreenshot(WindowHandle window, const std::string& pngPath) {
  if (!isWindow(window)) return false;
  Rect r = screenRect(window);
  int s = screenScale();
  return saveDeviceArea(r.left * s, r.top * s, r.width() * s, r.height() * s, pngPath);
}

bool saveXWindowScreenshot(unsigned long xid, const std::string& pngPath) {
  Display* dpy = gdk_x11_get_default_xdisplay();
  XWindowAttributes a;
  gdk_x11_display_error_trap_push(gdk_display_get_default());
  Status ok = XGetWindowAttributes(dpy, xid, &a);
  int x = 0, y = 0;
  Window child;
  if (ok) XTranslateCoordinates(dpy, xid, DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
  if (gdk_x11_display_error_trap_pop(gdk_display_get_default()) || !ok) return false;
  return saveDeviceArea(x, y, a.width, a.height, pngPath);
}

}  // namespace qelto::platform
