// The client's forms and constant block as the built qelto-client carries
// them: the bytes are read out of the executable file (through its symbol
// table), not from the sources, and checked item by item against the forms
// the client is made of. The pictures inside are decoded by our readers and
// by ImageMagick.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "forms/component_types.h"
#include "forms/description.h"
#include "forms/records.h"
#include "forms/unit_data.h"
#include "pictures/gif.h"
#include "pictures/picture.h"
#include "platform/gbk.h"
#include "reference.h"
#include "test_dirs.h"

namespace {

using namespace qelto;
using namespace qelto::forms;
namespace fs = std::filesystem;
using qelto::pictures::RgbaImage;
using Bytes = std::vector<std::uint8_t>;

// Each QELTO_HANDLER entry in clientForms_handlers.inc becomes its name as a string, in file
// order. A handler index read from a record therefore indexes this array directly, and the binding
// tests turn indices into names through it.
const char* const kHandlerNames[] = {
#define QELTO_HANDLER(name) #name,
#include "clientForms_handlers.inc"
#undef QELTO_HANDLER
};

Bytes readFile(const fs::path& p) {
  // Opening at the end (ios::ate) lets tellg give the file size, so the buffer is sized before the
  // single read.
  std::ifstream f(p, std::ios::binary | std::ios::ate);
  if (!f) return {};
  Bytes b(static_cast<std::size_t>(f.tellg()));
  f.seekg(0);
  f.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(b.size()));
  // A file that cannot be opened, or a read that comes up short, gives an empty vector. Callers
  // therefore see a missing file as empty bytes, not as an error.
  return f ? b : Bytes{};
}

// The bytes of a global object of an ELF executable, found through its symbol table.
std::span<const std::uint8_t> elfObject(const Bytes& elf, std::string_view symbol) {
  // at(offset, size) checks every read against the file. It returns null unless the range fits,
  // and it tests size <= elf.size() - offset so that offset + size cannot overflow. For example,
  // in a 100-byte file at(96, 8) is null and at(92, 8) is not.
  auto at = [&](std::size_t offset, std::size_t size) -> const std::uint8_t* {
    return offset <= elf.size() && size <= elf.size() - offset ? elf.data() + offset : nullptr;
  };
  Elf64_Ehdr eh;
  if (!at(0, sizeof eh)) return {};
  // The header is copied out with memcpy rather than cast in place, because the file bytes need
  // not be aligned for Elf64_Ehdr.
  std::memcpy(&eh, elf.data(), sizeof eh);
  // Only 64-bit ELF is accepted; anything else gives an empty span. Byte order is not checked, so
  // fields are read in host order.
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64) return {};
  // Section headers sit at e_shoff, one every e_shentsize bytes. If any header lies past the end
  // of the file, the lookup gives up with an empty span.
  std::vector<Elf64_Shdr> sections(eh.e_shnum);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const std::uint8_t* p = at(eh.e_shoff + i * eh.e_shentsize, sizeof(Elf64_Shdr));
    if (!p) return {};
    std::memcpy(&sections[i], p, sizeof(Elf64_Shdr));
  }
  for (const Elf64_Shdr& s : sections) {
    // Only SHT_SYMTAB sections are searched. Their sh_link names the string table that holds the
    // symbol names, and a table whose link is out of range is skipped.
    if (s.sh_type != SHT_SYMTAB || s.sh_link >= sections.size()) continue;
    const Elf64_Shdr& strings = sections[s.sh_link];
    // Symbols are read one whole Elf64_Sym at a time; a trailing partial entry is ignored.
    for (std::size_t off = 0; off + sizeof(Elf64_Sym) <= s.sh_size; off += sizeof(Elf64_Sym)) {
      Elf64_Sym sym;
      const std::uint8_t* p = at(s.sh_offset + off, sizeof sym);
      if (!p) return {};
      std::memcpy(&sym, p, sizeof sym);
      // The name must match and be followed by its terminating zero. Without that check, looking
      // up "clientForms" could match the symbol "clientFormsLength".
      const std::uint8_t* name = at(strings.sh_offset + sym.st_name, symbol.size() + 1);
      if (!name || std::memcmp(name, symbol.data(), symbol.size()) != 0 || name[symbol.size()] != 0) continue;
      // The first symbol whose name matches decides the result. A bad section index, or a section
      // with no file bytes (SHT_NOBITS, as for zero-filled data), ends the search with an empty
      // span instead of trying further matches.
      if (sym.st_shndx >= sections.size()) return {};
      const Elf64_Shdr& home = sections[sym.st_shndx];
      if (home.sh_type == SHT_NOBITS) return {};
      // st_value is a virtual address. Subtracting the section's sh_addr and adding its sh_offset
      // gives the file position. For example, a section at address 0x4000 and file offset 0x3000
      // puts a symbol at 0x4010 at file offset 0x3010.
      const std::uint8_t* data = at(home.sh_offset + (sym.st_value - home.sh_addr), sym.st_size);
      return data ? std::span(data, sym.st_size) : std::span<const std::uint8_t>();
    }
  }
  return {};
}

