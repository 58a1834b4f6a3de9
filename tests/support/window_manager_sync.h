// Waiting until the window manager has caught up with us. Kept apart from
// live_display.h because it brings in Xlib and its macros.
#pragma once

#include <gtest/gtest.h>  // before Xlib, whose macros clash with it
#include <gdk/gdkx.h>
#include <poll.h>

#include <chrono>

#include "platform/message_loop.h"

namespace qelto::testing {

// The window manager has handled every request made before the call, and all
// it did in answer is dispatched: the proof a negative check about moves,
// sizes, states or activation waits for. A round trip to the X server is not
// enough, as the manager works on what the server tells it afterwards.
//
// After our own round trip, every event our requests gave the manager is in
// its queue. A second connection then asks it for the frame extents of a
// fresh, unmapped window; the manager handles its events one at a time in
// order, so its answer (setting _NET_FRAME_EXTENTS on that window) comes after
// everything queued before. A last round trip of ours brings in what the
// manager's earlier work sent us, and pumping dispatches it.
inline bool settleWindowManager(int timeoutMs = 3000) {
  GdkDisplay* display = gdk_display_get_default();
  gdk_display_sync(display);
  static Display* probe = XOpenDisplay(gdk_display_get_name(display));
  if (!probe) {
    ADD_FAILURE() << "settleWindowManager: no second connection to the X server";
    return false;
  }
  Window root = DefaultRootWindow(probe);
  XSetWindowAttributes attributes{};
  attributes.event_mask = PropertyChangeMask;
  Window asker = XCreateWindow(probe, root, 0, 0, 1, 1, 0, CopyFromParent, InputOutput, CopyFromParent, CWEventMask,
                               &attributes);
  Atom extents = XInternAtom(probe, "_NET_FRAME_EXTENTS", False);
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = asker;
  request.xclient.message_type = XInternAtom(probe, "_NET_REQUEST_FRAME_EXTENTS", False);
  request.xclient.format = 32;
  XSendEvent(probe, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
  XFlush(probe);

  bool answered = false;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!answered) {
    while (!answered && XPending(probe)) {
      XEvent e;
      XNextEvent(probe, &e);
      answered = e.type == PropertyNotify && e.xproperty.window == asker && e.xproperty.atom == extents;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    if (answered || left <= 0) break;
    pollfd fd{ConnectionNumber(probe), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(left));
  }
  XDestroyWindow(probe, asker);
  XSync(probe, True);  // nothing about the asker stays queued for the next call
  gdk_display_sync(display);
  platform::processPendingMessages();
  if (!answered) ADD_FAILURE() << "settleWindowManager: the window manager did not answer _NET_REQUEST_FRAME_EXTENTS in "
                               << timeoutMs << " ms";
  return answered;
}

}  // namespace qelto::testing
