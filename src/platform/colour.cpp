/*
 * Maps each system colour to a fixed RGB value and resolves property colours, turning the default
 * marker into the button-face colour.
 */
#include "platform/colour.h"

namespace qelto::platform {

Colour systemColour(SystemColour which) {
  switch (which) {
    case SystemColour::ButtonFace: return rgb(240, 240, 240);
    case SystemColour::ButtonText: return rgb(0, 0, 0);
    case SystemColour::Window: return rgb(255, 255, 255);
    case SystemColour::WindowText: return rgb(0, 0, 0);
    case SystemColour::Highlight: return rgb(0, 120, 215);
    case SystemColour::HighlightText: return rgb(255, 255, 255);
    case SystemColour::GrayText: return rgb(109, 109, 109);
  }
  // Reached only for a value outside the enumeration; gives black.
  return 0;
}

Colour resolveColour(Colour c) {
  return c == kDefaultColour ? systemColour(SystemColour::ButtonFace) : (c & 0x00FFFFFFu);
}

}  // namespace qelto::platform
