// Helpers for tests on real windows: a recording window class, pumping the
// loop until something holds, and X-side views of our windows.
#pragma once

#include <gtest/gtest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui.h"
#include "platform/message.h"
#include "platform/message_loop.h"
#include "platform/message_queue.h"
#include "platform/window.h"
#include "live_display.h"
#include "test_dirs.h"

namespace qelto::platform {
inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.left << "," << r.top << " " << r.width() << "x" << r.height() << ")";
}
inline void PrintTo(const Point& p, std::ostream* os) { *os << "(" << p.x << "," << p.y << ")"; }
inline void PrintTo(const Size& s, std::ostream* os) { *os << s.width << "x" << s.height; }
}  // namespace qelto::platform

namespace qelto::platform::testing {

struct Received {
  WindowHandle window;
  std::uint32_t id;
  MessageParam first;
  MessageParam second;
};

// Every message of interest that reached a window of the class "TestWindow"
// (paints excluded), in order.
inline std::vector<Received>& journal() {
  static std::vector<Received> j;
  return j;
}

// The journal as text, for failure messages.
inline std::string journalText() {
  std::string out;
  for (const auto& r : journal()) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%d:%#x(%ld,%ld) ", r.window, r.id, static_cast<long>(r.first), static_cast<long>(r.second));
    out += buf;
  }
  return out;
}

inline MessageResult recordingProcedure(WindowHandle w, std::uint32_t id, MessageParam a, MessageParam b) {
  if (id != msg::kPaint) journal().push_back({w, id, a, b});
  return defaultProcedure(w, id, a, b);
}

// Paints its client area in the colour held in its data slot (0xRRGGBB), and records like TestWindow.
inline MessageResult colourProcedure(WindowHandle w, std::uint32_t id, MessageParam a, MessageParam b) {
  if (id == msg::kPaint) {
    auto* cr = reinterpret_cast<cairo_t*>(a);
    auto c = static_cast<std::uint32_t>(windowData(w));
    cairo_set_source_rgb(cr, (c >> 16 & 0xFF) / 255.0, (c >> 8 & 0xFF) / 255.0, (c & 0xFF) / 255.0);
    cairo_paint(cr);
    return 0;
  }
  return recordingProcedure(w, id, a, b);
}

inline void ensureClasses() {
  if (!isClassRegistered("TestWindow")) registerClass({"TestWindow", recordingProcedure, classstyle::kDoubleClicks});
  if (!isClassRegistered("ColourWindow")) registerClass({"ColourWindow", colourProcedure, classstyle::kDoubleClicks});
  if (!isClassRegistered("SingleClicks")) registerClass({"SingleClicks", colourProcedure, 0});
}

using ::qelto::testing::devicePoint;
using ::qelto::testing::displayScale;
using ::qelto::testing::toDevice;
using ::qelto::testing::pumpFor;
using ::qelto::testing::pumpUntil;
using ::qelto::testing::run;
using ::qelto::testing::settleInput;
using ::qelto::testing::screenPixel;

inline std::vector<Received> messagesFor(WindowHandle w, std::uint32_t id) {
  std::vector<Received> out;
  for (const Received& r : journal())
    if (r.window == w && r.id == id) out.push_back(r);
  return out;
}

inline WindowHandle makeTopLevel(std::uint32_t style, Rect rect, const std::string& text = "test",
                                 std::uint32_t colour = 0) {
  ensureClasses();
  CreateParams p;
  p.className = colour ? "ColourWindow" : "TestWindow";
  p.userData = colour;
  p.text = text;
  p.style = style;
  p.rect = rect;
  return createWindow(p);
}

inline WindowHandle makeChild(WindowHandle parent, Rect rect, std::uint32_t extra = style::kVisible, int id = 0,
                              std::uint32_t colour = 0, const char* cls = nullptr) {
  ensureClasses();
  CreateParams p;
  p.className = cls ? cls : colour ? "ColourWindow" : "TestWindow";
  p.userData = colour;
  p.style = style::kChild | extra;
  p.rect = rect;
  p.parent = parent;
  p.childId = id;
  return createWindow(p);
}

// Waits until the screen shows the colour at the point.
inline bool waitForPixel(int x, int y, std::uint32_t colour, int timeoutMs = 3000) {
  return pumpUntil([&] { return screenPixel(x, y) == colour; }, timeoutMs);
}

// A rectangle in the layer's logical pixels as the X server counts it.
inline Rect toDevice(const Rect& r) {
  int s = displayScale();
  return {r.left * s, r.top * s, r.right * s, r.bottom * s};
}

// Whether a rectangle of the X server's lies where a logical one says: exactly
// at a scale of 1; at a larger scale each edge less than one logical pixel
// off, since a window manager's frame of an odd width in the X server's pixels
// has no exact logical size.
inline bool coversLogical(const Rect& device, const Rect& logical) {
  Rect want = toDevice(logical);
  int s = displayScale();
  auto near = [s](int a, int b) { return a - b < s && b - a < s; };
  return near(device.left, want.left) && near(device.top, want.top) && near(device.right, want.right) &&
         near(device.bottom, want.bottom);
}

// The X geometry of a top-level window's own X window (its client part), in root coordinates
// (the X server's pixels).
inline Rect xClientGeometry(unsigned long xid) {
  Display* dpy = gdk_x11_get_default_xdisplay();
  XWindowAttributes a{};
  if (!XGetWindowAttributes(dpy, xid, &a)) return {};
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(dpy, xid, DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
  return Rect::fromSize(x, y, a.width, a.height);
}

// The root's child holding the window (the window manager's frame, or the window itself), in
// the X server's pixels.
inline Rect xFrameGeometry(unsigned long xid) {
  Display* dpy = gdk_x11_get_default_xdisplay();
  Window cur = xid;
  for (;;) {
    Window root, parent, *kids = nullptr;
    unsigned n;
    if (!XQueryTree(dpy, cur, &root, &parent, &kids, &n)) return {};
    if (kids) XFree(kids);
    if (parent == root) break;
    cur = parent;
  }
  XWindowAttributes a{};
  XGetWindowAttributes(dpy, cur, &a);
  return Rect::fromSize(a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width);
}

inline bool xViewable(unsigned long xid) {
  XWindowAttributes a{};
  return XGetWindowAttributes(gdk_x11_get_default_xdisplay(), xid, &a) && a.map_state == IsViewable;
}

// A folder of its own for files a test writes (screenshots).
inline std::string testOutputDir() {
  std::string dir = (::qelto::testing::binaryDir() / "test-output").string();
  g_mkdir_with_parents(dir.c_str(), 0755);
  return dir;
}

class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(initializeGui()) << "no display"; }
  void SetUp() override {
    ensureClasses();
    journal().clear();
  }
  void TearDown() override {
    for (WindowHandle t : topLevelWindows()) destroyWindow(t);
    releaseCapture();
    setPreTranslateHook({});
    Message m;
    while (peekMessage(m, true)) {
    }
  }
};

}  // namespace qelto::platform::testing
