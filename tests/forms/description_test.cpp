/*
 * Tests the form-description archive and the record codecs inside it. A sample description must
 * write, read back equal and write again to the same bytes, and each item blob must re-encode to
 * itself. Menu-item ids pick the menu parser; other ids pick the control parser, with unit data
 * read through its type's schema. Corruption tests overwrite single 32-bit fields of a small
 * archive, cut every prefix, and point many items at one blob. Other tests cover item lookup, the
 * menu-item id rule, the control-record layout walker, in-place handler offset resolution and the
 * component type table.
 */
#include "forms/description.h"

#include <gtest/gtest.h>

#include "forms/component_types.h"
#include "forms/records.h"
#include "forms/unit_data.h"
#include "sample_description.h"

namespace qelto::forms {
namespace {

using testing::sampleDescription;

// Parses the blob with the parser its id selects and writes it straight back. Unit data, when
// present, takes one more read and write through the schema of the record's type. The id is
// printed in hex if no schema exists.
Bytes reencodeItem(const Item& item) {
  if (isMenuItemId(item.id)) return writeMenuItemRecord(parseMenuItemRecord(item.blob).value());
  ControlRecord r = parseControlRecord(item.blob).value();
  if (!r.unitData.empty()) {
    const UnitDataSchema* schema = unitDataSchema(r.type);
    EXPECT_NE(schema, nullptr) << std::hex << item.id;
    r.unitData = writeUnitData(readUnitData(*schema, r.unitData).value());
  }
  return writeControlRecord(r);
}

TEST(FormDescription, WriterReaderWriterGivesTheSameBytes) {
  const FormDescription original = sampleDescription();
  const Bytes first = writeFormDescription(original);
  auto read = readFormDescription(first);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, original);
  // Equal bytes from a second write show that the writer's output depends only on the parsed
  // value.
  EXPECT_EQ(writeFormDescription(*read), first);
  // Every record kind inside the items decodes and re-encodes to the same bytes.
  for (const FormRecord& form : read->forms)
    for (const Item& item : form.items.items) EXPECT_EQ(reencodeItem(item), item.blob) << std::hex << item.id;
}

TEST(FormDescription, EveryTruncationFails) {
  const Bytes full = writeFormDescription(sampleDescription());
  // Every strict prefix, from empty to one byte short, must be refused.
  for (std::size_t n = 0; n < full.size(); ++n)
    EXPECT_FALSE(readFormDescription(std::span(full).first(n))) << "prefix of " << n << " bytes";
  // Bytes after the last form are not part of the archive.
  Bytes longer = full;
  longer.push_back(0xAA);
  // A trailing byte is accepted: reading stops after the last form.
  EXPECT_TRUE(readFormDescription(longer));
}

// One form with two items; positions of its length and count fields.
struct Small {
  Bytes bytes;
  // Byte positions of fields in the archive that small() writes, for its one form with two items.
  // Changing small() moves them.
  std::size_t tableSize = 0, text1 = 20, itemCount = 28, bufferSize = 32, buffer = 36;
};
Small small() {
  FormDescription d;
  FormRecord f;
  f.id = 0x52010001;
  // Blob lengths 10 and 3 are the item lengths that the corruption cases below overwrite.
  f.items.items = {{0x06010000, Bytes(10, 1)}, {0x16010001, Bytes(3, 2)}};
  d.forms.push_back(f);
  return {writeFormDescription(d)};
}

TEST(FormDescription, LengthsAndCountsPastTheEndFail) {
  const Small s = small();
  ASSERT_TRUE(readFormDescription(s.bytes));
  struct Case {
    const char* what;
    std::size_t at;
    std::uint32_t value;
  } cases[] = {
      {"table size past the end", s.tableSize, 0xFFFFFFF8},
      {"table size not a multiple of 8", s.tableSize, 12},
      {"two forms announced, one present", s.tableSize, 16},
      {"text length", s.text1, 0x7FFFFFFF},
      {"item count too large for the buffer", s.itemCount, 5},
      {"item count huge", s.itemCount, 0x40000000},
      {"buffer size", s.bufferSize, 0xFFFFFFFF},
      {"item offset", s.buffer + 8, 0x1000},
      {"item offset wraps", s.buffer + 12, 0xFFFFFFFC},
      {"item length", s.buffer + 16, 11},
      {"second item length", s.buffer + 16 + 14, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    Bytes b = s.bytes;
    // Each case patches a fresh copy, so only one field is wrong at a time. For example, "item
    // length" writes 11 over the first item's 10.
    storeU32(b.data() + c.at, c.value);
    EXPECT_FALSE(readFormDescription(b)) << c.what;
  }
}

TEST(FormDescription, OverlappingItemsCannotMultiplyMemory) {
  // Many items all pointing at one large blob: refused, not copied N times.
  ItemList big;
  big.items.push_back({0x06010000, Bytes(4000, 0)});
  Bytes buffer = writeItemList(big);
  const std::uint32_t n = 400;
  Bytes hostile(n * 8, 0);
  // Offsets sit at bytes 4n up to 8n−4 of the 8n-byte header, all naming the same data. With n =
  // 400 that is 3200 header bytes before a single 4000-byte blob. Copying it once per item would
  // need 1.6 MB.
  for (std::uint32_t i = 0; i < n; ++i) storeU32(hostile.data() + 4 * (n + i), 0);  // every offset → the one blob
  // Skips the 8-byte header of the one-item list, keeping only its data.
  hostile.insert(hostile.end(), buffer.begin() + 8, buffer.end());
  EXPECT_FALSE(readItemList(n, hostile));
  // The untouched one-item buffer still reads, so the refusal above comes from the shared offsets.
  EXPECT_TRUE(readItemList(1, buffer));
}

TEST(ItemAccess, ByIndexAndById) {
  FormDescription d = sampleDescription();
  // at() and find() return pointers, null past the end or for an unknown id. indexOf gives the
  // position: 4 for that id here.
  const ItemList& items = d.find(0x52010001)->items;
  EXPECT_EQ(items.at(0)->id, 0x06010000u);
  EXPECT_EQ(items.at(items.size()), nullptr);
  EXPECT_EQ(items.indexOf(0x260100AE), 4);
  EXPECT_EQ(items.find(0x16010009)->blob, items.at(7)->blob);
  EXPECT_EQ(items.find(0x16019999), nullptr);
  EXPECT_EQ(d.find(0x52019999), nullptr);
}

TEST(MenuItems, RecognisedByIdAlone) {
  // The top byte alone decides: any id starting 0x26 is a menu item, whatever its lower 24 bits.
  // 0x16, 0x06, 0x36 and 0x27 are not.
  EXPECT_TRUE(isMenuItemId(0x260100AC));
  EXPECT_TRUE(isMenuItemId(0x2601FFFF));
  EXPECT_TRUE(isMenuItemId(0x26FFFFFF));
  EXPECT_FALSE(isMenuItemId(0x16010009));
  EXPECT_FALSE(isMenuItemId(0x06010000));
  EXPECT_FALSE(isMenuItemId(0x36010000));
  EXPECT_FALSE(isMenuItemId(0x27010000));
}

TEST(Records, LayoutMatchesTheParsedFields) {
  ControlRecord r;
  r.name = "ab";
  r.children = {1, 2, 3};
  r.mousePointer = Bytes(9, 0);
  r.tag = "t";
  r.state = 5;
  r.tabOrder = 6;
  r.events = {{1, 2}};
  r.left = -3;
  r.unitData = {1, 0, 0, 0};
  Bytes blob = writeControlRecord(r);
  // The layout gives each field's byte offset inside the blob. Each check reads back the value
  // written: left −3 as a signed word at geometry, 3 children, 9 pointer bytes.
  auto l = controlRecordLayout(blob).value();
  EXPECT_EQ(static_cast<std::int32_t>(loadU32(blob.data() + l.geometry)), -3);
  EXPECT_EQ(loadU32(blob.data() + l.children), 3u);
  EXPECT_EQ(loadU32(blob.data() + l.mousePointer), 9u);
  EXPECT_EQ(blob[l.tag], 't');
  EXPECT_EQ(loadU32(blob.data() + l.state), 5u);
  EXPECT_EQ(loadU32(blob.data() + l.tabOrder), 6u);
  EXPECT_EQ(loadU32(blob.data() + l.events), 1u);
  // Unit data fills the last 4 bytes of the blob.
  EXPECT_EQ(l.unitData, blob.size() - 4);

  // Every truncation of a record is refused by both the parser and the walker.
  for (std::size_t n = 0; n < l.unitData; ++n) {
    // Only cuts before the unit data are checked. Each must fail in both the parser and the layout
    // walker.
    EXPECT_FALSE(parseControlRecord(std::span(blob).first(n))) << n;
    EXPECT_FALSE(controlRecordLayout(std::span(blob).first(n))) << n;
  }
  Bytes menu = testing::menuItem("m", 0, 0, 1);
  for (std::size_t n = 0; n < menu.size(); ++n) EXPECT_FALSE(parseMenuItemRecord(std::span(menu).first(n))) << n;
}

TEST(Records, HandlerOffsetsResolveInPlace) {
  // Events are pairs whose second value is −1 for none or an offset into a 5-entry handler table.
  // Offset k inside the table becomes handler k+1: 0 → 1 and 4 → 5, while 5 falls outside and
  // becomes 0.
  Bytes control = testing::control(kButtonType, "b", 0, 0, 1, 1, 0, {{0, -1}, {1, 0}, {2, 4}, {3, 5}}, {});
  ASSERT_TRUE(resolveHandlerOffsets(0x16010001, control, 5));
  auto r = parseControlRecord(control).value();
  // -1 → 0 (none); offsets → handler numbers; offsets outside the table → none.
  std::vector<EventBinding> expected = {{0, 0}, {1, 1}, {2, 5}, {3, 0}};
  EXPECT_EQ(r.events, expected);

  Bytes menu = testing::menuItem("m", 0, 0, 2);
  ASSERT_TRUE(resolveHandlerOffsets(0x26010001, menu, 5));
  // The menu handler offset 2 becomes handler 3, by the same k+1 rule.
  EXPECT_EQ(parseMenuItemRecord(menu)->handler, 3);
  Bytes none = testing::menuItem("m", 0, 0, -1);
  ASSERT_TRUE(resolveHandlerOffsets(0x26010001, none, 5));
  EXPECT_EQ(parseMenuItemRecord(none)->handler, 0);
  // A record cut to 30 bytes cannot be walked, so resolution reports failure.
  EXPECT_FALSE(resolveHandlerOffsets(0x16010001, std::span(control).first(30), 5));
}

TEST(ComponentTypes, AsTabled) {
  struct Case {
    std::uint32_t ref;
    const char* name;
    std::uint32_t flags;
    std::uint32_t count;
    std::vector<std::int16_t> ownCodes;
  } cases[] = {
      {kWindowType, "window", 0x800000D0, 32,
       {1005, 1006, 1017, 1009, 1006, 1012, 1006, 1003, 1003, 1003, 1006, 1003, 1010, 1003, 1003, 1003, 1016, 1001,
        1003, 1003, 1006, 1003, 1003, 1005}},
      {kPicBoxType, "PicBox", 0x840100C0, 15, {1006, 1017, 1009, 1006, 1003, 1018, 1020}},
      {kLabelType, "Label", 0x84012040, 29,
       {1005, 1006, 1006, 1001, 1015, 1015, 1015, 1013, 1014, 1017, 1009, 1006, 1006, 1015, 1015, 1015, 1006, 1003,
        1006, 1018, 1020}},
      {kButtonType, "Button", 0x80000840, 14, {1009, 1006, 1005, 1006, 1006, 1013}},
      {kHyperLinkerType, "HyperLinker", 0x80010040, 18, {1005, 1006, 1005, 1005, 1014, 1014, 1014, 1017, 1006, 1013}},
      {kPicBtnType, "PicBtn", 0x80010040, 15, {1006, 1003, 1009, 1009, 1009, 1009, 1017}},
      {kHtmlViewerType, "HtmlViewer", 0x00000040, 15, {1006, 1003, 1003, 1016, 1005, 1005, 1003}},
      {kRegexType, "regex", 0xE0000000, 0, {}},
      {kSysVolumeType, "SysVolume", 0x80008040, 0, {}},
  };
  // The first eight type codes are shared by every listed type. Index i ≥ 8 reads ownCodes[i−8];
  // Button's 14 properties are these 8 plus its 6 own.
  const std::int16_t common[] = {1001, 1001, 1001, 1001, 1005, 1003, 1003, 1011};
  for (const Case& c : cases) {
    const ComponentTypeInfo* t = findComponentType(c.ref);
    ASSERT_NE(t, nullptr) << c.name;
    EXPECT_STREQ(t->englishName, c.name);
    EXPECT_EQ(t->stateFlags, c.flags);
    ASSERT_EQ(t->propertyCount, c.count) << c.name;
    for (std::uint32_t i = 0; i < c.count; ++i) {
      std::int16_t want = i < 8 ? common[i] : c.ownCodes[i - 8];
      EXPECT_EQ(t->properties[i].typeCode, want) << c.name << " property " << i;
    }
  }
  const ComponentTypeInfo* menu = findComponentType(kMenuType);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->stateFlags, 0x80000004u);
  EXPECT_EQ(menu->propertyCount, 4u);
  EXPECT_EQ(findComponentType(0x00010002), nullptr);  // an all-zero record: unused type
  EXPECT_EQ(findComponentType(0x00090001), nullptr);
  // The first program library carries kLibraryFormat and lists 45 component types.
  EXPECT_EQ(programLibraries()[0]->format, kLibraryFormat);
  EXPECT_EQ(programLibraries()[0]->typeCount, 45u);
}

}  // namespace
}  // namespace qelto::forms
