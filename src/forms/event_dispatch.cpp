/*
 * Resolves events to the application's handlers and shapes their arguments. handlerFromNumber maps
 * a stored handler number into the handler table, and the two argument builders flatten a word
 * record or a typed record into one 64-bit value per argument. lookUpHandler follows an item's
 * source links to the item whose bindings it uses, then reads either a menu item's single handler
 * or the first matching event binding. The message functions give the fatal texts for the lookup
 * outcomes.
 */
#include "forms/event_dispatch.h"

#include <cstring>

#include "forms/component_types.h"
#include "forms/records.h"
#include "frame/values.h"
#include "platform/gbk.h"

namespace qelto::forms {

EventHandler handlerFromNumber(const HandlerTable& table, std::uint32_t number) {
  // Numbers are one-based: with count 2, numbers 1 and 2 read entries 0 and 1, while 0 or 3 give
  // null.
  if (number == 0 || number > table.count || !table.entries) return nullptr;
  return reinterpret_cast<EventHandler>(const_cast<void*>(table.entries[number - 1]));
}

std::vector<std::uint64_t> wordHandlerArguments(const EventRecord& record) {
  std::vector<std::uint64_t> out;
  // The count is clamped to 0..5 so reading never passes args[5]; a negative count gives no
  // arguments.
  int n = record.argCount < 0 ? 0 : record.argCount > 5 ? 5 : record.argCount;
  for (int i = 0; i < n; ++i) out.push_back(record.args[i]);
  return out;
}

namespace {

// A type code the typed event record may carry that takes all 8 bytes
// without being one of the value types.
constexpr std::uint32_t kWideRecordType = 0x80000008;

// Types whose value takes 8 bytes when the argument is flagged so.
bool isWide(std::uint32_t code) {
  return code == kMenuType || code == type::kInt64 || code == type::kDouble || code == type::kDateTime ||
         code == kWideRecordType;
}

}  // namespace

std::vector<std::uint64_t> typedHandlerArguments(const TypedEventRecord& record) {
  std::vector<std::uint64_t> out;
  // Clamped to 0..12, the size of args.
  int n = record.argCount < 0 ? 0 : record.argCount > 12 ? 12 : record.argCount;
  for (int i = 0; i < n; ++i) {
    const TypedEventArgument& a = record.args[i];
    std::uint32_t first;
    std::memcpy(&first, a.value, 4);
    std::uint64_t whole;
    std::memcpy(&whole, a.value, 8);
    // A by-reference argument is always its first word, whatever its type.
    if (a.flags & typedarg::kByReference) {
      out.push_back(first);
    } else if ((a.flags & typedarg::kEightBytes) && isWide(a.type)) {
      out.push_back(whole);
    } else if (a.type == type::kByte) {
      out.push_back(a.value[0]);
    } else if (a.type == type::kShort) {
      std::int16_t s;
      std::memcpy(&s, a.value, 2);
      // Sign extension stops at 32 bits, so a short of -1 becomes 0xFFFFFFFF with the upper word
      // zero.
      out.push_back(static_cast<std::uint32_t>(static_cast<std::int32_t>(s)));
    } else {
      out.push_back(first);
    }
  }
  return out;
}

namespace {

// The blob's first word is the item's type and its second the source item id; a blob too short
// reads 0, which ends link following.
std::uint32_t blobType(const Item& item) { return item.blob.size() >= 4 ? loadU32(item.blob.data()) : 0; }
std::uint32_t blobSource(const Item& item) { return item.blob.size() >= 8 ? loadU32(item.blob.data() + 4) : 0; }

}  // namespace

HandlerLookup lookUpHandler(const ItemList& items, std::uint32_t itemId, std::int32_t event) {
  HandlerLookup r;
  // Item id 0 takes the list's first item, the form's window record.
  const Item* item = itemId == 0 ? items.at(0) : items.find(itemId);
  if (!item) {
    r.outcome = HandlerLookup::Outcome::NoItem;
    return r;
  }
  // The reported id is the item the event was raised for, not the one the links reach.
  r.itemId = item->id;
  // Follow source-item links to the item whose bindings this one uses.
  std::uint32_t type = blobType(*item);
  // At most one step per item, so a cycle that does not return to the starting item still ends.
  for (std::size_t steps = 0; steps < items.size(); ++steps) {
    std::uint32_t source = blobSource(*item);
    if (source == 0 || source == item->id) break;
    const Item* linked = items.find(source);
    // A missing or differently typed link leaves the lookup on the current item.
    if (!linked || blobType(*linked) != type) break;
    item = linked;
  }
  bool menu = isMenuItemId(item->id);
  // Menu items are checked against the menu type, not their blob's type.
  const ComponentTypeInfo* info = findComponentType(menu ? kMenuType : type);
  if (!info || !(info->stateFlags & (typeflag::kEvents | typeflag::kEvents2))) {
    r.outcome = HandlerLookup::Outcome::InvalidType;
    return r;
  }
  if (menu) {
    auto layout = menuItemLayout(item->blob);
    if (layout) r.handlerNumber = loadU32(item->blob.data() + layout->handler);
    return r;
  }
  auto layout = controlRecordLayout(item->blob);
  // An unparsable control record still reports Found, with handler 0.
  if (!layout) return r;
  const std::uint8_t* p = item->blob.data() + layout->events;
  std::uint32_t count = loadU32(p);
  for (std::uint32_t i = 0; i < count; ++i) {
    // Bindings follow the count word, 8 bytes each: the event index, then the handler number.
    const std::uint8_t* binding = p + 4 + 8 * std::size_t{i};
    if (static_cast<std::int32_t>(loadU32(binding)) == event) {
      r.handlerNumber = loadU32(binding + 4);
      break;
    }
  }
  return r;
}

std::string_view missingFormMessage() { return "未找到引发事件的窗口"_gbk; }
std::string_view missingItemMessage() { return "未找到引发事件的窗口组件"_gbk; }
std::string_view invalidItemMessage() { return "引发事件的窗口组件无效"_gbk; }

}  // namespace qelto::forms
