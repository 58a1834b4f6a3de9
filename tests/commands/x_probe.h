// What the X server holds for our windows, read directly from it (kept apart
// from the tests so that Xlib's macros stay out of them).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/geometry.h"

namespace qelto::testing {

// The geometry of an X window in root coordinates.
platform::Rect xGeometry(unsigned long xid);
// The geometry of the root's child holding the window (a window manager's frame).
platform::Rect xFrameGeometry(unsigned long xid);
// Whether the window is mapped and viewable.
bool xViewable(unsigned long xid);
// The rectangles of the window's bounding shape (one rectangle of the whole
// window when it has no shape).
std::vector<platform::Rect> xShapeRectangles(unsigned long xid);

}  // namespace qelto::testing
