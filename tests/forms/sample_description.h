// A form description that uses every record kind: window records of every
// UnitData version, each control type with and without UnitData, menu items
// (visible, hidden, separators, nested), bindings with and without handlers,
// containers with children, pointer data with cursor bytes.
#pragma once

#include "forms/component_types.h"
#include "forms/description.h"
#include "forms/records.h"
#include "forms/unit_data.h"
#include "platform/gbk.h"

namespace qelto::forms::testing {

inline Bytes unitBlock(std::uint32_t typeRef, std::uint32_t version, void (*fill)(UnitData&) = nullptr) {
  // Starts from the schema defaults for `typeRef` and overrides the version before `fill` runs.
  // The schema is dereferenced directly, so every type passed here must have one.
  UnitData d = defaultUnitData(*unitDataSchema(typeRef), true);
  d.version = version;
  if (fill) fill(d);
  return writeUnitData(d);
}

// Fields not passed, such as children, tag or mouse pointer, keep their `ControlRecord` defaults.
// Records that need those are built by hand below.
inline Bytes control(std::uint32_t type, std::string_view name, int left, int top, int width, int height,
                     std::uint32_t state, std::vector<EventBinding> events, Bytes unitData) {
  ControlRecord r;
  r.type = type;
  r.name = std::string(name);
  r.left = left;
  r.top = top;
  r.width = width;
  r.height = height;
  r.state = state;
  r.events = std::move(events);
  r.unitData = std::move(unitData);
  return writeControlRecord(r);
}

// Builds a menu-item record with its caption, nesting level, flags, handler and shortcut index.
inline Bytes menuItem(std::string_view caption, std::uint32_t level, std::uint32_t flags, std::int32_t handler,
                      std::uint32_t shortcut = 0) {
  MenuItemRecord m;
  m.caption = std::string(caption);
  m.level = level;
  m.flags = flags;
  m.handler = handler;
  m.shortcut = shortcut;
  return writeMenuItemRecord(m);
}

inline FormDescription sampleDescription() {
  using namespace qelto;
  // Three forms in all. The first is the busiest, the second holds a hand-built label with
  // children, and the third has only a window record.
  FormDescription d;

  FormRecord a;
  a.id = 0x52010001;
  a.unused = 7;
  a.groupId = 0x19010004;
  a.text1 = "note";
  // Event bindings are pairs of event index and handler number, here including event −1 and a −1
  // handler.
  a.items.items.push_back({0x06010000, control(kWindowType, "", 50, 50, 640, 480, itemstate::kVisible,
                                               {{0, 0}, {9, 1}, {-1, -1}},
                                               unitBlock(kWindowType, 6, [](UnitData& u) {
                                                 u.setText(window::kCaption, "启动"_gbk);
                                                 u.setWord(window::kBorder, 0);
                                                 // Arbitrary bytes stored as the window's back
                                                 // picture, so a UnitData field holds binary data.
                                                 const std::uint8_t pic[] = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3};
                                                 u.setBytes(window::kBackPicture, pic);
                                                 u.setText(window::kWindowClass, "QZWindow");
                                               }))});
  // A picture button whose UnitData is version 1 with one picture field set.
  a.items.items.push_back({0x16010157, control(kPicBtnType, "图形按钮1"_gbk, 1026, 97, 19, 19, itemstate::kVisible,
                                               {{0, 2}}, unitBlock(kPicBtnType, 1, [](UnitData& u) {
                                                 const std::uint8_t bmp[] = {'B', 'M', 9, 9};
                                                 u.setBytes(picbtn::kNormalPicture, bmp);
                                               }))});
  // A hidden top-level menu item with three children below it.
  a.items.items.push_back({0x260100AC, menuItem("托盘菜单"_gbk, 0, menuflag::kHidden, -1)});
  // A checked level-1 entry with shortcut index 12, inside the Ctrl-letter range 1–26 of the
  // shortcut table.
  a.items.items.push_back({0x260100AD, menuItem("显示程序窗口"_gbk, 1, menuflag::kChecked, 3, 12)});
  a.items.items.push_back({0x260100AE, menuItem("-", 1, 0, -1)});
  // A disabled level-2 entry whose preceding level-1 item is the separator.
  a.items.items.push_back({0x260100AF, menuItem("退出"_gbk, 2, menuflag::kDisabled, 4)});
  a.items.items.push_back({0x1601006E, control(kHyperLinkerType, "超级链接框1"_gbk, 360, 488, 80, 24, 0, {},
                                               unitBlock(kHyperLinkerType, 1, [](UnitData& u) {
                                                 u.setWord(hyperlinker::kLinkKind, 1);
                                                 u.setWord(hyperlinker::kHoverColour, 0xC56A31);
                                               }))});
  // Empty `Bytes` gives this control no UnitData block at all.
  a.items.items.push_back({0x16010009, control(kHtmlViewerType, "超文本浏览框1"_gbk, 481, 127, 536, 378,
                                               itemstate::kVisible | itemstate::kTabStop, {{0, 5}}, {})});
  d.forms.push_back(std::move(a));

