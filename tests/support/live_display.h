// Helpers for tests on a live display: run a shell command (xdotool, xprop,
// …), let the toolkit and the message queue work until something holds, and
// read what the screen shows.
#pragma once

#include <gdk/gdk.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/message_loop.h"

namespace qelto::testing {

// Runs a shell command; answers its standard output.
inline std::string run(const std::string& command) {
  std::string out;
  if (FILE* f = popen(command.c_str(), "r")) {
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    pclose(f);
  }
  return out;
}

// Processes toolkit events and dispatches messages until done() holds or the time is up.
inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 3000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    platform::processPendingMessages();
    if (done()) return true;
    g_usleep(2000);
  }
  platform::processPendingMessages();
  return done();
}

// After another client's input (xdotool, which ends with a round trip of its
// own) the server has made every event it causes; a round trip of ours brings
// them into our queue, and pumping dispatches them. What has not arrived then
// never will: the proof a negative check waits for.
inline void settleInput() {
  gdk_display_sync(gdk_display_get_default());
  platform::processPendingMessages();
}

// Pumps for a while (to let late notifications arrive).
inline void pumpFor(int ms) {
  pumpUntil([] { return false; }, ms);
}

// The window scale GDK works at (GDK_SCALE or the desktop's setting): one of
// the layer's logical pixels covers scale × scale pixels of the X server.
inline int displayScale() {
  return gdk_window_get_scale_factor(gdk_get_default_root_window());
}

// A length in the layer's logical pixels as the X server counts it.
inline int toDevice(int logical) { return logical * displayScale(); }

// A logical point as "X Y" in the X server's pixels, for xdotool's mousemove.
inline std::string devicePoint(int x, int y) { return std::to_string(toDevice(x)) + " " + std::to_string(toDevice(y)); }

// The colour the screen shows at a point, as 0xRRGGBB (0xFFFFFFFF when it cannot be read).
inline std::uint32_t screenPixel(int x, int y) {
  gdk_display_sync(gdk_display_get_default());
  GdkPixbuf* p = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, 1, 1);
  if (!p) return 0xFFFFFFFFu;
  const guchar* d = gdk_pixbuf_get_pixels(p);
  std::uint32_t c = static_cast<std::uint32_t>(d[0]) << 16 | static_cast<std::uint32_t>(d[1]) << 8 | d[2];
  g_object_unref(p);
  return c;
}

}  // namespace qelto::testing