// An array linked into the executable with its length word (NAME, NAMELength). A
// sanitizer build pads each object, so its symbol may be larger than the object.
Bytes embeddedArray(const Bytes& elf, const std::string& name) {
  // The length word is read first, and only that many bytes of NAME are kept. The result is empty
  // if the length symbol is missing or shorter than 4 bytes, or if the data object is smaller than
  // the length it claims.
  auto length = elfObject(elf, name + "Length");
  auto data = elfObject(elf, name);
  if (length.size() < 4) return {};
  std::uint32_t n = loadU32(length.data());
  if (data.size() < n) return {};
  return Bytes(data.begin(), data.begin() + n);
}

// The two arrays taken from the client executable: the form description and the constant block.
struct Embedded {
  Bytes description, constants;
};
const Embedded& embedded() {
  // The executable is read and both arrays extracted once per test run, in a function-local
  // static. If the file is missing, both vectors are empty, and the first test reports that.
  static const Embedded e = [] {
    Bytes elf = readFile(qelto::testing::binaryDir() / "qelto-client");
    return Embedded{embeddedArray(elf, "clientForms"), embeddedArray(elf, "clientConstants")};
  }();
  return e;
}

const FormDescription& description() {
  // The description is parsed once from the embedded bytes. If readFormDescription fails, an empty
  // description with no forms stands in, so tests fail on counts instead of dereferencing an empty
  // optional.
  static const FormDescription d = [] {
    auto read = readFormDescription(embedded().description);
    return read ? *read : FormDescription{};
  }();
  return d;
}

// Converts the UTF-8 literals in this file to GBK, the encoding in which record texts are
// compared.
std::string g(std::string_view utf8) { return gbk::fromUtf8(utf8); }

// Ids of the four forms, in the order the description stores them.
constexpr std::uint32_t kLauncher = 0x52010001, kGame = 0x52010073, kClose = 0x520100DB, kSplash = 0x52010126;

// Linear search by id; gives null when no form has that id.
const FormRecord* form(std::uint32_t id) {
  for (const FormRecord& f : description().forms)
    if (f.id == id) return &f;
  return nullptr;
}

// Gives nullopt when the form or the item is missing, or when the item's blob does not parse as a
// control record. Menu items go through parseMenuItemRecord instead.
std::optional<ControlRecord> control(std::uint32_t formId, std::uint32_t itemId) {
  const FormRecord* f = form(formId);
  const Item* item = f ? f->items.find(itemId) : nullptr;
  return item ? parseControlRecord(item->blob) : std::nullopt;
}

TEST(ClientForms, ExecutableCarriesTheDescriptionAndConstantBlock) {
  ASSERT_FALSE(embedded().description.empty()) << "no clientForms in qelto-client";
  ASSERT_FALSE(embedded().constants.empty()) << "no clientConstants in qelto-client";
  // Every later test depends on these three conditions: both arrays present and four forms
  // readable.
  ASSERT_EQ(description().forms.size(), 4u) << "the description does not read";
}

TEST(ClientForms, FormTableInOrder) {
  struct Expected {
    std::uint32_t id, groupId;
    std::size_t items;
  };
  // Item counts include the window record and menu items. For the launcher, 9 = the window, two
  // picture buttons, four menu entries, the link and the browser, matching its order list below.
  const Expected expected[] = {
      {kLauncher, 0x19010004, 9}, {kGame, 0x1901007B, 5}, {kClose, 0x190100E7, 5}, {kSplash, 0x1901012A, 2}};
  ASSERT_EQ(description().forms.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const FormRecord& f = description().forms[i];
    EXPECT_EQ(f.id, expected[i].id) << i;
    EXPECT_EQ(f.groupId, expected[i].groupId) << i;
    EXPECT_EQ(f.items.size(), expected[i].items) << std::hex << f.id;
    EXPECT_TRUE(f.text1.empty() && f.text2.empty());
  }
}

// A hidden item has no state bits set. A tab stop item is visible as well.
constexpr std::uint32_t kHidden = 0, kVisible = itemstate::kVisible, kTab = itemstate::kVisible | itemstate::kTabStop;

