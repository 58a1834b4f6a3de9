#include <gtest/gtest.h>

#include <cstring>

#include "forms/component_types.h"
#include "forms/event_dispatch.h"
#include "forms/records.h"
#include "frame/values.h"

namespace qelto::forms {
namespace {

Item controlItem(std::uint32_t id, std::uint32_t type, std::vector<EventBinding> events, std::uint32_t source = 0) {
  ControlRecord r;
  r.type = type;
  r.sourceItem = source;
  r.events = std::move(events);
  return {id, writeControlRecord(r)};
}

Item menuItemOf(std::uint32_t id, std::int32_t handler) {
  MenuItemRecord m;
  m.caption = "x";
  m.handler = handler;
  return {id, writeMenuItemRecord(m)};
}

// Handler numbers as the form table resolves them (entry + 1; 0 none).
ItemList sampleItems() {
  ItemList l;
  l.items.push_back(controlItem(0x06010000, kWindowType, {{0, 1}, {1, 0}, {12, 2}}));
  l.items.push_back(controlItem(0x16010001, kButtonType, {{0, 3}, {0, 4}, {-1, 5}}));
  l.items.push_back(controlItem(0x16010002, kButtonType, {}, 0x16010001));   // copy of 1
  l.items.push_back(controlItem(0x16010003, kLabelType, {{0, 6}}, 0x16010001));  // other type: own bindings
  l.items.push_back(controlItem(0x16010004, kButtonType, {}, 0x16010099));   // link to nothing
  l.items.push_back(controlItem(0x16010005, kButtonType, {}, 0x16010006));   // a cycle
  l.items.push_back(controlItem(0x16010006, kButtonType, {}, 0x16010005));
  l.items.push_back(controlItem(0x16010007, kRegexType, {{0, 1}}));          // raises no events
  l.items.push_back(menuItemOf(0x26010008, 7));
  return l;
}

TEST(EventLookup, BindingsLinksAndFailures) {
  ItemList items = sampleItems();
  using O = HandlerLookup::Outcome;
  struct Case {
    std::uint32_t item;
    std::int32_t event;
    O outcome;
    std::uint32_t handler;
  } cases[] = {
      {0, 0, O::Found, 1},           // the form's window record
      {0x06010000, 12, O::Found, 2},
      {0, 1, O::Found, 0},           // bound to no handler
      {0, 5, O::Found, 0},           // not bound
      {0x16010001, 0, O::Found, 3},  // first binding of the index wins
      {0x16010001, -1, O::Found, 5},
      {0x16010002, 0, O::Found, 3},  // source-item link
      {0x16010003, 0, O::Found, 6},  // a link to another type is not followed
      {0x16010004, 0, O::Found, 0},
      {0x16010005, 0, O::Found, 0},  // a cycle ends
      {0x16010007, 0, O::InvalidType, 0},
      {0x26010008, 0, O::Found, 7},  // a menu item's single handler
      {0x26010008, 3, O::Found, 7},
      {0x16010077, 0, O::NoItem, 0},
  };
  for (const Case& c : cases) {
    HandlerLookup r = lookUpHandler(items, c.item, c.event);
    EXPECT_EQ(r.outcome, c.outcome) << std::hex << c.item << " " << c.event;
    EXPECT_EQ(r.handlerNumber, c.handler) << std::hex << c.item << " " << c.event;
  }
  EXPECT_EQ(lookUpHandler(items, 0, 0).itemId, 0x06010000u);
}

HandlerResult noop(std::span<const std::uint64_t>) { return {}; }

TEST(EventLookup, HandlerNumbersMapToTableEntries) {
  const void* entries[] = {reinterpret_cast<const void*>(&noop), nullptr};
  HandlerTable table{entries, 2};
  EXPECT_EQ(handlerFromNumber(table, 1), &noop);
  EXPECT_EQ(handlerFromNumber(table, 0), nullptr);
  EXPECT_EQ(handlerFromNumber(table, 2), nullptr);  // an empty entry
  EXPECT_EQ(handlerFromNumber(table, 3), nullptr);
}

TEST(EventRecords, TypedArgumentsBecomeHandlerArguments) {
  TypedEventRecord r;
  r.argCount = 7;
  auto put = [&](int i, std::uint64_t v, std::uint32_t t, std::uint32_t f) {
    std::memcpy(r.args[i].value, &v, 8);
    r.args[i].type = t;
    r.args[i].flags = f;
  };
  put(0, 0x1122334455667788ull, type::kDouble, typedarg::kEightBytes);
  put(1, 0x1122334455667788ull, type::kDouble, 0);                    // without the flag: first word
  put(2, 0x1122334455667788ull, type::kInt64, typedarg::kByReference);  // by reference: first word
  put(3, 0xFFFFFFFFFFFFFF80ull, type::kByte, 0);                       // zero-extended
  put(4, 0xFFFFFFFFFFFF8000ull, type::kShort, 0);                      // sign-extended to a word
  put(5, 0x1122334455667788ull, type::kInt, typedarg::kEightBytes);    // not an 8-byte type
  put(6, 0x1122334455667788ull, 0x00010003, typedarg::kEightBytes);
  std::vector<std::uint64_t> args = typedHandlerArguments(r);
  ASSERT_EQ(args.size(), 7u);
  EXPECT_EQ(args[0], 0x1122334455667788ull);
  EXPECT_EQ(args[1], 0x55667788u);
  EXPECT_EQ(args[2], 0x55667788u);
  EXPECT_EQ(args[3], 0x80u);
  EXPECT_EQ(args[4], 0xFFFF8000u);
  EXPECT_EQ(args[5], 0x55667788u);
  EXPECT_EQ(args[6], 0x1122334455667788ull);
  r.argCount = 40;  // a count beyond the record is cut to its twelve slots
  EXPECT_EQ(typedHandlerArguments(r).size(), 12u);

  EventRecord e;
  e.argCount = 9;
  EXPECT_EQ(wordHandlerArguments(e).size(), 5u);
}

}  // namespace
}  // namespace qelto::forms
