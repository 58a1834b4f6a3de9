/*
 * Applies a shape region to the toolkit widget for both drawing and input, and keeps the unshifted
 * copy in the window's draw state, where painting and presenting clip to it.
 */
#include "platform/window_shape.h"

#include <gtk/gtk.h>

#include "platform/native_window.h"
#include "platform/window.h"
#include "platform/window_draw_state.h"
#include "platform/window_menu.h"

namespace qelto::platform {

bool setWindowRegion(WindowHandle window, const Region* region, bool redraw) {
  auto state = detail::drawState(window);
  if (!state) return false;
  bool child = parentWindow(window) != 0;
  // A child's toolkit window is its outer rectangle; a top-level's is its
  // menu bar and client area, inside the frame a window manager adds.
  GtkWidget* target = child ? windowWidget(window) : toplevelWidget(window);
  if (!target) return false;
  if (region) {
    Region shape = *region;
    if (!child) {
      Rect outer = screenRect(window), client = clientScreenRect(window);
      // Moves the shape from outer-rectangle coordinates to a toolkit window that starts at the
      // menu bar's top: outer top 100, client top 130 and bar 20 give a y offset of 100 minus 110,
      // that is -10.
      shape.offset(outer.left - client.left, outer.top - (client.top - menuBarHeight(window)));
    }
    gtk_widget_shape_combine_region(target, shape.native());
    gtk_widget_input_shape_combine_region(target, shape.native());
    state->shape = *region;
  } else {
    gtk_widget_shape_combine_region(target, nullptr);
    gtk_widget_input_shape_combine_region(target, nullptr);
    state->shape.reset();
  }
  if (redraw) {
    // Invalidates all of the window, then repaints it at once.
    invalidate(window, nullptr);
    updateNow(window);
  }
  return true;
}

std::optional<Region> windowRegion(WindowHandle window) {
  auto state = detail::drawState(window);
  if (!state) return std::nullopt;
  return state->shape;
}

}  // namespace qelto::platform
