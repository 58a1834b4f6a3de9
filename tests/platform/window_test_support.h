// Helpers for tests on real windows: a recording window class, pumping the
// loop until something holds, and X-side views of our windows.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui.h"
#include "platform/message.h"
#include "platform/message_loop.h"
#include "platform/message_queue.h"
#include "platform/window.h"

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

inline MessageResult recordingProcedure(WindowHandle w, std::uint32_t id, MessageParam a, MessageParam b) {
  if (id != msg::kPaint) journal().push_back({w, id, a, b});
  return defaultProcedure(w, id, a, b);
}

inline void ensureClasses() {
  if (!isClassRegistered("TestWindow")) registerClass({"TestWindow", recordingProcedure, classstyle::kDoubleClicks});
}

// Processes toolkit events and dispatches messages until done() holds or the time is up.
inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 3000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    processPendingMessages();
    if (done()) return true;
    g_usleep(2000);
  }
  processPendingMessages();
  return done();
}

// Pumps for a while (to let late notifications arrive).
inline void pumpFor(int ms) {
  pumpUntil([] { return false; }, ms);
}

inline std::vector<Received> messagesFor(WindowHandle w, std::uint32_t id) {
  std::vector<Received> out;
  for (const Received& r : journal())
    if (r.window == w && r.id == id) out.push_back(r);
  return out;
}

inline WindowHandle makeTopLevel(std::uint32_t style, Rect rect, const std::string& text = "test") {
  ensureClasses();
  CreateParams p;
  p.className = "TestWindow";
  p.text = text;
  p.style = style;
  p.rect = rect;
  return createWindow(p);
}

inline WindowHandle makeChild(WindowHandle parent, Rect rect, std::uint32_t extra = style::kVisible, int id = 0) {
  ensureClasses();
  CreateParams p;
  p.className = "TestWindow";
  p.style = style::kChild | extra;
  p.rect = rect;
  p.parent = parent;
  p.childId = id;
  return createWindow(p);
}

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
