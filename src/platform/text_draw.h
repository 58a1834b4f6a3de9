// Text drawing and measuring for GBK texts through Pango.
#pragma once

#include <string_view>

#include "platform/device_context.h"
#include "platform/geometry.h"

namespace qelto::platform {

// Text layout flags, the bit values of the original platform.
enum TextFormat : unsigned {
  kTextLeft = 0x0,
  kTextCentre = 0x1,
  kTextRight = 0x2,
  kTextTop = 0x0,
  kTextVCentre = 0x4,  // single line only
  kTextBottom = 0x8,   // single line only
  kTextWordBreak = 0x10,
  kTextSingleLine = 0x20,
  kTextExpandTabs = 0x40,
  kTextNoClip = 0x100,
  kTextCalcRect = 0x400,  // measure only: rect gets the text's width and height
  kTextNoPrefix = 0x800,  // "&" is shown as is; otherwise "&x" underlines x and "&&" is "&"
};

// Draws a GBK text in the rectangle with the device context's font, text
// colour and background (an opaque background fills the text's own box).
// Without kTextSingleLine, CR LF, CR and LF break lines; with it they are
// left out. Clipped to the rectangle unless kTextNoClip. Returns the height
// of the text drawn (0 for an empty text). With kTextCalcRect nothing is
// drawn and the rectangle's right and bottom are set to fit the text (for
// word-wrapped text, within the rectangle's width).
int drawText(DeviceContext& dc, std::string_view gbkText, Rect& rect, unsigned format);

// Width and height of a GBK text on one line with the device context's font.
Size textExtent(const DeviceContext& dc, std::string_view gbkText);

// Draws a GBK text on one line with its top-left corner at (x, y).
void textOut(DeviceContext& dc, int x, int y, std::string_view gbkText);

}  // namespace qelto::platform