TEST(ClientForms, ItemsWithIdTypeNameGeometryAndState) {
  struct Expected {
    std::uint32_t form, id, type;
    const char* name;
    int left, top, width, height;
    std::uint32_t state;
  };
  const Expected expected[] = {
      {kLauncher, 0x06010000, kWindowType, "", 50, 50, 1132, 599, kVisible},
      {kLauncher, 0x16010157, kPicBtnType, "图形按钮1", 1026, 97, 19, 19, kVisible},
      {kLauncher, 0x16010156, kPicBtnType, "图形按钮3", 1048, 94, 22, 22, kVisible},
      {kLauncher, 0x1601006E, kHyperLinkerType, "超级链接框1", 360, 488, 80, 24, kHidden},
      {kLauncher, 0x16010009, kHtmlViewerType, "超文本浏览框1", 481, 127, 536, 378, kTab},
      {kGame, 0x06010072, kWindowType, "", 50, 50, 1180, 820, kVisible},
      {kGame, 0x160100A1, kSysVolumeType, "系统音量1", 768, 352, 26, 26, kHidden},
      {kGame, 0x1601007A, kLabelType, "标签1", 928, 136, 80, 24, kHidden},
      {kGame, 0x16010079, kHyperLinkerType, "超级链接框1", 512, 408, 80, 24, kHidden},
      {kGame, 0x16010078, kHtmlViewerType, "超文本浏览框1", 0, 0, 1180, 820, kTab},
      {kClose, 0x060100DC, kWindowType, "", 50, 50, 368, 135, kVisible},
      {kClose, 0x160100DD, kLabelType, "标签1", 16, 16, 328, 48, kVisible},
      {kClose, 0x160100DE, kButtonType, "取消当前选择操作", 24, 70, 80, 30, kTab},
      {kClose, 0x160100DF, kButtonType, "退出程序", 124, 70, 100, 30, kTab},
      {kClose, 0x160100E0, kButtonType, "最小化到托盘", 248, 70, 100, 30, kTab},
      {kSplash, 0x06010125, kWindowType, "", 50, 50, 380, 250, kHidden},
      {kSplash, 0x16010129, kPicBoxType, "图片框1", 63, 145, 260, 10, kVisible},
  };
  // Item order: the window record first, then the items in creation order (menu items among them).
  const std::map<std::uint32_t, std::vector<std::uint32_t>> order = {
      {kLauncher, {0x06010000, 0x16010157, 0x16010156, 0x260100AC, 0x260100AD, 0x260100AE, 0x260100AF, 0x1601006E,
                   0x16010009}},
      {kGame, {0x06010072, 0x160100A1, 0x1601007A, 0x16010079, 0x16010078}},
      {kClose, {0x060100DC, 0x160100DD, 0x160100DE, 0x160100DF, 0x160100E0}},
      {kSplash, {0x06010125, 0x16010129}},
  };
  // The stored item order of each form is compared in full, menu items included, before any single
  // record is parsed.
  for (const auto& [formId, ids] : order) {
    const FormRecord* f = form(formId);
    ASSERT_TRUE(f);
    std::vector<std::uint32_t> got;
    for (const Item& item : f->items.items) got.push_back(item.id);
    EXPECT_EQ(got, ids) << std::hex << formId;
  }
  // Fields not listed in the table must hold neutral values: tab order 0, no source item, an empty
  // tag, four zero bytes of mouse pointer and no children.
  for (const Expected& e : expected) {
    SCOPED_TRACE(::testing::Message() << std::hex << e.form << " " << e.id);
    auto r = control(e.form, e.id);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->type, e.type);
    // Window records carry an empty name, which g leaves empty.
    EXPECT_EQ(r->name, g(e.name));
    // Comparing the four coordinates as one vector reports all of them in a single failure
    // message.
    EXPECT_EQ(std::vector({r->left, r->top, r->width, r->height}), std::vector({e.left, e.top, e.width, e.height}));
    EXPECT_EQ(r->state, e.state);
    EXPECT_EQ(r->tabOrder, 0u);
    EXPECT_EQ(r->sourceItem, 0u);
    EXPECT_TRUE(r->tag.empty());
    EXPECT_EQ(r->mousePointer, Bytes(4, 0));
    EXPECT_TRUE(r->children.empty());
  }
}

// A picture value: its format and size, checked by decoding.
struct PictureExpectation {
  pictures::PictureKind kind;
  int width, height;
};

void expectPicture(std::span<const std::uint8_t> bytes, PictureExpectation e) {
  // DecodePicture hands back a picture that FreePicture releases. A failed ASSERT returns only
  // from this helper, and in that case there is nothing to free.
  pictures::PictureData* p = pictures::DecodePicture(bytes.data(), bytes.size());
  ASSERT_TRUE(p) << "the picture does not decode";
  EXPECT_EQ(p->kind, e.kind);
  EXPECT_EQ(p->width, e.width);
  EXPECT_EQ(p->height, e.height);
  pictures::FreePicture(p);
}

