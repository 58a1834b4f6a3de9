// Screenshots as PNG files, for tests and for looking at what was built. They
// hold the X server's pixels: at a window scale of 2, twice as many each way as
// the logical size.
#pragma once

#include <string>

#include "platform/message.h"

namespace qelto::platform {

// Saves the whole screen (the root window). False on failure.
bool saveScreenScreenshot(const std::string& pngPath);
// Saves what the screen shows of a window's outer rectangle (including anything covering it).
bool saveWindowScreenshot(WindowHandle window, const std::string& pngPath);
// Saves an X window (by id) as the screen shows it, frame excluded.
bool saveXWindowScreenshot(unsigned long xid, const std::string& pngPath);

}  // namespace qelto::platform
