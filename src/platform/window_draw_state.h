// The drawing layer's record of each window: its back buffer, pending
// erase, background brush, shape, icons and cursor. Shared by the window
// painting, shape and icon/cursor units; not for use above platform/.
#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "platform/bitmap.h"
#include "platform/device_context.h"
#include "platform/icon_cursor.h"
#include "platform/message.h"
#include "platform/region.h"

namespace qelto::platform::detail {

struct WindowDrawState {
  std::mutex lock;            // guards back and damage (drawing from other threads)
  Bitmap back;                // the client area's pixels, kept between paints
  Region damage;              // drawn outside painting, not yet on the screen
  bool presentQueued = false;
  bool erasePending = false;
  Brush background;           // null: erasing leaves the area as it is
  std::optional<Region> shape;
  Icon bigIcon, smallIcon;
  Cursor cursor;
};

// The record of a live window, made on first use; null for a handle that
// names no window. GUI thread only, except that a record that exists is
// found from any thread.
std::shared_ptr<WindowDrawState> drawState(WindowHandle window);

}  // namespace qelto::platform::detail
