// A top-level window's menu bar.
//
// The bar lies at the top of the window, inside the frame and above the
// client area: the outer rectangle stays as it is and the client area
// shrinks by the bar's height. Alt with an entry's mnemonic letter opens it
// (the default procedure's answer to kSystemChar). Choosing an entry posts kCommand (first = the
// entry's command id, second = 0) to the window. The layer shows shortcut
// keys beside the entries but leaves the keys themselves to the caller.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/message.h"

namespace qelto::platform {

struct MenuEntry {
  std::string text;            // code page 936; "&x" underlines x, "&&" is a plain '&'
  std::uint32_t command = 0;   // kCommand's first parameter when the entry is chosen
  bool separator = false;
  bool disabled = false;
  bool checked = false;
  int shortcutKey = 0;                 // virtual key shown beside the text (0: none)
  std::uint32_t shortcutKeyState = 0;  // keystate::kControl, kShift, kAlt bits with it
  std::vector<MenuEntry> entries;      // not empty: the entry opens a popup of these

  bool operator==(const MenuEntry&) const = default;
};

// Replaces the window's menu bar; an empty list removes it. Sends kMove and
// kSize when the client area changes. Nothing for a child window.
void setWindowMenu(WindowHandle window, const std::vector<MenuEntry>& bar);

// Height of the window's menu bar in pixels (0: none).
int menuBarHeight(WindowHandle window);

// What the bar shows, read back from the toolkit's widgets: texts as
// displayed (mnemonic marks gone), states, shortcuts and popups. Command ids
// are those the entries carry.
std::vector<MenuEntry> windowMenu(WindowHandle window);

// The screen rectangle of an entry by its path of indexes from the bar down;
// an entry of a popup only while that popup is open. Empty when there is none.
Rect menuEntryScreenRect(WindowHandle window, std::span<const int> path);

// True while a popup of the window's menu bar is open.
bool menuOpen(WindowHandle window);

}  // namespace qelto::platform
