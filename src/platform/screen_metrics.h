// Screen size, monitor work areas, pointer position and colour depth.
#pragma once

#include "platform/geometry.h"

namespace qelto::platform {

// Size of the primary monitor in pixels; 0 × 0 without a display.
Size screenSize();
// The work area (the monitor less panels and docks) of the monitor nearest
// to the rectangle, in screen coordinates.
Rect workAreaNearest(const Rect& r);
// The full bounds of the monitor nearest to the rectangle.
Rect monitorBoundsNearest(const Rect& r);
// The pointer position in screen coordinates.
Point cursorPosition();
// Bits per pixel of the display's current mode (32 for true colour).
int displayBitsPerPixel();

}  // namespace qelto::platform
