// The form source compiled to an archive: statement by statement into the
// records of the form description, then written out with any parts the source
// keeps as raw bytes spliced in.
#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

#include "form_source.h"
#include "forms/component_types.h"
#include "forms/description.h"
#include "forms/records.h"
#include "forms/unit_data.h"
#include "source_names.h"
#include "source_tokens.h"

namespace qelto::tools {

using namespace qelto::forms;
namespace fs = std::filesystem;

namespace {

// Compiler takes statements one at a time. The item being written lives in control_, menu_ and
// unit_ (kind_ says which) until finishItem appends it to the last form. That happens at the next
// item, itemlist, form or trailing statement, or at the end of the source. Placeholders, raw item
// lists and trailing bytes are held apart and only joined in archive().
class Compiler {
 public:
  Compiler(const std::string& name, fs::path base) : in_(name, std::move(base)) {}

  Bytes run(const std::string& source, std::vector<std::string>* handlerNames);

 private:
  void statement(const std::string& key);
  void declareHandlers();
  void startForm();
  void formHeader();
  void rawItemList();
  void startItem();
  std::uint32_t componentType(const std::string& name);
  void finishItem();
  void controlStatement(const std::string& key);
  void menuStatement(const std::string& key);
  void setProperty();
  Bytes fontValue();
  std::int32_t handler();
  Bytes archive();
  Bytes archiveWithRawParts();

  StatementReader in_;
  std::vector<std::string> handlers_;

  FormDescription description_;
  std::vector<std::uint32_t> placeholders_;
  Bytes trailing_;
  // The key is the index of the form that was last when the itemlist line was read. A second
  // itemlist in the same form replaces the first.
  std::map<std::size_t, Bytes> rawItemLists_;  // form index → buffer
  std::map<std::size_t, std::uint32_t> rawItemCounts_;