  FormRecord b;
  b.id = 0x520100DB;
  b.groupId = 0x190100E7;
  // A window record with no bindings and the oldest UnitData version.
  b.items.items.push_back({0x060100DC, control(kWindowType, "", 50, 50, 368, 135, itemstate::kVisible, {},
                                               unitBlock(kWindowType, 1))});
  {
    ControlRecord r;
    r.type = kLabelType;
    r.name = "标签1"_gbk;
    r.width = 328;
    r.height = 48;
    // 0x160100DE is a record of this form, while 0x160100DF has no item here.
    r.children = {0x160100DE, 0x160100DF};
    // The first four bytes are the pointer choice that `pointerDataToInternal` translates. The
    // remaining bytes are carried along unchanged.
    r.mousePointer = {3, 0, 0, 0, 0, 0, 2, 0};  // choice 3 followed by cursor file bytes
    r.tag = "提示"_gbk;
    r.state = itemstate::kVisible | itemstate::kDisabled;
    r.tabOrder = 2;
    r.unitData = unitBlock(kLabelType, 2, [](UnitData& u) {
      u.setWord(label::kWordWrap, 1);
      // A 60-byte font block that is nonzero only in its first byte.
      Bytes font(60, 0);
      font[0] = 0xF4;
      u.setBytes(label::kFont, font);
      u.setText(label::kDataField, "x");
    });
    b.items.items.push_back({0x160100DD, writeControlRecord(r)});
  }
  // State 5 is passed as a raw number, and one binding uses event index −9.
  b.items.items.push_back({0x160100DE, control(kButtonType, "取消"_gbk, 24, 70, 80, 30, 5, {{0, 6}, {-9, 7}},
                                               unitBlock(kButtonType, 1))});
  b.items.items.push_back({0x160100A1, control(kSysVolumeType, "系统音量1"_gbk, 768, 352, 26, 26, 0, {}, {})});
  // A picture box with event −1 bound and display mode set to 1.
  b.items.items.push_back({0x16010129, control(kPicBoxType, "图片框1"_gbk, 63, 145, 260, 10, 1, {{-1, 8}},
                                               unitBlock(kPicBoxType, 1, [](UnitData& u) {
                                                 u.setWord(picbox::kDisplayMode, 1);
                                               }))});
  b.items.items.push_back({0x1601007A, control(kLabelType, "标签2"_gbk, 1, 2, 3, 4, 0, {}, unitBlock(kLabelType, 1))});
  // A menu id on a record whose type field says "window": still a menu item.
  {
    MenuItemRecord m;
    m.type = kWindowType;
    m.caption = "x";
    m.handler = 9;
    // Its id has the same leading byte, 0x26, as the other menu items, while the type field says
    // window.
    b.items.items.push_back({0x26010100, writeMenuItemRecord(m)});
  }
  d.forms.push_back(std::move(b));

  FormRecord empty;  // a form with only its window record, window settings version 3
  empty.id = 0x52010126;
  empty.items.items.push_back(
      {0x06010125, control(kWindowType, "", 0, 0, 380, 250, 0, {}, unitBlock(kWindowType, 3))});
  d.forms.push_back(std::move(empty));
  return d;
}

}  // namespace qelto::forms::testing