TEST(ClientForms, UnitDataHoldsTheDefaultsAndTheFormsOwnValues) {
  // The expected font blob of the close dialog's label is 60 bytes. A word of -12 goes at offset
  // 0, 400 at offset 16, single bytes at 23 to 27, and the GBK face name from offset 28. The
  // remaining bytes stay zero.
  Bytes font(60, 0);
  storeU32(font.data(), static_cast<std::uint32_t>(-12));
  storeU32(font.data() + 16, 400);
  font[23] = 134, font[24] = 3, font[25] = 2, font[26] = 1, font[27] = 2;
  std::string face = g("宋体");
  std::memcpy(font.data() + 28, face.data(), face.size());

  using Word = std::pair<int, std::uint32_t>;
  using Text = std::pair<int, std::string>;
  // Each entry lists the UnitData version and only the own properties that differ from the type's
  // defaults. Words and texts are compared by value; pictures are checked by decoding them.
  struct Expected {
    std::uint32_t form, id, version;
    std::vector<Word> words;
    std::vector<Text> texts;                            // texts and non-picture blobs
    std::vector<std::pair<int, PictureExpectation>> pictures;
  };
  const std::string dialogText = g("亲,您是要最小化到右下边托盘还是退出游戏\r\n"
                                   "最小化到托盘后可以通过双击或者右键右下方图标打开程序,方便使用");
  const Expected expected[] = {
      {kLauncher, 0x06010000, 6, {{window::kBorder, 0}, {window::kMinButton, 0}, {window::kDragAnywhere, 1}}, {},
       {{window::kBackPicture, {pictures::KindJpeg, 1132, 599}}}},
      {kLauncher, 0x16010157, 1, {}, {}, {{picbtn::kNormalPicture, {pictures::KindBmp, 19, 19}}}},
      {kLauncher, 0x16010156, 1, {}, {}, {{picbtn::kNormalPicture, {pictures::KindBmp, 22, 22}}}},
      {kLauncher, 0x1601006E, 1, {{hyperlinker::kLinkKind, 1}, {hyperlinker::kHoverColour, 0xC56A31}}, {}, {}},
      {kLauncher, 0x16010009, 1, {}, {}, {}},
      {kGame, 0x06010072, 6, {{window::kBorder, 1}, {window::kMaxButton, 1}, {window::kDragAnywhere, 1}}, {}, {}},
      {kGame, 0x16010079, 1, {{hyperlinker::kLinkKind, 1}, {hyperlinker::kHoverColour, 0xC56A31}}, {}, {}},
      {kClose, 0x060100DC, 6, {{window::kBorder, 4}, {window::kMinButton, 0}}, {{window::kCaption, g("关闭")}}, {}},
      {kClose, 0x160100DD, 2, {{label::kWordWrap, 1}},
       {{label::kCaption, dialogText}, {label::kFont, std::string(font.begin(), font.end())}}, {}},
      {kClose, 0x160100DE, 1, {}, {{button::kCaption, g("取消")}}, {}},
      {kClose, 0x160100DF, 1, {}, {{button::kCaption, g("退出程序")}}, {}},
      {kClose, 0x160100E0, 1, {}, {{button::kCaption, g("最小化到托盘")}}, {}},
      {kSplash, 0x06010125, 6, {{window::kBorder, 0}}, {},
       {{window::kBackPicture, {pictures::KindJpeg, 380, 250}}}},
      {kSplash, 0x16010129, 2, {{picbox::kDisplayMode, 1}, {picbox::kAnimate, 1}}, {},
       {{picbox::kPicture, {pictures::KindGif, 320, 10}}}},
  };
  // For each item, the UnitData is parsed with its type's schema, and the expected value is built
  // from the defaults plus the listed overrides. Every own property is then compared.
  for (const Expected& e : expected) {
    SCOPED_TRACE(::testing::Message() << std::hex << e.form << " " << e.id);
    auto r = control(e.form, e.id);
    ASSERT_TRUE(r);
    const UnitDataSchema* schema = unitDataSchema(r->type);
    ASSERT_TRUE(schema);
    auto got = readUnitData(*schema, r->unitData, true);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->version, e.version);
    // Writing the parsed value back must reproduce the stored bytes exactly. Any bytes after the
    // last field would make the two differ.
    EXPECT_EQ(writeUnitData(*got), r->unitData) << "bytes after the last field";
    // The expected value starts from the type's defaults at the item's version, so every property
    // not listed must equal its default.
    UnitData want = defaultUnitData(*schema, true);
    want.version = e.version;
    for (const auto& [own, v] : e.words) want.setWord(own, v);
    for (const auto& [own, t] : e.texts) want.setText(own, t);
    // Picture bytes are not spelled out in the table. Their kind and size are checked by decoding,
    // and then the bytes are copied into want so that the full comparison below passes for them.
    for (const auto& [own, p] : e.pictures) {
      expectPicture(got->bytes(own), p);
      want.setBytes(own, got->bytes(own));
    }
    // Comparing index by index makes each failure name the own property that differs.
    for (std::size_t own = 0; own < want.values.size(); ++own)
      EXPECT_EQ(got->values[own], want.values[own]) << "own property " << own;
  }
  // No UnitData: the types' defaults apply.
  for (std::uint32_t id : {0x160100A1u, 0x1601007Au, 0x16010078u}) {
    auto r = control(kGame, id);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->unitData.empty()) << std::hex << id;
  }
}

TEST(ClientForms, TrayMenuIsHiddenTopEntryWithThreeEntries) {
  struct Expected {
    std::uint32_t id;
    const char* caption;
    std::uint32_t level, flags;
    const char* handler;  // null: none
  };
  // A hidden top entry at level 0 holds three level-1 entries, each bound to a handler.
  const Expected expected[] = {
      {0x260100AC, "托盘菜单", 0, menuflag::kHidden, nullptr},
      {0x260100AD, "显示程序窗口", 1, 0, "OnShowWindowChosen"},
      {0x260100AE, "访问官方网站", 1, 0, "OnVisitSiteChosen"},
      {0x260100AF, "退出游戏盒子", 1, 0, "OnTrayExitChosen"},
  };
  const FormRecord* launcher = form(kLauncher);
  ASSERT_TRUE(launcher);
  for (const Expected& e : expected) {
    const Item* item = launcher->items.find(e.id);
    ASSERT_TRUE(item);
    auto m = parseMenuItemRecord(item->blob);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->type, kMenuType);
    EXPECT_EQ(m->caption, g(e.caption));
    EXPECT_EQ(m->level, e.level);
    EXPECT_EQ(m->flags, e.flags);
    EXPECT_EQ(m->shortcut, 0u);
    EXPECT_TRUE(m->name.empty());
    // The handler index is range-checked before kHandlerNames is indexed with it, so a bad index
    // fails the test instead of reading outside the array.
    if (e.handler) {
      ASSERT_GE(m->handler, 0);
      ASSERT_LT(static_cast<std::size_t>(m->handler), std::size(kHandlerNames));
      EXPECT_STREQ(kHandlerNames[m->handler], e.handler);
    } else {
      EXPECT_EQ(m->handler, kNoHandler);
    }
  }
}