  // None means no item is open, so finishItem has nothing to flush. Raw items accept no further
  // statements.
  enum class ItemKind { None, Control, Menu, Raw } kind_ = ItemKind::None;
  std::uint32_t itemId_ = 0;
  ControlRecord control_;
  MenuItemRecord menu_;
  // unit_ is set by a 'unit' line and rawUnit_ by a 'unitdata hex' line. Each blocks the other, so
  // a control gets at most one UnitData source.
  std::optional<UnitData> unit_;
  bool rawUnit_ = false;
};

// The first word of each line picks the statement. The finishItem after the loop is needed because
// no later statement flushes the last open item. handlerNames may be null.
Bytes Compiler::run(const std::string& source, std::vector<std::string>* handlerNames) {
  for (const Line& line : tokenize(source, in_.sourceName())) {
    in_.start(line);
    statement(in_.word());
  }
  finishItem();
  Bytes out = archive();
  if (handlerNames) *handlerNames = handlers_;
  return out;
}

// The order of the tests matters. handlers, placeholders, trailing and form are accepted before
// any form. Other keys need a form, and item statements need an open control or menu item. Lines
// under a raw item fall through to "outside an item".
void Compiler::statement(const std::string& key) {
  if (key == "handlers") {
    declareHandlers();
  } else if (key == "placeholders") {
    while (in_.more()) placeholders_.push_back(in_.u32());
  } else if (key == "trailing") {
    // Closing the item here means later item statements fail instead of quietly changing the item
    // before 'trailing'.
    finishItem();
    trailing_ = in_.hex();
    in_.end();
  } else if (key == "form") {
    startForm();
  } else if (description_.forms.empty()) {
    in_.fail("'" + key + "' outside a form");
  } else if (key == "header") {
    formHeader();
  } else if (key == "itemlist") {
    rawItemList();
  } else if (key == "item") {
    startItem();
  } else if (kind_ == ItemKind::Control) {
    controlStatement(key);
  } else if (kind_ == ItemKind::Menu) {
    menuStatement(key);
  } else {
    in_.fail("'" + key + "' outside an item");
  }
}

void Compiler::declareHandlers() {
  // Names must be declared before any form, because 'on' and 'handler' lines resolve them as they
  // are read. Several handlers lines before the first form add to the same table.
  if (!description_.forms.empty()) in_.fail("'handlers' comes before the first form");
  while (in_.more()) {
    std::string h = in_.word();
    // "none" and '@…' are refused as names because handler() reads them as "no handler" and as a
    // numeric offset.
    if (h == "none" || h[0] == '@' || std::find(handlers_.begin(), handlers_.end(), h) != handlers_.end())
      in_.fail("bad or repeated handler name " + h);
    handlers_.push_back(h);
  }
}

void Compiler::startForm() {
  // The open item must be flushed first. finishItem appends to forms.back(), which would otherwise
  // be the new form.
  finishItem();
  FormRecord f;
  f.id = in_.u32();
  in_.end();
  description_.forms.push_back(std::move(f));
}

void Compiler::formHeader() {
  FormRecord& f = description_.forms.back();
  f.unused = in_.u32();
  f.groupId = in_.u32();
  f.text1 = in_.string();
  f.text2 = in_.string();
  in_.end();
}

void Compiler::rawItemList() {
  finishItem();
  // This is the index of the current form; archiveWithRawParts looks it up by that position.
  std::size_t index = description_.forms.size() - 1;
  rawItemCounts_[index] = in_.u32();
  rawItemLists_[index] = in_.hex();
  in_.end();
}

void Compiler::startItem() {
  finishItem();
  // All per-item state is reset below, so fields from the previous item never carry over. For a
  // raw item such as `item 5 raw hex "0A0B"`, the bytes are parked in control_.unitData.
  itemId_ = in_.u32();
  std::string t = in_.word();
  control_ = ControlRecord{};
  menu_ = MenuItemRecord{};
  unit_.reset();
  rawUnit_ = false;
  if (t == "raw") {
    kind_ = ItemKind::Raw;
    control_.unitData = in_.hex();
  } else if (t == "menu") {
    kind_ = ItemKind::Menu;
  } else {
    kind_ = ItemKind::Control;
    control_.type = componentType(t);
  }
  in_.end();
}

// A type by its English name or its reference as a number.
std::uint32_t Compiler::componentType(const std::string& name) {
  // A name from the program type table is tried first. Otherwise a number from 0 to 0xFFFFFFFF is
  // taken as the type reference itself.
  for (const ProgramType& p : programTypes())
    if (name == p.info->englishName) return p.typeRef;
  auto num = parseNumber(name);
  if (!num || *num < 0 || *num > 0xFFFFFFFFLL) in_.fail("unknown component type " + name);
  return static_cast<std::uint32_t>(*num);
}

// "none" gives kNoHandler, and "@-4" gives -4, which must fit in an int32. A declared name gives
// its position: with `handlers OnStart OnTray`, OnTray gives 1.
std::int32_t Compiler::handler() {
  std::string w = in_.word();
  if (w == "none") return kNoHandler;
  if (w[0] == '@') {
    auto v = parseNumber(w.substr(1));
    if (!v || *v < -0x80000000LL || *v > 0x7FFFFFFFLL) in_.fail("bad handler offset " + w);
    return static_cast<std::int32_t>(*v);
  }
  auto it = std::find(handlers_.begin(), handlers_.end(), w);
  if (it == handlers_.end()) in_.fail("handler '" + w + "' is not declared in 'handlers'");
  return static_cast<std::int32_t>(it - handlers_.begin());
}

// A control's UnitData is serialized only here, after all its 'set' lines. With 'unitdata hex' the
// bytes are already in control_.unitData. With neither, unitData stays empty from the reset in
// startItem. Setting kind_ to None makes any further call a no-op.
void Compiler::finishItem() {
  if (kind_ == ItemKind::None) return;
  Item item{itemId_, {}};
  if (kind_ == ItemKind::Control) {
    if (unit_) control_.unitData = writeUnitData(*unit_);
    item.blob = writeControlRecord(control_);
  } else if (kind_ == ItemKind::Menu) {
    item.blob = writeMenuItemRecord(menu_);
  } else {
    item.blob = control_.unitData;  // raw bytes are kept there while parsing
  }
  description_.forms.back().items.items.push_back(std::move(item));
  kind_ = ItemKind::None;
}

Bytes Compiler::fontValue() {
  // Fields the source does not name stay zero. A repeated key overwrites the earlier value.
  Bytes b(kFontSize, 0);
  while (in_.more()) {
    std::string key = in_.word();
    if (in_.next().kind != Token::Equals) in_.fail("'=' expected after " + key);
    if (key == "face") {
      std::string face = in_.ztext();
      // A face must be shorter than kFaceSize, so at least one zero byte of the buffer follows it.
      if (face.size() >= kFaceSize) in_.fail("a face name has at most 31 bytes");
      std::memcpy(b.data() + kFaceOffset, face.data(), face.size());
      continue;
    }
    auto f = std::find_if(std::begin(kFontFields), std::end(kFontFields),
                          [&](const FontField& ff) { return key == ff.name; });
    if (f == std::end(kFontFields)) in_.fail("unknown font field " + key);
    // Four-byte fields take a signed value stored as a dword, so height=-12 becomes 0xFFFFFFF4.
    // Other fields take one byte from 0 to 255.
    if (f->width == 4)
      storeU32(b.data() + f->offset, static_cast<std::uint32_t>(in_.i32()));
    else
      b[f->offset] = static_cast<std::uint8_t>(in_.number(0, 255));
  }
  return b;
}

void Compiler::setProperty() {
  // The schema and version come from the 'unit' line, so 'set' cannot come before it.
  if (!unit_) in_.fail("'set' needs a 'unit' line before it");
  std::string name = in_.word();
  const UnitField* field = nullptr;
  // The loop does not stop at a match, so if two fields share a display name, the later one wins.
  for (const UnitField& f : unit_->schema->fields)
    if (name == propertyName(control_.type, f.own)) field = &f;
  if (!field) in_.fail(typeName(control_.type) + " has no stored property " + name);
  // For example, with `unit 6`, a field stored from version 7 is refused.
  if (field->since > unit_->version)
    in_.fail(name + " is stored from version " + std::to_string(field->since) + " on");
  UnitValue& v = unit_->values[static_cast<std::size_t>(field->own)];
  if (field->kind == FieldKind::Dword) {
    v.word = in_.u32();
  } else if (field->kind == FieldKind::Text) {
    std::string s = in_.string();
    v.bytes.assign(s.begin(), s.end());
  } else {
    if (!in_.more()) in_.fail("missing value");
    const std::string& kind = in_.peek();
    // 'file' and 'font' keywords are skipped with next() before reading. 'hex' is left in place
    // for in_.hex(), just as 'pointer' and 'trailing' do.
    if (kind == "file") {
      in_.next();
      v.bytes = in_.file();
    } else if (kind == "hex") {
      v.bytes = in_.hex();
    } else if (kind == "font") {
      in_.next();
      v.bytes = fontValue();
    } else if (kind == "empty") {
      in_.next();
      v.bytes.clear();
    } else {
      in_.fail("a blob is 'file \"name\"', 'hex \"..\"', 'font ...' or 'empty'");
    }
  }
  in_.end();
}

void Compiler::controlStatement(const std::string& key) {
  // Most statements overwrite their field. Only 'children' and 'on' add to lists, across as many
  // lines as are given.
  ControlRecord& r = control_;
  if (key == "name") {
    r.name = in_.ztext();
  } else if (key == "name2") {
    r.secondName = in_.ztext();
  } else if (key == "source") {
    r.sourceItem = in_.u32();
  } else if (key == "reserved") {
    in_.wordsInto(r.reserved);
  } else if (key == "slots") {
    r.objectSlot = in_.u32();
    r.cursorSlot = in_.u32();
    r.containerSlot = in_.u32();
  } else if (key == "geometry") {
    r.left = in_.i32();
    r.top = in_.i32();
    r.width = in_.i32();
    r.height = in_.i32();
  } else if (key == "children") {
    while (in_.more()) r.children.push_back(in_.u32());
  } else if (key == "pointer") {
    // The value is either raw hex, or a dword optionally followed by `file "name"`. The file's
    // bytes are appended after the 4-byte dword.
    if (in_.peek() == "hex") {
      r.mousePointer = in_.hex();
    } else {
      r.mousePointer.assign(4, 0);
      storeU32(r.mousePointer.data(), in_.u32());
      if (in_.more()) {
        if (in_.word() != "file") in_.fail("'file' expected");
        Bytes f = in_.file();
        r.mousePointer.insert(r.mousePointer.end(), f.begin(), f.end());
      }
    }
  } else if (key == "tag") {
    r.tag = in_.ztext();
  } else if (key == "reserved2") {
    r.reserved2 = in_.u32();
  } else if (key == "state") {
    r.state = in_.flagWords({{"visible", itemstate::kVisible},
                         {"disabled", itemstate::kDisabled},
                         {"tabstop", itemstate::kTabStop}});
  } else if (key == "taborder") {
    r.tabOrder = in_.u32();
  } else if (key == "on") {
    std::string e = in_.word();
    EventBinding b;
    // The event name is looked up for this control's type first. Otherwise a number in int32 range
    // is taken as the event index.
    if (auto idx = eventIndex(r.type, e))
      b.event = *idx;
    else if (auto num = parseNumber(e); num && *num >= -0x80000000LL && *num <= 0x7FFFFFFFLL)
      b.event = static_cast<std::int32_t>(*num);
    else
      in_.fail("unknown event " + e + " of " + typeName(r.type));
    b.handler = handler();
    r.events.push_back(b);
  } else if (key == "reserved5") {
    in_.wordsInto(r.reserved3);
  } else if (key == "unit") {
    const UnitDataSchema* schema = unitDataSchema(r.type);
    if (!schema) in_.fail(typeName(r.type) + " has no UnitData; use 'unitdata hex'");
    if (unit_ || rawUnit_) in_.fail("UnitData given twice");
    // The version must be from 0 to the schema's maxVersion. Values start from defaultUnitData,
    // and later 'set' lines overwrite them.
    auto version = static_cast<std::uint32_t>(in_.number(0, schema->maxVersion));
    unit_ = defaultUnitData(*schema, true);
    unit_->version = version;
  } else if (key == "set") {
    setProperty();
    // setProperty has already called in_.end(), so the shared end() below is skipped.
    return;
  } else if (key == "unitdata") {
    if (unit_ || rawUnit_) in_.fail("UnitData given twice");
    r.unitData = in_.hex();
    rawUnit_ = true;
  } else {
    in_.fail("unknown statement '" + key + "' in a control item");
  }
  in_.end();
}

void Compiler::menuStatement(const std::string& key) {
  MenuItemRecord& m = menu_;
  if (key == "type") {
    m.type = in_.u32();
  } else if (key == "name") {
    m.name = in_.ztext();
  } else if (key == "name2") {
    m.secondName = in_.ztext();
  } else if (key == "source") {
    m.sourceItem = in_.u32();
  } else if (key == "reserved") {
    in_.wordsInto(m.reserved);
  } else if (key == "caption") {
    m.caption = in_.ztext();
  } else if (key == "level") {
    m.level = in_.u32();
  } else if (key == "flags") {
    m.flags = in_.flagWords(
        {{"hidden", menuflag::kHidden}, {"disabled", menuflag::kDisabled}, {"checked", menuflag::kChecked}});
  } else if (key == "shortcut") {
    m.shortcut = in_.u32();
  } else if (key == "handler") {
    m.handler = handler();
  } else if (key == "slots") {
    in_.wordsInto(m.slots);
  } else {
    in_.fail("unknown statement '" + key + "' in a menu item");
  }
  in_.end();
}

Bytes Compiler::archive() {
  // Placeholders are either absent or given once per form; the values may be spread over several
  // lines.
  if (!placeholders_.empty() && placeholders_.size() != description_.forms.size())
    throw SourceError{in_.sourceName() + ": 'placeholders' needs one value per form"};
  // The plain writer is used only when nothing raw was given. The trailing bytes are appended in
  // both cases.
  Bytes out = rawItemLists_.empty() && placeholders_.empty() ? writeFormDescription(description_)
                                                             : archiveWithRawParts();
  out.insert(out.end(), trailing_.begin(), trailing_.end());
  return out;
}

// The archive written form by form, with the placeholders and raw item lists
// the source gives.
Bytes Compiler::archiveWithRawParts() {
  ByteWriter w;
  std::size_t count = description_.forms.size();
  // The layout is: a first dword of eight times the form count (24 for three forms), the form ids,
  // one placeholder per form (0 when none were given), then each form's header and item list.
  w.u32(static_cast<std::uint32_t>(count * 8));
  for (const FormRecord& f : description_.forms) w.u32(f.id);
  for (std::size_t i = 0; i < count; ++i) w.u32(placeholders_.empty() ? 0 : placeholders_[i]);
  for (std::size_t i = 0; i < count; ++i) {
    const FormRecord& f = description_.forms[i];
    w.u32(f.unused);
    w.u32(f.groupId);
    w.text(f.text1);
    w.text(f.text2);
    if (rawItemLists_.count(i)) {
      // Items and an itemlist in the same form are refused, since only one of them could be
      // written.
      if (!f.items.items.empty()) throw SourceError{in_.sourceName() + ": a form has both 'itemlist' and items"};
      w.u32(rawItemCounts_[i]);
      w.blob(rawItemLists_[i]);
    } else {
      w.u32(static_cast<std::uint32_t>(f.items.size()));
      w.blob(writeItemList(f.items));
    }
  }
  return w.take();
}

}  // namespace

Bytes compileSource(const std::string& source, const std::string& sourceName, const fs::path& baseDir,
                    std::vector<std::string>* handlerNames) {
  // A new Compiler is made for each call, so no handlers or forms carry over between sources.
  return Compiler(sourceName, baseDir).run(source, handlerNames);
}

}  // namespace qelto::tools
