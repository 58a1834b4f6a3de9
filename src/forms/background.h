// A form's background: its colour and its picture drawn by picture mode.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <span>

namespace qelto::forms {

// The colour 0xFF000000 stands for the system's button-face colour.
constexpr std::uint32_t kDefaultColour = 0xFF000000;
constexpr std::uint32_t kButtonFaceColour = 0x00F0F0F0;

// A decoded background picture as a cairo surface (none for empty or
// undecodable bytes).
class BackgroundPicture {
 public:
  static BackgroundPicture decode(std::span<const std::uint8_t> fileBytes);
  cairo_surface_t* surface() const { return surface_.get(); }
  int width() const;
  int height() const;

 private:
  std::shared_ptr<cairo_surface_t> surface_;
};

// Fills the client area with the colour (0x00BBGGRR), then draws the
// picture: mode 0 at the top-left at natural size, 1 tiled from the
// top-left, 2 centred (scaled down keeping the aspect ratio when larger than
// the area), 3 stretched to the area.
void paintBackground(cairo_t* cr, int width, int height, std::uint32_t colour, const BackgroundPicture& picture,
                     int mode);

}  // namespace qelto::forms
