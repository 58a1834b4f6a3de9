/*
 * Answers screen questions through GDK's default display. nearestMonitor picks the monitor with
 * the largest overlap with a rectangle, or the closest one when none overlaps; workAreaNearest and
 * monitorBoundsNearest share it and differ only in which rectangle they read from that monitor.
 * Without a display, the functions return zero values, except displayBitsPerPixel, which returns
 * 32.
 */
#include "platform/screen_metrics.h"

#include <gdk/gdk.h>

#include <climits>
#include <cmath>

namespace qelto::platform {

namespace {

Rect toRect(const GdkRectangle& r) { return Rect::fromSize(r.x, r.y, r.width, r.height); }

// The monitor sharing the most area with the rectangle, or the nearest one.
GdkMonitor* nearestMonitor(GdkDisplay* display, const Rect& r) {
  int n = gdk_display_get_n_monitors(display);
  GdkMonitor* best = nullptr;
  // Starting bestArea at -1 lets the first overlapping monitor win; bestDistance only decides
  // while no monitor has overlapped.
  long long bestArea = -1, bestDistance = LLONG_MAX;
  for (int i = 0; i < n; ++i) {
    GdkMonitor* m = gdk_display_get_monitor(display, i);
    GdkRectangle g;
    gdk_monitor_get_geometry(m, &g);
    Rect mr = toRect(g);
    Rect common = mr.intersect(r);
    long long area = static_cast<long long>(common.width()) * common.height();
    if (area > 0) {
      if (area > bestArea) {
        bestArea = area;
        best = m;
      }
      continue;
    }
    // After any overlap has been found, disjoint monitors are skipped, so a closer but disjoint
    // monitor never replaces an overlapping one.
    if (bestArea > 0) continue;
    // This is the gap on each axis, 0 when the ranges overlap; with a rectangle right edge of 100
    // and a monitor left edge of 150, dx is 50 and, with dy 0, d is 2500. Squared distances
    // compare without a square root.
    long long dx = r.right <= mr.left ? mr.left - r.right : r.left >= mr.right ? r.left - mr.right : 0;
    long long dy = r.bottom <= mr.top ? mr.top - r.bottom : r.top >= mr.bottom ? r.top - mr.bottom : 0;
    long long d = dx * dx + dy * dy;
    if (d < bestDistance) {
      bestDistance = d;
      best = m;
    }
  }
  return best;
}

}  // namespace

Size screenSize() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return {};
  GdkMonitor* m = gdk_display_get_primary_monitor(display);
  // Falls back to the first monitor when none is marked primary.
  if (!m && gdk_display_get_n_monitors(display) > 0) m = gdk_display_get_monitor(display, 0);
  if (!m) return {};
  GdkRectangle g;
  gdk_monitor_get_geometry(m, &g);
  return {g.width, g.height};
}

Rect workAreaNearest(const Rect& r) {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* m = display ? nearestMonitor(display, r) : nullptr;
  if (!m) return {};
  GdkRectangle g;
  gdk_monitor_get_workarea(m, &g);
  return toRect(g);
}

Rect monitorBoundsNearest(const Rect& r) {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* m = display ? nearestMonitor(display, r) : nullptr;
  if (!m) return {};
  GdkRectangle g;
  gdk_monitor_get_geometry(m, &g);
  return toRect(g);
}

Point cursorPosition() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return {};
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  // The logical pixel that covers the pointer's pixel, as input events give it
  // (the toolkit's whole-number position rounds at a window scale above 1).
  double x = 0, y = 0;
  if (pointer) gdk_device_get_position_double(pointer, nullptr, &x, &y);
  // floor rounds negative positions down: -0.5 becomes -1, whereas a plain cast would give 0.
  return {static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y))};
}

int displayBitsPerPixel() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return 32;
  GdkVisual* visual = gdk_screen_get_system_visual(gdk_display_get_default_screen(display));
  // Without a visual, depth 24 is assumed, which gives 32; depth 16 or 15 gives 16, and 8 or below
  // is returned as is.
  int depth = visual ? gdk_visual_get_depth(visual) : 24;
  // True-colour depths are stored 32 bits per pixel; 15-bit in 16.
  return depth > 16 ? 32 : depth > 8 ? 16 : depth;
}

}  // namespace qelto::platform
