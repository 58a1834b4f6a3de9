// A form's menu bar and accelerator table, made from its first run of menu
// items, and the runtime's shortcut-key table.
#pragma once

#include <cstdint>
#include <vector>

#include "forms/description.h"
#include "platform/window_menu.h"

namespace qelto::forms::detail {

// A key of the shortcut-key table: a virtual key with modifier bits
// (platform::keystate kControl, kShift, kAlt).
struct ShortcutKey {
  int key = 0;
  std::uint32_t keyState = 0;
};
constexpr std::uint32_t kShortcutKeyCount = 77;
// The key of a table index (1..77); null for 0 and anything beyond the table.
const ShortcutKey* shortcutKey(std::uint32_t index);

struct Accelerator {
  int key = 0;
  std::uint32_t keyState = 0;
  std::uint32_t command = 0;
};

struct MenuBar {
  // Menu item ids by command id − 20000: every item of the first run, in
  // item order, hidden ones and their entries included.
  std::vector<std::uint32_t> commands;
  // The entries the window shows: hidden items and everything below them left out.
  std::vector<platform::MenuEntry> bar;
  // Shortcut keys of the run's items (hidden ones too), first item first.
  std::vector<Accelerator> accelerators;
};
MenuBar buildMenuBar(const ItemList& items);

}  // namespace qelto::forms::detail