TEST(ClientForms, TwentyThreeBindingsAndNoOther) {
  // The defaulted <=> supplies both the ordering used by sort and the == used in the comparison
  // loop.
  struct Binding {
    std::uint32_t form, item;
    std::int32_t event;
    std::string handler;
    auto operator<=>(const Binding&) const = default;
  };
  const std::vector<Binding> expected = {
      {kLauncher, 0x06010000, 0, "OnLauncherCreated"},
      {kLauncher, 0x06010000, 9, "OnTrayNotify"},
      {kLauncher, 0x16010157, 0, "OnMinimiseClicked"},
      {kLauncher, 0x16010156, 0, "OnCloseClicked"},
      {kLauncher, 0x260100AD, 0, "OnShowWindowChosen"},
      {kLauncher, 0x260100AE, 0, "OnVisitSiteChosen"},
      {kLauncher, 0x260100AF, 0, "OnTrayExitChosen"},
      {kLauncher, 0x16010009, 0, "OnLauncherNavigate"},
      {kGame, 0x06010072, 0, "OnGameCreated"},
      {kGame, 0x06010072, 1, "OnGameCanClose"},
      {kGame, 0x06010072, 2, "OnGameDestroyed"},
      {kGame, 0x06010072, 4, "OnGameResized"},
      {kGame, 0x06010072, 10, "OnGameShown"},
      {kGame, 0x1601007A, 0, "OnHotkey"},
      {kGame, 0x16010078, 0, "OnGameNavigate"},
      {kGame, 0x16010078, 7, "OnGameTitleChanged"},
      {kGame, 0x16010078, 9, "OnGameNewWindow"},
      {kClose, 0x060100DC, 0, "OnCloseDialogCreated"},
      {kClose, 0x160100DE, 0, "OnCloseCancel"},
      {kClose, 0x160100DF, 0, "OnCloseExit"},
      {kClose, 0x160100E0, 0, "OnCloseMinimiseToTray"},
      {kSplash, 0x06010125, 0, "OnSplashCreated"},
      {kSplash, 0x16010129, -1, "OnSplashPictureDown"},
  };
  std::vector<Binding> got;
  // kNoHandler becomes "none", and an out-of-range index becomes "@" plus the number. That way an
  // odd index shows up in the failure text instead of being used as an array index.
  auto name = [](std::int32_t h) -> std::string {
    if (h == kNoHandler) return "none";
    if (h < 0 || static_cast<std::size_t>(h) >= std::size(kHandlerNames)) return "@" + std::to_string(h);
    return kHandlerNames[h];
  };
  for (const FormRecord& f : description().forms) {
    for (const Item& item : f.items.items) {
      // A menu item contributes at most one binding, recorded as event 0 for its handler. Every
      // other item contributes each entry of its events list.
      if (isMenuItemId(item.id)) {
        auto m = parseMenuItemRecord(item.blob);
        ASSERT_TRUE(m);
        if (m->handler != kNoHandler) got.push_back({f.id, item.id, 0, name(m->handler)});
        continue;
      }
      auto r = parseControlRecord(item.blob);
      ASSERT_TRUE(r);
      for (const EventBinding& b : r->events) got.push_back({f.id, item.id, b.event, name(b.handler)});
    }
  }
  // The count is checked on its own because the loop below stops at the first mismatch. An extra
  // or missing binding would otherwise surface only as one shifted pair.
  EXPECT_EQ(got.size(), 23u);
  // Both lists are sorted by form, item, event and handler, so the order in which records are
  // stored does not matter.
  std::sort(got.begin(), got.end());
  std::vector<Binding> want = expected;
  std::sort(want.begin(), want.end());
  // The walk runs to the longer list's end. Only the first differing position is reported, since
  // after an insertion or omission every later pair would differ too.
  for (std::size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
    if (i < got.size() && i < want.size() && got[i] == want[i]) continue;
    auto text = [](const std::vector<Binding>& v, std::size_t k) {
      if (k >= v.size()) return std::string("(none)");
      std::ostringstream s;
      s << std::hex << v[k].form << " " << v[k].item << std::dec << " event " << v[k].event << " -> "
        << v[k].handler;
      return s.str();
    };
    ADD_FAILURE() << "binding " << i << ": got " << text(got, i) << ", want " << text(want, i);
    break;
  }
  // Every declared handler is bound once.
  EXPECT_EQ(std::size(kHandlerNames), 23u);
}

// ---- The dump, and the compiler's output from the same sources ------------------------

