// The screen and work-area rectangles the window component centres and
// maximises forms on.
#pragma once

#include "platform/geometry.h"

namespace qelto::forms {

// Size of the primary monitor (0 × 0 without a display).
platform::Size primaryScreenSize();
// The work area of the monitor nearest to a rectangle (the primary work
// area when no monitor information is available).
platform::Rect workAreaNear(const platform::Rect& r);

}  // namespace qelto::forms
