// The form window's notification-area icon and its pop-up menus: the
// commands SetTrayIcon and PopupMenu, and whether a form shows an icon.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "forms/description.h"
#include "frame/values.h"
#include "platform/icon_cursor.h"
#include "platform/window_menu.h"

namespace qelto::controls {

// SetTrayIcon (form window reference; icon: a text naming an icon file or a
// byte set of an icon file's bytes; optional text tip) -> bool. Shows,
// changes or (without a usable icon) removes the form's icon. True when the
// form has an icon in a notification area afterwards: false also when the
// desktop offers none, so that no window is hidden into nowhere.
void SetTrayIcon(TypedValue* result, int argCount, TypedValue* args);
// PopupMenu (form window reference; menu reference on the same form;
// optional int x; optional int y) -> none. Shows the menu's entries at the
// pointer moved by 3 pixels right and down (or where the notification area
// asked for the menu), x and y replacing either coordinate; a chosen entry
// raises its click on the form once the menu is closed.
void PopupMenu(TypedValue* result, int argCount, TypedValue* args);

// Whether the form has an icon in a notification area; whether any form has.
bool trayIconShown(std::uint32_t formId);
bool anyTrayIconShown();

// The icon SetTrayIcon makes from icon file bytes: the 16-pixel image, else
// the 32-pixel one (each: the first of that width with more than 15 colours,
// else the last entry); none for bytes that are not an icon file.
platform::Icon trayIconFromBytes(std::span<const std::uint8_t> bytes);

// The pop-up of a top-level menu item: its entries below it, hidden ones
// left out, with the command ids the form window maps to items (20000 + the
// item's place in the form's first run of menu items). None when the item is
// not a menu of that run or has no entries.
std::optional<std::vector<platform::MenuEntry>> popupEntries(const forms::ItemList& items, std::uint32_t menuItemId);

}  // namespace qelto::controls
