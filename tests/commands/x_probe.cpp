/*
 * Reads window state straight from the X server through GDK's default Xlib display: a window's
 * position in root coordinates, its window-manager frame, whether it is viewable, and its bounding
 * shape rectangles. Each function makes its own queries and keeps no state between calls.
 */
#include "x_probe.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>

namespace qelto::testing {

namespace {
Display* display() { return gdk_x11_get_default_xdisplay(); }
}  // namespace

platform::Rect xGeometry(unsigned long xid) {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(display(), xid, &a)) return {};
  int x = 0, y = 0;
  Window child;
  // The attributes give a position relative to the parent only, so translating the window's origin
  // (0,0) to the root gives its absolute position.
  XTranslateCoordinates(display(), xid, DefaultRootWindow(display()), 0, 0, &x, &y, &child);
  return platform::Rect::fromSize(x, y, a.width, a.height);
}

platform::Rect xFrameGeometry(unsigned long xid) {
  Window cur = xid;
  for (;;) {
    Window root, parent, *kids = nullptr;
    unsigned n;
    // Climbs until the ancestor whose parent is the root; the child lists are not used, so each is
    // freed at once.
    if (!XQueryTree(display(), cur, &root, &parent, &kids, &n)) return {};
    if (kids) XFree(kids);
    if (parent == root) break;
    cur = parent;
  }
  XWindowAttributes a{};
  XGetWindowAttributes(display(), cur, &a);
  // The ancestor is a child of the root, so its x and y are already root coordinates.
  return platform::Rect::fromSize(a.x, a.y, a.width, a.height);
}

bool xViewable(unsigned long xid) {
  XWindowAttributes a{};
  return xid && XGetWindowAttributes(display(), xid, &a) && a.map_state == IsViewable;
}

std::vector<platform::Rect> xShapeRectangles(unsigned long xid) {
  // Flushes pending requests first, so a shape set just before is what the server reports.
  XSync(display(), False);
  int count = 0, ordering = 0;
  XRectangle* rects = XShapeGetRectangles(display(), xid, ShapeBounding, &count, &ordering);
  std::vector<platform::Rect> out;
  for (int i = 0; i < count; ++i)
    out.push_back(platform::Rect::fromSize(rects[i].x, rects[i].y, rects[i].width, rects[i].height));
  if (rects) XFree(rects);
  return out;
}

}  // namespace qelto::testing
