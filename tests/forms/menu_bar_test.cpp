// Menu bars and accelerator tables from a form's menu items, without a display.
#include <gtest/gtest.h>

#include "forms/component_types.h"
#include "forms/engine.h"
#include "forms/menu_bar.h"
#include "forms/records.h"
#include "platform/keycodes.h"
#include "platform/message.h"

namespace qelto::forms::detail {
namespace {

namespace pw = qelto::platform;

// Builds one serialised menu-item record. Fields not passed keep their `MenuItemRecord` defaults,
// so level, flags and shortcut are the only things the menu-bar tests vary.
Item menuItem(std::uint32_t id, std::uint32_t level, std::string caption, std::uint32_t flags = 0,
              std::uint32_t shortcut = 0) {
  MenuItemRecord m;
  m.level = level;
  m.caption = std::move(caption);
  m.flags = flags;
  m.shortcut = shortcut;
  return {id, writeMenuItemRecord(m)};
}

// A label control record. Placed between menu items, it ends the run of menu items that
// `buildMenuBar` reads.
Item control(std::uint32_t id) {
  ControlRecord r;
  r.type = kLabelType;
  return {id, writeControlRecord(r)};
}

TEST(MenuBarTest, EntriesNestByLevelAndHiddenOnesKeepTheirCommands) {
  ItemList items;
  items.items = {
      control(0x06010000),
      menuItem(0x26010001, 0, "A"),
      menuItem(0x26010002, 2, "A-deep"),  // a level gap: still an entry of A's popup
      menuItem(0x26010003, 1, "-"),
      menuItem(0x26010004, 1, "A-hidden", menuflag::kHidden),
      menuItem(0x26010005, 2, "under hidden"),
      menuItem(0x26010006, 1, "A-last", menuflag::kDisabled | menuflag::kChecked),
      menuItem(0x26010007, 0, "B", menuflag::kHidden, 1),
      menuItem(0x26010008, 1, "B-1", 0, 77),
      control(0x16010001),
      menuItem(0x26010009, 0, "second run"),
  };
  // The label at 0x16010001 splits the menu items in two. "second run" comes after it and is
  // absent from `commands`, so only the items before that control are read.
  MenuBar m = buildMenuBar(items);
  // Every menu item of the run is listed in record order, hidden ones and the separator included.
  // An entry's command is `kFirstMenuCommand` plus its index in this list.
  EXPECT_EQ(m.commands, (std::vector<std::uint32_t>{0x26010001, 0x26010002, 0x26010003, 0x26010004, 0x26010005,
                                                    0x26010006, 0x26010007, 0x26010008}));
  ASSERT_EQ(m.bar.size(), 1u);
  const pw::MenuEntry& a = m.bar[0];
  EXPECT_EQ(a.text, "A");
  EXPECT_EQ(a.command, kFirstMenuCommand);
  // Three entries: A-hidden and "under hidden" (its level-2 child) are left out of the popup,
  // while A-deep at level 2 still lands directly under A.
  ASSERT_EQ(a.entries.size(), 3u);
  EXPECT_EQ(a.entries[0].text, "A-deep");
  EXPECT_EQ(a.entries[0].command, kFirstMenuCommand + 1);
  EXPECT_TRUE(a.entries[1].separator);
  EXPECT_EQ(a.entries[2].text, "A-last");
  // A-last is index 5 because the hidden items keep indices 3 and 4 in `commands`, even though
  // they show no entry.
  EXPECT_EQ(a.entries[2].command, kFirstMenuCommand + 5);
  EXPECT_TRUE(a.entries[2].disabled && a.entries[2].checked);
  // Shortcuts of hidden entries are accelerators all the same.
  ASSERT_EQ(m.accelerators.size(), 2u);
  // B is a hidden top-level item with shortcut 1 at index 6, and B-1 (shortcut 77) is index 7.
  // Both yield accelerators although neither appears in the bar.
  EXPECT_EQ(m.accelerators[0].command, kFirstMenuCommand + 6);
  EXPECT_EQ(m.accelerators[1].command, kFirstMenuCommand + 7);
}

TEST(MenuBarTest, ShortcutKeyTable) {
  struct Case {
    std::uint32_t index;
    int key;
    std::uint32_t keyState;
  };
  // The cases check the edges of each block of the shortcut table: 1–26 are Ctrl with a letter,
  // 27–38 are plain F1–F12, then Ctrl, Shift and Ctrl+Shift blocks of F-keys. The table ends with
  // 75–77 for Insert and Delete.
  constexpr std::uint32_t ctrl = pw::keystate::kControl, shift = pw::keystate::kShift;
  const Case cases[] = {
      {1, 'A', ctrl},          {26, 'Z', ctrl},        {27, pw::vk::kF1, 0},          {38, pw::vk::kF12, 0},
      {39, pw::vk::kF1, ctrl}, {51, pw::vk::kF1, shift}, {74, pw::vk::kF12, ctrl | shift}, {75, pw::vk::kInsert, ctrl},
      {76, pw::vk::kInsert, shift}, {77, pw::vk::kDelete, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const ShortcutKey* k = shortcutKey(c.index);
    ASSERT_TRUE(k);
    EXPECT_EQ(k->key, c.key);
    EXPECT_EQ(k->keyState, c.keyState);
  }
  // Index 0 means no shortcut, and anything past 77 has no entry, including the largest 32-bit
  // value.
  EXPECT_EQ(shortcutKey(0), nullptr);
  EXPECT_EQ(shortcutKey(78), nullptr);
  EXPECT_EQ(shortcutKey(0xFFFFFFFF), nullptr);
}

}  // namespace
}  // namespace qelto::forms::detail
