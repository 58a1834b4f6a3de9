/*
 * Painting helpers for controls. They draw 3-D and gradient borders from one-pixel rings, render
 * gradient fills with cairo, centre a picture rectangle, and copy the parent's painting as a
 * see-through background. Gradient fills and parent copies are drawn into a temporary bitmap at
 * the context's scale, then copied in with one bitBlt.
 */
#include "controls/control_paint.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/message_queue.h"
#include "platform/window.h"

namespace qelto::controls {

namespace pw = qelto::platform;

namespace {

constexpr pw::Colour kBlack = pw::rgb(0, 0, 0);
constexpr pw::Colour kShadow = pw::rgb(160, 160, 160);
constexpr pw::Colour kDarkShadow = pw::rgb(105, 105, 105);
constexpr pw::Colour kLight = pw::rgb(227, 227, 227);
constexpr pw::Colour kHighlight = pw::rgb(255, 255, 255);

void line(pw::DeviceContext& dc, int x, int y, int w, int h, pw::Colour c) {
  pw::fillRect(dc, pw::Rect::fromSize(x, y, w, h), pw::Brush::solid(c));
}

// One ring of a 3-D edge: top and left in one colour, bottom and right in another.
pw::Rect ring(pw::DeviceContext& dc, const pw::Rect& r, pw::Colour topLeft, pw::Colour bottomRight) {
  // An empty rectangle is returned untouched, so nested rings on a tiny rectangle stop drawing
  // instead of drawing at negative sizes.
  if (r.width() <= 0 || r.height() <= 0) return r;
  line(dc, r.left, r.top, r.width(), 1, topLeft);
  line(dc, r.left, r.top, 1, r.height(), topLeft);
  line(dc, r.left, r.bottom - 1, r.width(), 1, bottomRight);
  line(dc, r.right - 1, r.top, 1, r.height(), bottomRight);
  return r.inflate(-1, -1);
}

void setSource(cairo_pattern_t* pattern, std::span<const pw::Colour> colours, bool mirrored) {
  auto stop = [&](double at, pw::Colour c) {
    cairo_pattern_add_color_stop_rgb(pattern, at, pw::redOf(c) / 255.0, pw::greenOf(c) / 255.0, pw::blueOf(c) / 255.0);
  };
  std::size_t n = colours.size();
  for (std::size_t i = 0; i < n; ++i) {
    double at = n == 1 ? 0 : static_cast<double>(i) / static_cast<double>(n - 1);
    if (mirrored) {
      // Mirrored, each colour gets two stops symmetric about the centre: three colours put c0 at 0
      // and 1, c1 at 0.25 and 0.75, and c2 twice at 0.5.
      stop(at / 2, colours[i]);
      stop(1 - at / 2, colours[i]);
    } else {
      stop(at, colours[i]);
    }
  }
}

pw::Colour mix(std::span<const pw::Colour> colours, double at) {
  if (colours.size() == 1) return colours[0];
  // Example with three colours at 0.75: pos 1.5, i 1, f 0.5, halfway between the second and third;
  // at 1.0 i is capped at 1 and f is 1, giving the last colour.
  double pos = std::clamp(at, 0.0, 1.0) * static_cast<double>(colours.size() - 1);
  std::size_t i = std::min(static_cast<std::size_t>(pos), colours.size() - 2);
  double f = pos - static_cast<double>(i);
  auto channel = [&](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * f)); };
  pw::Colour a = colours[i], b = colours[i + 1];
  return pw::rgb(channel(pw::redOf(a), pw::redOf(b)), channel(pw::greenOf(a), pw::greenOf(b)),
                 channel(pw::blueOf(a), pw::blueOf(b)));
}

}  // namespace

pw::Rect drawBorder(pw::DeviceContext& dc, const pw::Rect& r, int style) {
  switch (style) {
    case 1:
      // Styles 1 and 2 draw two rings with shadow and light swapped, 3 one ring, 4 a shadow ring
      // inside a light one, 5 a black line. The result is the area inside the border; other styles
      // draw nothing.
      return ring(dc, ring(dc, r, kShadow, kHighlight), kDarkShadow, kLight);
    case 2:
      return ring(dc, ring(dc, r, kLight, kDarkShadow), kHighlight, kShadow);
    case 3:
      return ring(dc, r, kShadow, kHighlight);
    case 4:
      return ring(dc, ring(dc, r, kShadow, kHighlight), kHighlight, kShadow);
    case 5:
      return ring(dc, r, kBlack, kBlack);
    default:
      return r;
  }
}

std::vector<pw::Colour> gradientColours(std::span<const std::uint32_t> colours) {
  std::vector<pw::Colour> out;
  for (std::uint32_t c : colours)
    if (c != pw::kDefaultColour) out.push_back(c & 0xFFFFFF);
  return out;
}

