// The compiled form description: a form table of form records, each with the
// item list of its window record, controls and menu items.
//
// Archive layout (little-endian dwords; a text is a dword length and bytes):
//   dword S = 8 × form count; S bytes: the form ids, then as many placeholders
//   per form: dword, dword, text, text, dword N, dword B, then B bytes:
//     N item ids, N item offsets (relative to the byte after the offsets),
//     then the items, each a dword length and the item blob.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "forms/bytes.h"

namespace qelto::forms {

// Item-id ranges.
constexpr std::uint32_t kFormIdBase = 0x52010000;
constexpr std::uint32_t kWindowRecordIdBase = 0x06010000;
constexpr std::uint32_t kControlIdBase = 0x16010000;
constexpr std::uint32_t kMenuItemIdBase = 0x26010000;

// An item is a menu item exactly by its id, whatever its type field says.
constexpr bool isMenuItemId(std::uint32_t id) {
  return (id & 0x0F000000) == 0x06000000 && (id & 0xF0000000) == 0x20000000;
}

struct Item {
  std::uint32_t id = 0;
  Bytes blob;
  bool operator==(const Item&) const = default;
};

// A form's items: item 0 is the window record, then the others in creation order.
struct ItemList {
  std::vector<Item> items;

  std::size_t size() const { return items.size(); }
  // The item at index i (0..N-1), or null.
  Item* at(std::size_t i) { return i < items.size() ? &items[i] : nullptr; }
  const Item* at(std::size_t i) const { return i < items.size() ? &items[i] : nullptr; }
  // The item with this id (the window record is compared first), or null.
  Item* find(std::uint32_t id);
  const Item* find(std::uint32_t id) const;
  // Index of the item with this id, or -1.
  int indexOf(std::uint32_t id) const;

  bool operator==(const ItemList&) const = default;
};

struct FormRecord {
  std::uint32_t id = 0;
  std::uint32_t unused = 0;   // first dword: not used by the form engine
  std::uint32_t groupId = 0;  // second dword: 0x1901xxxx, not used by the form engine
  std::string text1, text2;   // not used by the form engine
  ItemList items;

  bool operator==(const FormRecord&) const = default;
};

struct FormDescription {
  std::vector<FormRecord> forms;

  FormRecord* find(std::uint32_t formId);
  const FormRecord* find(std::uint32_t formId) const;

  bool operator==(const FormDescription&) const = default;
};

// Reads a description front to back. Any length or count running past the end
// of the data (or of the buffer it belongs to) is a read failure. Bytes after
// the last form record are not part of the archive and are ignored.
std::optional<FormDescription> readFormDescription(std::span<const std::uint8_t> data);

// Reads one item list buffer (the B bytes) holding n items.
std::optional<ItemList> readItemList(std::uint32_t n, std::span<const std::uint8_t> buffer);

// Writes the canonical layout: placeholders 0, items laid out in order.
Bytes writeFormDescription(const FormDescription& description);
Bytes writeItemList(const ItemList& items);

}  // namespace qelto::forms
