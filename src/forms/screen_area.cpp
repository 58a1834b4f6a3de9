/*
 * Asks GDK's default display for the primary monitor's size and for the work area of the monitor
 * under a rectangle's centre. Without a display or monitor, both return an empty value.
 */
#include "forms/screen_area.h"

#include <gdk/gdk.h>

namespace qelto::forms {

namespace {

GdkMonitor* primaryMonitor(GdkDisplay* display) {
  // When no monitor is marked primary, the first monitor is used.
  GdkMonitor* m = gdk_display_get_primary_monitor(display);
  return m ? m : gdk_display_get_monitor(display, 0);
}

}  // namespace

platform::Size primaryScreenSize() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return {};
  GdkMonitor* m = primaryMonitor(display);
  if (!m) return {};
  GdkRectangle g;
  gdk_monitor_get_geometry(m, &g);
  return {g.width, g.height};
}

platform::Rect workAreaNear(const platform::Rect& r) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return {};
  // The monitor is the one under the rectangle's centre. For left 100 and width 200, x is 200.
  GdkMonitor* m = gdk_display_get_monitor_at_point(display, r.left + r.width() / 2, r.top + r.height() / 2);
  if (!m) m = primaryMonitor(display);
  if (!m) return {};
  GdkRectangle g;
  gdk_monitor_get_workarea(m, &g);
  return platform::Rect::fromSize(g.x, g.y, g.width, g.height);
}

}  // namespace qelto::forms
