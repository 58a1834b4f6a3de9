// Window shapes: a region that cuts both what a window shows and where it
// takes the mouse, on top-level and child windows alike.
#pragma once

#include <optional>

#include "platform/message.h"
#include "platform/region.h"

namespace qelto::platform {

// Gives the window a shape in window coordinates (from its outer
// rectangle's top-left corner); none gives back the whole rectangle. The
// window keeps a copy for its lifetime. With redraw the window repaints at
// once. False when the handle names no window.
bool setWindowRegion(WindowHandle window, const Region* region, bool redraw = true);
// The shape the window holds (a copy), or none.
std::optional<Region> windowRegion(WindowHandle window);

}  // namespace qelto::platform
