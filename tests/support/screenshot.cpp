// screenshot OUTPUT.png [WINDOW]
// Saves the whole screen, or what the screen shows of one X window, as a PNG.
// WINDOW is an X window id (decimal or 0x hex, as xdotool search prints it).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/gui.h"
#include "platform/screenshot.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s OUTPUT.png [X-WINDOW-ID]\n", argv[0]);
    return 2;
  }
  if (!qelto::platform::initializeGui()) {
    std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
    return 1;
  }
  bool ok = argc == 3 ? qelto::platform::saveXWindowScreenshot(std::strtoul(argv[2], nullptr, 0), argv[1])
                      : qelto::platform::saveScreenScreenshot(argv[1]);
  if (!ok) std::fprintf(stderr, "%s: no screenshot taken\n", argv[0]);
  return ok ? 0 : 1;
}
