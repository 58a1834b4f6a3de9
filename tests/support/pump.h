// Helpers for tests on a live display: run a shell command (xdotool, xprop,
// …) and let the toolkit and the message queue work until something holds.
#pragma once

#include <glib.h>

#include <chrono>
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

// Pumps for a while (to let late notifications arrive).
inline void pumpFor(int ms) {
  pumpUntil([] { return false; }, ms);
}

}  // namespace qelto::testing
