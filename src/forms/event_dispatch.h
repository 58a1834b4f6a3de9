// Events: the records controls raise them with, the application's handlers
// and how an event finds its handler in a form's items.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "forms/description.h"
#include "frame/program.h"

namespace qelto::forms {

// The record a control fills to raise an event with plain word arguments
// (RuntimeNotify 2008). The caller clears hasResult before raising.
struct EventRecord {
  std::uint32_t formId = 0;
  std::uint32_t itemId = 0;
  std::int32_t event = 0;
  std::int32_t argCount = 0;  // 0..5
  std::uint32_t args[5] = {};
  std::uint32_t hasResult = 0;
  std::uint32_t result = 0;
};
static_assert(sizeof(EventRecord) == 44);

struct TypedEventArgument {
  std::uint8_t value[8] = {};
  std::uint32_t type = 0;
  std::uint32_t flags = 0;  // typedarg bits
};
static_assert(sizeof(TypedEventArgument) == 16);

namespace typedarg {
constexpr std::uint32_t kByReference = 1;
constexpr std::uint32_t kEightBytes = 2;
}  // namespace typedarg

// Raised with RuntimeNotify 2031.
struct TypedEventRecord {
  std::uint32_t formId = 0;
  std::uint32_t itemId = 0;
  std::int32_t event = 0;
  std::int32_t argCount = 0;  // 0..12
  TypedEventArgument args[12] = {};
  std::uint32_t hasResult = 0;
  std::uint8_t result[8] = {};
};

// An application event handler: takes the event's arguments (argument 1
// first; a word argument in the low 32 bits, an 8-byte argument whole) and
// returns nothing or one value (a boolean or a word in the low 32 bits).
struct HandlerResult {
  bool hasValue = false;
  std::uint64_t value = 0;
};
using EventHandler = HandlerResult (*)(std::span<const std::uint64_t> args);

// Handler numbers as the form table holds them: the handler table's entry
// number + 1, 0 = none. Null for none, a number outside the table or an empty entry.
EventHandler handlerFromNumber(const HandlerTable& table, std::uint32_t number);

// The arguments of a typed record as the handler takes them: by reference
// its first word; flagged 8 bytes for the menu type, 64-bit integers, doubles,
// date-times and 0x80000008 the whole 8 bytes; a byte zero-extended and a
// short sign-extended; anything else its first word.
std::vector<std::uint64_t> typedHandlerArguments(const TypedEventRecord& record);
std::vector<std::uint64_t> wordHandlerArguments(const EventRecord& record);

// How a form's items resolve an event to a handler.
struct HandlerLookup {
  enum class Outcome {
    Found,        // handlerNumber may still be 0: no binding
    NoItem,       // fatal: "未找到引发事件的窗口组件"
    InvalidType,  // fatal: "引发事件的窗口组件无效"
  };
  Outcome outcome = Outcome::Found;
  std::uint32_t handlerNumber = 0;  // 0 = none
  std::uint32_t itemId = 0;         // the item the event was raised for
};

// itemId 0 means the form's window record. Follows source-item links while
// the linked item exists and has the same type (a cycle stops where it
// closes). A menu item's handler is its single handler; any other item's is
// its first binding with this event index.
HandlerLookup lookUpHandler(const ItemList& items, std::uint32_t itemId, std::int32_t event);

// The fatal messages of event lookup.
std::string_view missingFormMessage();   // "未找到引发事件的窗口"
std::string_view missingItemMessage();   // "未找到引发事件的窗口组件"
std::string_view invalidItemMessage();   // "引发事件的窗口组件无效"

}  // namespace qelto::forms
