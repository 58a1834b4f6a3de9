// The item blobs of a form: control records (the window record and every
// control) and menu-item records.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "forms/bytes.h"

namespace qelto::forms {

// The TypeRef of menu items (also the type code of a menu-item event argument).
constexpr std::uint32_t kMenuType = 0x00010003;
constexpr std::int32_t kNoHandler = -1;

// State bits of a control record.
namespace itemstate {
constexpr std::uint32_t kVisible = 1;
constexpr std::uint32_t kDisabled = 2;
constexpr std::uint32_t kTabStop = 4;
}  // namespace itemstate

struct EventBinding {
  std::int32_t event = 0;    // component events from 0, common events negative
  std::int32_t handler = 0;  // offset into the handler table, -1 = none
  bool operator==(const EventBinding&) const = default;
};

struct ControlRecord {
  std::uint32_t type = 0;  // TypeRef
  std::uint32_t sourceItem = 0;
  std::array<std::uint32_t, 4> reserved{};
  std::string name;        // GBK
  std::string secondName;  // GBK
  std::uint32_t objectSlot = 0;
  std::int32_t left = 0, top = 0, width = 0, height = 0;
  std::uint32_t cursorSlot = 0;
  std::uint32_t containerSlot = 0;
  std::vector<std::uint32_t> children;
  Bytes mousePointer = Bytes(4, 0);  // first dword: pointer choice
  std::string tag;                   // GBK
  std::uint32_t reserved2 = 0;
  std::uint32_t state = 0;  // itemstate bits
  std::uint32_t tabOrder = 0;
  std::vector<EventBinding> events;
  std::array<std::uint32_t, 5> reserved3{};
  Bytes unitData;  // the type's own properties; empty = type defaults

  bool operator==(const ControlRecord&) const = default;
};

struct MenuItemRecord {
  std::uint32_t type = kMenuType;
  std::uint32_t sourceItem = 0;
  std::array<std::uint32_t, 4> reserved{};
  std::string name, secondName;
  std::uint32_t shortcut = 0;  // index into the shortcut-key table (1..77), 0 = none
  std::uint32_t level = 0;     // 0 top level; n + 1 = entry of the popup of the nearest preceding level n
  std::uint32_t flags = 0;     // menuflag bits
  std::string caption;         // GBK; "-" = separator
  std::int32_t handler = kNoHandler;
  std::array<std::uint32_t, 4> slots{};

  bool operator==(const MenuItemRecord&) const = default;
};

namespace menuflag {
constexpr std::uint32_t kHidden = 1;
constexpr std::uint32_t kDisabled = 2;
constexpr std::uint32_t kChecked = 4;
}  // namespace menuflag

// Parsing fails when a field runs past the end of the blob (or a z-text has
// no terminator). Whatever follows the last fixed field is the UnitData.
std::optional<ControlRecord> parseControlRecord(std::span<const std::uint8_t> blob);
std::optional<MenuItemRecord> parseMenuItemRecord(std::span<const std::uint8_t> blob);
Bytes writeControlRecord(const ControlRecord& record);
Bytes writeMenuItemRecord(const MenuItemRecord& record);

// Byte positions of a control record's fields inside its blob, found by
// walking from the name over the z-texts and counted arrays. The runtime uses
// them to store its slots and rewrite the tag and pointer data in place.
struct ControlRecordLayout {
  std::size_t objectSlot = 0;
  std::size_t geometry = 0;  // left, top, width, height
  std::size_t cursorSlot = 0;
  std::size_t containerSlot = 0;
  std::size_t children = 0;
  std::size_t mousePointer = 0;  // the blob's length dword
  std::size_t tag = 0;
  std::size_t state = 0;
  std::size_t tabOrder = 0;
  std::size_t events = 0;  // the count dword
  std::size_t unitData = 0;
};
std::optional<ControlRecordLayout> controlRecordLayout(std::span<const std::uint8_t> blob);

// Positions inside a menu-item record.
struct MenuItemLayout {
  std::size_t shortcut = 0;  // shortcut, level, flags follow one another
  std::size_t caption = 0;
  std::size_t handler = 0;
  std::size_t slots = 0;
};
std::optional<MenuItemLayout> menuItemLayout(std::span<const std::uint8_t> blob);

// Rewrites every handler offset of an item blob in place: -1 becomes 0, an
// offset inside the handler table becomes the handler number (offset + 1), an
// offset outside it becomes 0 (no handler). Menu items are recognised by id.
// Returns false when the blob is not a well-formed record.
bool resolveHandlerOffsets(std::uint32_t itemId, std::span<std::uint8_t> blob, std::uint32_t handlerCount);

}  // namespace qelto::forms
