// Pop-up menus at a screen point.
#pragma once

#include <vector>

#include "platform/geometry.h"
#include "platform/window_menu.h"

namespace qelto::platform {

// Shows the entries as a pop-up menu with its top-left corner at the screen
// point (moved inside the monitor when it would not fit) and returns once it
// is closed; messages posted meanwhile are dispatched, and a quit request
// closes the menu. Choosing an entry posts kCommand (first = the entry's command)
// to the owner window. False when there is nothing to show or the menu could
// not take the pointer and keyboard.
bool trackPopupMenu(WindowHandle owner, const std::vector<MenuEntry>& entries, Point screenPoint);

// True while a menu of trackPopupMenu is open (for tests: its window is the
// toolkit's, not ours).
bool popupMenuOpen();

// The screen rectangle of the open pop-up menu (empty when none is open).
Rect popupMenuScreenRect();

// The screen rectangle of an entry of the open pop-up menu by its index
// (empty when no menu is open or there is no such entry).
Rect popupMenuEntryRect(int index);

}  // namespace qelto::platform