void drawGradientFrame(pw::DeviceContext& dc, const pw::Rect& r, int width, std::span<const pw::Colour> colours) {
  if (colours.empty()) return;
  pw::Rect cur = r;
  for (int i = 0; i < width && !cur.isEmpty(); ++i) {
    // Colours run from the outer ring inward: width 3 samples the gradient at 0, 0.5 and 1.
    pw::Colour c = mix(colours, width > 1 ? static_cast<double>(i) / (width - 1) : 0);
    cur = ring(dc, cur, c, c);
  }
}

void fillGradient(pw::DeviceContext& dc, const pw::Rect& r, int mode, std::span<const pw::Colour> colours) {
  if (r.isEmpty() || colours.empty()) return;
  pw::Bitmap tile = pw::Bitmap::create(r.width(), r.height(), dc.bitmap().scale());  // smooth at the screen's resolution
  if (!tile) return;
  double w = r.width(), h = r.height();
  cairo_pattern_t* pattern = nullptr;
  switch (mode) {
    case 1:
      pattern = cairo_pattern_create_linear(0, 0, w, 0);
      break;
    case 2:
      pattern = cairo_pattern_create_linear(0, 0, 0, h);
      break;
    case 3:
      pattern = cairo_pattern_create_linear(0, 0, w, 0);
      break;
    case 4:
      pattern = cairo_pattern_create_linear(0, 0, 0, h);
      break;
    case 5:
      pattern = cairo_pattern_create_linear(0, 0, w, h);
      break;
    case 6:
      pattern = cairo_pattern_create_linear(0, h, w, 0);
      break;
    default:
      // Modes 7, 8 and any other value use a radial pattern centred in the rectangle whose radius
      // reaches the corners; mode 8 reverses the colours so the last sits in the centre.
      pattern = cairo_pattern_create_radial(w / 2, h / 2, 0, w / 2, h / 2, std::hypot(w, h) / 2);
      break;
  }
  std::vector<pw::Colour> order(colours.begin(), colours.end());
  if (mode == 8) std::reverse(order.begin(), order.end());
  // Modes 3 and 4 are the horizontal and vertical gradients mirrored about the middle.
  setSource(pattern, order, mode == 3 || mode == 4);
  cairo_t* cr = cairo_create(tile.surface());
  cairo_set_source(cr, pattern);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_pattern_destroy(pattern);
  cairo_surface_flush(tile.surface());
  pw::bitBlt(dc, r.left, r.top, r.width(), r.height(), tile, 0, 0, pw::kSrcCopy);
}

pw::Rect fittedRect(const pw::Rect& area, pw::Size picture) {
  int w = picture.width, h = picture.height;
  if (w <= 0 || h <= 0) return {};
  if (w > area.width() || h > area.height()) {
    // Only a picture larger than the area shrinks, keeping its proportions. Example: 200x100 into
    // 100x100 scales by 0.5 to 100x50, centred 25 pixels down.
    double scale = std::min(static_cast<double>(area.width()) / w, static_cast<double>(area.height()) / h);
    w = std::max(1, static_cast<int>(w * scale));
    h = std::max(1, static_cast<int>(h * scale));
  }
  return pw::Rect::fromSize(area.left + (area.width() - w) / 2, area.top + (area.height() - h) / 2, w, h);
}

void paintParentBackground(pw::WindowHandle window, pw::DeviceContext& dc, const pw::Rect& r) {
  pw::WindowHandle parent = pw::parentWindow(window);
  if (!parent || r.isEmpty()) return;
  // At the back buffer's scale: the parent's drawing keeps its resolution.
  pw::Bitmap under = pw::Bitmap::create(r.width(), r.height(), dc.bitmap().scale());
  if (!under) return;
  // Our rectangle in the parent's client coordinates.
  pw::Point origin = pw::screenToClient(parent, pw::clientToScreen(window, {r.left, r.top}));
  pw::Rect area = pw::Rect::fromSize(origin.x, origin.y, r.width(), r.height());
  cairo_t* cr = cairo_create(under.surface());
  // The parent paints in its own coordinates, so the context is shifted to put our rectangle at
  // the bitmap's origin and clipped to it. The parent receives the cairo context and the area as
  // its paint message's parameters.
  cairo_translate(cr, -origin.x, -origin.y);
  cairo_rectangle(cr, area.left, area.top, area.width(), area.height());
  cairo_clip(cr);
  pw::sendMessage(parent, pw::msg::kPaint, reinterpret_cast<pw::MessageParam>(cr),
                  reinterpret_cast<pw::MessageParam>(&area));
  cairo_destroy(cr);
  cairo_surface_flush(under.surface());
  pw::bitBlt(dc, r.left, r.top, r.width(), r.height(), under, 0, 0, pw::kSrcCopy);
}

}  // namespace qelto::controls
