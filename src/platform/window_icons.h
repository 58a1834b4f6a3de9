// Icons of top-level windows and the pointer shape over a window.
#pragma once

#include "platform/icon_cursor.h"
#include "platform/message.h"

namespace qelto::platform {

// Sets the icons a top-level window shows (title bar, taskbar, switcher);
// none: the toolkit's default. Does nothing for a child window.
void setWindowIcons(WindowHandle window, const Icon& large, const Icon& small);
// The pointer shape over a window (none: its parent's). Applied when the
// window is realized, at once when it is already.
void setWindowCursor(WindowHandle window, const Cursor& cursor);

}  // namespace qelto::platform
