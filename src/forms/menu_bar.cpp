// The menu bar and accelerator table of a form, its menu commands, and
// keeping the window's bar in step with its menu items.
#include "forms/menu_bar.h"

#include <array>

#include "forms/engine_internal.h"
#include "forms/records.h"
#include "platform/keycodes.h"
#include "platform/message_queue.h"

namespace qelto::forms {

namespace pw = qelto::platform;

namespace detail {
namespace {

constexpr std::uint32_t kCtrl = pw::keystate::kControl, kShift = pw::keystate::kShift;

// 1..26 Ctrl+A..Z, 27..38 F1..F12, 39..50 Ctrl+F1..F12, 51..62 Shift+F1..F12,
// 63..74 Ctrl+Shift+F1..F12, 75 Ctrl+Insert, 76 Shift+Insert, 77 Delete.
constexpr std::array<ShortcutKey, kShortcutKeyCount> makeShortcutTable() {
  std::array<ShortcutKey, kShortcutKeyCount> t{};
  std::size_t i = 0;
  for (int k = 0; k < 26; ++k) t[i++] = {pw::vk::kA + k, kCtrl};
  for (std::uint32_t mods : {0u, kCtrl, kShift, kCtrl | kShift})
    for (int k = 0; k < 12; ++k) t[i++] = {pw::vk::kF1 + k, mods};
  t[i++] = {pw::vk::kInsert, kCtrl};
  t[i++] = {pw::vk::kInsert, kShift};
  t[i++] = {pw::vk::kDelete, 0};
  return t;
}
constexpr auto kShortcuts = makeShortcutTable();

constexpr std::string_view kSeparatorCaption = "-";

}  // namespace

const ShortcutKey* shortcutKey(std::uint32_t index) {
  return index >= 1 && index <= kShortcutKeyCount ? &kShortcuts[index - 1] : nullptr;
}

MenuBar buildMenuBar(const ItemList& items) {
  MenuBar out;
  // The entries above the current one: its level, the entry made for it
  // (null when it is hidden or lies below a hidden one).
  struct Open {
    std::uint32_t level;
    pw::MenuEntry* entry;
  };
  std::vector<Open> open;
  bool inRun = false;
  for (const Item& item : items.items) {
    if (!isMenuItemId(item.id)) {
      if (inRun) break;
      continue;
    }
    inRun = true;
    auto command = kFirstMenuCommand + static_cast<std::uint32_t>(out.commands.size());
    out.commands.push_back(item.id);
    auto m = parseMenuItemRecord(item.blob);
    if (!m) continue;
    // An entry belongs to the popup of the nearest preceding entry of a lower level.
    while (!open.empty() && open.back().level >= m->level) open.pop_back();
    std::vector<pw::MenuEntry>* into = &out.bar;
    if (!open.empty()) into = open.back().entry ? &open.back().entry->entries : nullptr;
    pw::MenuEntry* made = nullptr;
    if (into && !(m->flags & menuflag::kHidden)) {
      pw::MenuEntry e;
      e.command = command;
      e.separator = m->caption == kSeparatorCaption;
      if (!e.separator) e.text = m->caption;
      e.disabled = (m->flags & menuflag::kDisabled) != 0;
      e.checked = (m->flags & menuflag::kChecked) != 0;
      if (const ShortcutKey* k = shortcutKey(m->shortcut)) {
        e.shortcutKey = k->key;
        e.shortcutKeyState = k->keyState;
      }
      into->push_back(std::move(e));
      made = &into->back();
    }
    open.push_back({m->level, made});
    if (const ShortcutKey* k = shortcutKey(m->shortcut)) out.accelerators.push_back({k->key, k->keyState, command});
  }
  return out;
}

}  // namespace detail

void Engine::Impl::rebuildMenuBar(LoadedForm& form) {
  if (!form.windowLives()) return;
  pw::setWindowMenu(form.window, detail::buildMenuBar(form.liveItems).bar);
}

// The form's accelerator table, tried first for every key press on the form.
// A key of a disabled menu item is taken without a command.
bool Engine::Impl::translateAccelerator(LoadedForm& form, const pw::Message& m) {
  if (m.id != pw::msg::kKeyDown && m.id != pw::msg::kSystemKeyDown) return false;
  std::uint32_t state = m.keyState & (pw::keystate::kControl | pw::keystate::kShift | pw::keystate::kAlt);
  for (const detail::Accelerator& a : form.accelerators) {
    if (a.key != static_cast<int>(m.first) || a.keyState != state) continue;
    std::size_t offset = a.command - kFirstMenuCommand;
    const Item* item = offset < form.menuCommands.size() ? form.liveItems.find(form.menuCommands[offset]) : nullptr;
    auto record = item ? parseMenuItemRecord(item->blob) : std::nullopt;
    if (record && !(record->flags & menuflag::kDisabled))
      pw::sendMessage(form.window, pw::msg::kCommand, static_cast<pw::MessageParam>(a.command), 0);
    return true;
  }
  return false;
}

}  // namespace qelto::forms
