// Screenshots of the screen, of a window of ours, or of any X window, as PNG files.
#include "platform/screenshot.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>

#include "platform/window.h"

namespace qelto::platform {
namespace {

bool saveRootArea(int x, int y, int w, int h, const std::string& path) {
  GdkWindow* root = gdk_get_default_root_window();
  if (!root) return false;
  int rw = gdk_window_get_width(root), rh = gdk_window_get_height(root);
  int x0 = std::max(0, x), y0 = std::max(0, y);
  int x1 = std::min(rw, x + w), y1 = std::min(rh, y + h);
  if (x1 <= x0 || y1 <= y0) return false;
  gdk_display_sync(gdk_display_get_default());
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(root, x0, y0, x1 - x0, y1 - y0);
  if (!pixbuf) return false;
  GError* error = nullptr;
  bool ok = gdk_pixbuf_save(pixbuf, path.c_str(), "png", &error, nullptr);
  if (error) g_error_free(error);
  g_object_unref(pixbuf);
  return ok;
}

}  // namespace

bool saveScreenScreenshot(const std::string& pngPath) {
  GdkWindow* root = gdk_get_default_root_window();
  return root && saveRootArea(0, 0, gdk_window_get_width(root), gdk_window_get_height(root), pngPath);
}

bool saveWindowScreenshot(WindowHandle window, const std::string& pngPath) {
  if (!isWindow(window)) return false;
  Rect r = screenRect(window);
  return saveRootArea(r.left, r.top, r.width(), r.height(), pngPath);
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
  return saveRootArea(x, y, a.width, a.height, pngPath);
}

}  // namespace qelto::platform