struct ToolRun {
  // The status from pclose, or -1 when the tool could not be started.
  int status;
  std::string output;
};
ToolRun runTool(const std::string& arguments) {
  // stderr is merged into stdout with 2>&1, so the failure messages below show the tool's own
  // diagnostics.
  std::string command = (qelto::testing::binaryDir() / "qelto-forms").string() + " " + arguments + " 2>&1";
  ToolRun r{-1, {}};
  if (FILE* f = popen(command.c_str(), "r")) {
    char buf[512];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) r.output.append(buf, n);
    // pclose gives the wait status, which is zero only when the tool exited with 0.
    r.status = pclose(f);
  }
  return r;
}

// The embedded description is dumped twice and the two dumps are compared, then the first dump is
// compiled back and compared with the embedded bytes. Finally the sources and the constants are
// compiled, so the dump, the compiler and the built executable must all agree.
TEST(ClientForms, DumpIsStableAndCompilesBackToTheSameBytes) {
  pictures::testing::TempDir dir;
  fs::path sources = qelto::testing::sourceDir() / "src/forms/client";
  ASSERT_TRUE(pictures::testing::WriteFile(dir.path("embedded.bin"), embedded().description));
  // Both rounds write the same file name into separate directories, so only the content can
  // differ.
  for (const char* round : {"a", "b"}) {
    fs::create_directories(dir.path(round));
    ToolRun dump = runTool("dump " + dir.path("embedded.bin") + " " + dir.path(round) + "/dump.src");
    ASSERT_EQ(dump.status, 0) << dump.output;
  }
  Bytes a = readFile(dir.path("a/dump.src")), b = readFile(dir.path("b/dump.src"));
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, b) << "two dumps of the same bytes differ";
  ToolRun back = runTool("compile " + dir.path("a/dump.src") + " " + dir.path("back.bin"));
  ASSERT_EQ(back.status, 0) << back.output;
  EXPECT_EQ(readFile(dir.path("back.bin")), embedded().description) << "the dump does not compile back";
  // The sources compile to the bytes in the executable: the build is reproducible.
  ToolRun again = runTool("compile " + (sources / "forms.src").string() + " " + dir.path("again.bin"));
  ASSERT_EQ(again.status, 0) << again.output;
  EXPECT_EQ(readFile(dir.path("again.bin")), embedded().description);
  // The constants command writes both a block and a header; only the block is compared here.
  ToolRun constants = runTool("constants " + (sources / "constants.src").string() + " " + dir.path("c.bin") + " " +
                              dir.path("c.h"));
  ASSERT_EQ(constants.status, 0) << constants.output;
  EXPECT_EQ(readFile(dir.path("c.bin")), embedded().constants);
}

// ---- The constant block --------------------------------------------------------------

// The constants in block order: a text, or a byte set (dword 1, dword length, bytes); each
// starts on a 4-byte boundary.
struct ConstantEntry {
  std::string text;
  Bytes bytes;
  bool isText;
};
// The first `texts` entries are read as zero-terminated strings and the rest as byte sets, each
// entry rounded up to a 4-byte boundary. For example, "#" starting at offset 12 ends with its zero
// at 13, so the next entry starts at 16.
std::vector<ConstantEntry> constantEntries(const Bytes& block, std::size_t texts) {
  std::vector<ConstantEntry> out;
  std::size_t at = 0;
  while (at < block.size()) {
    if (out.size() < texts) {
      std::size_t end = at;
      while (end < block.size() && block[end] != 0) ++end;
      out.push_back({std::string(block.begin() + at, block.begin() + end), {}, true});
      at = end + 1;
    } else {
      // A byte set must start with the dword 1 and fit inside the block. Otherwise parsing stops
      // and the result is shorter, which the caller's size check catches.
      if (at + 8 > block.size() || loadU32(block.data() + at) != 1) break;
      std::uint32_t n = loadU32(block.data() + at + 4);
      if (at + 8 + n > block.size()) break;
      out.push_back({{}, Bytes(block.begin() + at + 8, block.begin() + at + 8 + n), false});
      at += 8 + n;
    }
    // Rounds up to a multiple of 4: 14 becomes 16, and 16 stays 16.
    at = (at + 3) & ~std::size_t{3};
  }
  return out;
}

TEST(ClientForms, ConstantBlockHoldsTheTextsTheShapeMaskAndTheIcon) {
  const std::vector<std::string> texts = {
      "qelto", g("Vantor微端"), "2.0", "#qpwzrt518", "#", "/diy/vant/client/?tid=", "&time=", "&sign=",
      "&version=", "1970-01-01 08:00:00", "1970-01-01 00:00:00"};
  auto entries = constantEntries(embedded().constants, texts.size());
  // Exactly two byte sets must follow the eleven texts: the shape mask, then the icon.
  ASSERT_EQ(entries.size(), texts.size() + 2);
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(entries[i].text, texts[i]) << i;
  const Bytes& mask = entries[texts.size()].bytes;
  const Bytes& icon = entries[texts.size() + 1].bytes;
  expectPicture(mask, {pictures::KindJpeg, 1132, 599});
  expectPicture(icon, {pictures::KindIcon, 120, 120});
  // One image of 120 x 120 at 24 bits per pixel.
  ASSERT_GE(icon.size(), 22u + 40u);
  // The image count is the little-endian word at bytes 4 and 5. Bytes 6 and 7 of the directory
  // entry hold width and height.
  EXPECT_EQ(icon[4] | icon[5] << 8, 1);
  EXPECT_EQ(icon[6], 120);
  EXPECT_EQ(icon[7], 120);
  // The directory entry's dword at byte 18 is the image's offset. The bitmap header's bit count
  // lies 14 bytes into the image.
  std::uint32_t image = loadU32(icon.data() + 18);
  ASSERT_LE(image + 40, icon.size());
  EXPECT_EQ(icon[image + 14] | icon[image + 15] << 8, 24);
}

