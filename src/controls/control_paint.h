// Drawing shared by the drawn controls: border styles, gradients, pictures
// placed by mode, and what the parent shows beneath a transparent control.
#pragma once

#include <span>

#include "platform/bitmap.h"
#include "platform/device_context.h"
#include "platform/message.h"

namespace qelto::controls {

// Border styles 0 none, 1 sunken, 2 raised, 3 thin sunken, 4 etched frame,
// 5 single line, drawn inside the rectangle; answers the rectangle left inside.
platform::Rect drawBorder(platform::DeviceContext& dc, const platform::Rect& r, int style);

// The colours of a gradient that are set (not 0xFF000000), in order.
std::vector<platform::Colour> gradientColours(std::span<const std::uint32_t> colours);

// A frame of `width` pixels inside r, shading from the first colour at the
// outer edge to the last at the inner edge.
void drawGradientFrame(platform::DeviceContext& dc, const platform::Rect& r, int width,
                       std::span<const platform::Colour> colours);

// Fills r with a gradient: 1 left to right, 2 top to bottom, 3 and 4 the same
// mirrored about the middle, 5 top-left to bottom-right, 6 bottom-left to
// top-right, 7 from the centre outwards, 8 from the edges inwards.
void fillGradient(platform::DeviceContext& dc, const platform::Rect& r, int mode,
                  std::span<const platform::Colour> colours);

// Where a picture of the given size goes in an area by the fitting rule:
// centred at its own size, scaled down keeping its proportions when it is
// larger than the area in either direction; never enlarged.
platform::Rect fittedRect(const platform::Rect& area, platform::Size picture);

// Draws what window's parent paints beneath window's client rectangle r
// (client coordinates) into dc at r, so that a control shows through.
void paintParentBackground(platform::WindowHandle window, platform::DeviceContext& dc, const platform::Rect& r);

}  // namespace qelto::controls
