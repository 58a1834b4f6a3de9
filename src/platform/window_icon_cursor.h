// Window icons, class and window cursors.
#pragma once

#include <string_view>

#include "platform/icon_cursor.h"
#include "platform/message.h"

namespace qelto::platform {

// The icons a top-level window shows (title bar, task switcher): the large
// one at its own size, the small one at 16 × 16. Either may be none; with
// both none the window shows the default. For a child window, its top-level's.
void setWindowIcons(WindowHandle window, const Icon& big, const Icon& small);
Icon windowIcon(WindowHandle window, bool big);

// The cursor every window of a class shows (none: its parent's, at the top
// the arrow). Takes effect for existing and future windows of the class.
void setClassCursor(std::string_view className, const Cursor& cursor);
Cursor classCursor(std::string_view className);
// A window's own cursor, in place of its class cursor (none: the class
// cursor again). Shown at once when the pointer is over the window.
void setWindowCursor(WindowHandle window, const Cursor& cursor);
// The cursor the window shows: its own, else its class's (possibly none).
Cursor windowCursor(WindowHandle window);

}  // namespace qelto::platform