// ---- The pictures against ImageMagick ----------------------------------------------------

std::uint8_t channel(const RgbaImage& image, int x, int y, int c) {
  // Pixels are stored row by row, four bytes each in the order R, G, B, A, so c is 0 to 3.
  return image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4 + c];
}

// The largest difference of one colour channel between two pictures of one size.
int largestDifference(const RgbaImage& a, const RgbaImage& b) {
  // Pictures of different sizes give 256, which is above every tolerance, so a size mismatch
  // always fails.
  if (a.width != b.width || a.height != b.height) return 256;
  int worst = 0;
  for (std::size_t i = 0; i < a.rgba.size(); ++i)
    if (i % 4 != 3) worst = std::max(worst, std::abs(a.rgba[i] - b.rgba[i]));
  return worst;
}

struct NamedPicture {
  const char* what;
  Bytes bytes;
  const char* extension;
  int tolerance;  // JPEG decoders may round an IDCT differently
};

// Seven pictures in a fixed order, which later tests rely on by position: 0 skin, 1 minimise, 2
// close, 3 splash, 4 strip, 5 mask, 6 icon. A missing value becomes an empty vector, which the
// tests assert against.
std::vector<NamedPicture> allPictures() {
  auto unit = [](std::uint32_t formId, std::uint32_t id, int own) {
    auto r = control(formId, id);
    auto u = r ? readUnitData(*unitDataSchema(r->type), r->unitData, true) : std::nullopt;
    // The own property's bytes are copied out of the parsed UnitData.
    return u ? Bytes(u->bytes(own).begin(), u->bytes(own).end()) : Bytes{};
  };
  // Eleven texts precede the byte sets, so entries 11 and 12 are the mask and the icon, as in the
  // constant block test.
  auto entries = constantEntries(embedded().constants, 11);
  return {
      {"launcher skin", unit(kLauncher, 0x06010000, window::kBackPicture), "jpg", 3},
      {"minimise face", unit(kLauncher, 0x16010157, picbtn::kNormalPicture), "bmp", 0},
      {"close face", unit(kLauncher, 0x16010156, picbtn::kNormalPicture), "bmp", 0},
      {"splash", unit(kSplash, 0x06010125, window::kBackPicture), "jpg", 3},
      {"loading strip", unit(kSplash, 0x16010129, picbox::kPicture), "gif", 0},
      {"shape mask", entries.size() > 11 ? entries[11].bytes : Bytes{}, "jpg", 3},
      {"program icon", entries.size() > 12 ? entries[12].bytes : Bytes{}, "ico", 0},
  };
}

TEST(ClientForms, PicturesDecodeAlikeInOurReadersAndImageMagick) {
  pictures::testing::TempDir dir;
  for (const NamedPicture& p : allPictures()) {
    SCOPED_TRACE(p.what);
    ASSERT_FALSE(p.bytes.empty());
    // The file extension tells ImageMagick the format, and the "[0]" suffix below selects the
    // first image.
    std::string file = dir.path(std::string("picture.") + p.extension);
    ASSERT_TRUE(pictures::testing::WriteFile(file, p.bytes));
    RgbaImage ours, reference;
    ASSERT_TRUE(pictures::testing::DecodedPixels(p.bytes, ours));
    ASSERT_TRUE(pictures::testing::ReferencePixels(file + "[0]", reference));
    // Icons are compared exactly after transparent pixels are zeroed in both images. The other
    // formats are compared within each picture's tolerance.
    if (std::string(p.extension) == "ico") {
      // Transparent icon pixels may carry any colour: compare what shows.
      for (std::size_t i = 0; i < ours.rgba.size(); i += 4)
        if (ours.rgba[i + 3] == 0) std::memset(&ours.rgba[i], 0, 4), std::memset(&reference.rgba[i], 0, 4);
      EXPECT_EQ(pictures::testing::FirstDifference(ours, reference, true), "");
    } else {
      EXPECT_LE(largestDifference(ours, reference), p.tolerance);
    }
  }
}

TEST(ClientForms, LoadingStripIsAGif87aOfTwelveFrames) {
  // Index 4 in allPictures is the splash's loading strip.
  Bytes gif = allPictures()[4].bytes;
  ASSERT_GE(gif.size(), 6u);
  EXPECT_EQ(std::string(gif.begin(), gif.begin() + 6), "GIF87a");
  auto reader = pictures::GifFrameReader::Open(gif.data(), gif.size(), pictures::GifMode::Play);
  ASSERT_TRUE(reader);
  int frames = 0;
  // The reader marks a frame as restarted when it loops back to the start, so frames counts one
  // cycle. The limit of 30 bounds the loop if that never happens, and each frame's block is
  // released with free.
  for (int i = 0; i < 30; ++i) {
    pictures::GifFrame frame;
    ASSERT_TRUE(pictures::NextGifFrame(*reader, frame));
    std::free(frame.block);
    if (frame.restarted) break;
    ++frames;
    EXPECT_GT(frame.delay, 0);
  }
  EXPECT_EQ(frames, 12);
  pictures::testing::TempDir dir;
  ASSERT_TRUE(pictures::testing::WriteFile(dir.path("strip.gif"), gif));
  RgbaImage last;
  // ImageMagick must be able to read frame index 11, the twelfth frame, which checks the count
  // from the reference side.
  EXPECT_TRUE(pictures::testing::ReferencePixels(dir.path("strip.gif") + "[11]", last));
}

// The skin's parts lie where the launcher's items are: a dark panel exactly under the browser,
// the button faces' glyphs under the two picture buttons, and the mask's silhouette around them.
TEST(ClientForms, SkinAndMaskFitTheLaunchersItems) {
  auto pictures = allPictures();
  RgbaImage skin, mask, minimise, close, splash;
  ASSERT_TRUE(pictures::testing::DecodedPixels(pictures[0].bytes, skin));
  ASSERT_TRUE(pictures::testing::DecodedPixels(pictures[5].bytes, mask));
  ASSERT_TRUE(pictures::testing::DecodedPixels(pictures[1].bytes, minimise));
  ASSERT_TRUE(pictures::testing::DecodedPixels(pictures[2].bytes, close));
  ASSERT_TRUE(pictures::testing::DecodedPixels(pictures[3].bytes, splash));
  // A mask pixel of pure white marks a cut-away part of the window; any other colour is kept.
  auto kept = [&](int x, int y) {
    return !(channel(mask, x, y, 0) == 255 && channel(mask, x, y, 1) == 255 && channel(mask, x, y, 2) == 255);
  };
  // Dark panel: every pixel under the browser is dark; the panel's edge just outside is not.
  int brightest = 0;
  // The rectangle is the launcher browser's geometry: left 481, top 127, 536 by 378. Every pixel
  // in it must be darker than 64 in each channel and kept by the mask.
  for (int y = 127; y < 127 + 378; ++y)
    for (int x = 481; x < 481 + 536; ++x) {
      brightest = std::max({brightest, int(channel(skin, x, y, 0)), int(channel(skin, x, y, 1)),
                            int(channel(skin, x, y, 2))});
      ASSERT_TRUE(kept(x, y)) << x << "," << y;
    }
  EXPECT_LT(brightest, 64);
  int edge = 0;
  // Row 125 lies two rows above the panel's top. Its green channel must somewhere exceed 96.
  for (int x = 481; x < 481 + 536; ++x) edge = std::max(edge, int(channel(skin, x, 125, 1)));
  EXPECT_GT(edge, 96) << "no visible edge above the panel";
  // The button faces are the skin under the buttons.
  for (auto [face, x0, y0] : {std::tuple{&minimise, 1026, 97}, std::tuple{&close, 1048, 94}}) {
    // Each face is compared with the skin at its button's position, using the mean absolute
    // difference per channel. For a 19 by 19 face, that is 1083 samples whose total must stay
    // below 12 × 1083.
    long total = 0;
    for (int y = 0; y < face->height; ++y)
      for (int x = 0; x < face->width; ++x) {
        ASSERT_TRUE(kept(x0 + x, y0 + y));
        for (int c = 0; c < 3; ++c) total += std::abs(channel(*face, x, y, c) - channel(skin, x0 + x, y0 + y, c));
      }
    EXPECT_LT(total / (face->width * face->height * 3), 12) << "the face differs from the skin at " << x0;
  }
  // Rounded corners and the character's outline: the window's corners are cut away, the
  // character reaches beyond the frame on the left and to the top edge.
  for (auto [x, y] : {std::pair{0, 0}, std::pair{1131, 0}, std::pair{1131, 598}, std::pair{1110, 30}})
    EXPECT_FALSE(kept(x, y)) << x << "," << y;
  bool reachesTop = false, reachesLeft = false;
  // Some pixel in the first 300 columns of row 0, and some pixel in column 20, must be kept.
  for (int x = 0; x < 300; ++x) reachesTop |= kept(x, 0);
  for (int y = 0; y < 599; ++y) reachesLeft |= kept(20, y);
  EXPECT_TRUE(reachesTop);
  EXPECT_TRUE(reachesLeft);
  // The splash's strip under the picture box is plain.
  int spread = 0;
  // The picture box covers x 63 to 322 and y 145 to 154. The spread between the lowest and highest
  // value of each channel there must not exceed 6.
  for (int c = 0; c < 3; ++c) {
    int lo = 255, hi = 0;
    for (int y = 145; y < 155; ++y)
      for (int x = 63; x < 323; ++x) lo = std::min(lo, int(channel(splash, x, y, c))), hi = std::max(hi, int(channel(splash, x, y, c)));
    spread = std::max(spread, hi - lo);
  }
  EXPECT_LE(spread, 6);
}

}  // namespace
