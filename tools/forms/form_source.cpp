/*
 * Translates a form description archive to an editable text source and back. Dumper reads the
 * archive with readFormDescription, then walks the raw bytes again for what the reader drops
 * (placeholders, item-list layouts, trailing bytes), printing one statement per line and writing
 * blobs such as pictures to files; any record it cannot reproduce byte for byte is printed as hex.
 * Compiler tokenizes the source into numbered lines and builds a FormDescription statement by
 * statement, holding one pending item until the next item, form, itemlist or trailing line or the
 * end. It writes the result with writeFormDescription, or rebuilds the form table when
 * placeholders or raw item lists were given. Errors on both sides are thrown as SourceError.
 */
#include "form_source.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "forms/component_types.h"
#include "forms/description.h"
#include "forms/records.h"
#include "forms/unit_data.h"
#include "platform/gbk.h"

namespace qelto::tools {

using namespace qelto::forms;
namespace fs = std::filesystem;

namespace {

// ---- Names of events -------------------------------------------------------

struct EventName {
  // Negative indexes are the events every control shares; indexes from zero up are numbered within
  // each component type.
  std::int32_t index;
  const char* name;
};

// Consulted for every negative index, whatever the type.
constexpr EventName kCommonEvents[] = {
    {-1, "LeftDown"},  {-2, "LeftUp"},   {-3, "LeftDoubleClick"}, {-4, "RightDown"},
    {-5, "RightUp"},   {-6, "MouseMove"}, {-7, "GotFocus"},       {-8, "LostFocus"},
    {-9, "KeyDown"},   {-10, "KeyUp"},    {-11, "Char"},          {-12, "Wheel"},
};
constexpr EventName kWindowEvents[] = {
    {0, "Created"},   {1, "CanClose"},        {2, "WillBeDestroyed"}, {3, "Moved"},    {4, "Resized"},
    {5, "Activated"}, {6, "Deactivated"},     {7, "Idle"},            {8, "FirstActivated"},
    {9, "TrayNotify"}, {10, "Shown"},         {11, "Hidden"},         {12, "CloseRequested"},
};
constexpr EventName kHtmlViewerEvents[] = {
    {0, "NavigateStarting"},  {1, "NavigateDone"},  {2, "LoadStarted"},          {3, "LoadProgress"},
    {4, "LoadDone"},          {5, "DocumentReady"}, {6, "StatusTextChanged"},    {7, "TitleChanged"},
    {8, "CommandStateChanged"}, {9, "NewWindowStarting"},
};
constexpr EventName kPicBtnEvents[] = {{0, "Click"}};
constexpr EventName kButtonEvents[] = {{0, "Clicked"}};
constexpr EventName kLabelEvents[] = {{0, "FeedbackEvent"}};
constexpr EventName kSysVolumeEvents[] = {{0, "VolumeChanged"}, {1, "MuteChanged"}};

// A type without a table here has no named own events; its bindings print and parse as bare
// numbers.
std::span<const EventName> typeEvents(std::uint32_t type) {
  switch (type) {
    case kWindowType: return kWindowEvents;
    case kHtmlViewerType: return kHtmlViewerEvents;
    case kPicBtnType: return kPicBtnEvents;
    case kButtonType: return kButtonEvents;
    case kLabelType: return kLabelEvents;
    case kSysVolumeType: return kSysVolumeEvents;
    default: return {};
  }
}

// An index missing from the tables prints as its decimal number, e.g. event 42 of a window prints
// as "42", which the 'on' statement parses back as a number.
std::string eventName(std::uint32_t type, std::int32_t index) {
  for (const auto& e : index < 0 ? std::span<const EventName>(kCommonEvents) : typeEvents(type))
    if (e.index == index) return e.name;
  return std::to_string(index);
}

// Common names are tried before the type's own; nullopt lets the caller try the word as a number.
std::optional<std::int32_t> eventIndex(std::uint32_t type, const std::string& name) {
  for (const auto& e : kCommonEvents)
    if (name == e.name) return e.index;
  for (const auto& e : typeEvents(type))
    if (name == e.name) return e.index;
  return std::nullopt;
}

// An unknown type prints as eight hex digits, which the 'item' statement accepts as a number.
std::string typeName(std::uint32_t type) {
  if (const ComponentTypeInfo* t = findComponentType(type)) return t->englishName;
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", type);
  return buf;
}

// own counts from the end of the common properties in the type's table; an unknown type gives "?".
const char* propertyName(std::uint32_t type, int own) {
  const ComponentTypeInfo* t = findComponentType(type);
  return t ? t->properties[kCommonPropertyCount + own].englishName : "?";
}

// Callers reach this only for types that have a UnitData schema.
std::int16_t propertyCode(std::uint32_t type, int own) {
  return findComponentType(type)->properties[kCommonPropertyCount + own].typeCode;
}

// ---- Printing ----------------------------------------------------------------

std::string hex32(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", v);
  return buf;
}

// Two lowercase digits per byte inside hex "...", the form Compiler::hex reads back; the bytes
// 0x1F, 0xA0 give hex "1fa0".
std::string hexBytes(std::span<const std::uint8_t> b) {
  static const char digits[] = "0123456789abcdef";
  std::string s = "hex \"";
  for (auto c : b) {
    s += digits[c >> 4];
    s += digits[c & 15];
  }
  return s + "\"";
}

// A GBK byte string as a source string: valid GBK characters as UTF-8,
// printable ASCII as is, everything else as \xHH.
std::string quote(std::string_view gbkBytes) {
  // The escapes written here are exactly those parseString undoes: backslash, quote, \r, \n, \t
  // and \xHH.
  std::string s = "\"";
  for (std::size_t i = 0; i < gbkBytes.size();) {
    auto c = static_cast<unsigned char>(gbkBytes[i]);
    if (c == '"' || c == '\\') {
      s += '\\';
      s += static_cast<char>(c);
      ++i;
    } else if (c == '\r') {
      s += "\\r", ++i;
    } else if (c == '\n') {
      s += "\\n", ++i;
    } else if (c == '\t') {
      s += "\\t", ++i;
    } else if (c >= 0x20 && c < 0x7F) {
      s += static_cast<char>(c);
      ++i;
    } else {
      bool done = false;
      // A lead byte and its follower are kept as one UTF-8 character only when converting back
      // gives the same two bytes and the result is not the UTF-8 replacement character; otherwise
      // the lead byte alone goes out as \xHH and the next byte is taken on its own.
      if (gbk::isLeadByte(c) && i + 1 < gbkBytes.size()) {
        std::string_view pair = gbkBytes.substr(i, 2);
        std::string utf8 = gbk::toUtf8(pair);
        if (gbk::fromUtf8(utf8) == pair && utf8 != "\xEF\xBF\xBD") {
          s += utf8;
          i += 2;
          done = true;
        }
      }
      if (!done) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\x%02X", c);
        s += buf;
        ++i;
      }
    }
  }
  return s + "\"";
}
// The same quoting for bytes held in a span.
std::string quote(std::span<const std::uint8_t> b) {
  return quote(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

// Only the extracted file's extension depends on this; the compiler's 'file' reads any name, so
// the guess changes no bytes, and anything unrecognised becomes .bin.
const char* fileExtension(std::span<const std::uint8_t> b) {
  auto starts = [&](std::initializer_list<std::uint8_t> magic) {
    return b.size() >= magic.size() && std::equal(magic.begin(), magic.end(), b.begin());
  };
  if (starts({0xFF, 0xD8})) return "jpg";
  if (starts({0x89, 'P', 'N', 'G'})) return "png";
  if (starts({'G', 'I', 'F', '8'})) return "gif";
  if (starts({'B', 'M'})) return "bmp";
  if (starts({0, 0, 1, 0})) return "ico";
  if (starts({0, 0, 2, 0})) return "cur";
  if (starts({0x0A})) return "pcx";
  if (starts({'R', 'I', 'F', 'F'})) return "wav";
  if (starts({'M', 'T', 'h', 'd'})) return "mid";
  return "bin";
}

// LOGFONTA: five 32-bit fields, eight bytes, a 32-byte face name.
struct FontField {
  const char* name;
  std::size_t offset;
  std::size_t width;  // 4 signed, 1 unsigned
};
// Offsets in the 60-byte record: five signed 4-byte fields at 0 to 16, eight single bytes at 20 to
// 27, then the face from 28.
constexpr FontField kFontFields[] = {
    {"height", 0, 4},   {"width", 4, 4},    {"escapement", 8, 4}, {"orientation", 12, 4}, {"weight", 16, 4},
    {"italic", 20, 1},  {"underline", 21, 1}, {"strikeout", 22, 1}, {"charset", 23, 1},   {"out", 24, 1},
    {"clip", 25, 1},    {"quality", 26, 1},  {"pitch", 27, 1},
};
constexpr std::size_t kFontSize = 60, kFaceOffset = 28, kFaceSize = 32;

// Text is produced only when fontValue would rebuild the same 60 bytes: the right size, a face
// ending in NUL within its 32 bytes, and zeros after it; otherwise the caller prints hex.
std::optional<std::string> fontText(std::span<const std::uint8_t> b) {
  if (b.size() != kFontSize) return std::nullopt;
  const char* face = reinterpret_cast<const char*>(b.data() + kFaceOffset);
  std::size_t faceLen = strnlen(face, kFaceSize);
  if (faceLen == kFaceSize) return std::nullopt;
  for (std::size_t i = kFaceOffset + faceLen; i < kFontSize; ++i)
    if (b[i] != 0) return std::nullopt;  // bytes after the face would be lost
  std::string s = "font";
  for (const FontField& f : kFontFields) {
    // Zero fields are left out, as fontValue starts from an all-zero record; height -12 and weight
    // 700 give "font height=-12 weight=700 face=...".
    std::int64_t v = f.width == 4 ? static_cast<std::int32_t>(loadU32(b.data() + f.offset)) : b[f.offset];
    if (v != 0) s += std::string(" ") + f.name + "=" + std::to_string(v);
  }
  return s + " face=" + quote(std::string_view(face, faceLen));
}

// Builds the source text in out_ and writes blobs into dir_; dumpArchive makes a new Dumper for
// each archive.
class Dumper {
 public:
  explicit Dumper(fs::path dir) : dir_(std::move(dir)) {}

  std::string run(std::span<const std::uint8_t> archive);

 private:
  // The stem is the form and item id as eight hex digits each, e.g.
  // 52010001-06010000-BackPicture.jpg; a write failure throws SourceError, and the quoted name is
  // returned for the statement that refers to it.
  std::string writeFile(std::uint32_t form, std::uint32_t item, const std::string& what,
                        std::span<const std::uint8_t> bytes) {
    char stem[64];
    std::snprintf(stem, sizeof stem, "%08X-%08X-", form, item);
    std::string name = stem + what + "." + fileExtension(bytes);
    std::ofstream f(dir_ / name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f) throw SourceError{"cannot write " + (dir_ / name).string()};
    return quote(name);
  }

  void item(std::uint32_t formId, const Item& item);
  void control(std::uint32_t formId, std::uint32_t id, const ControlRecord& r);
  void menu(std::uint32_t id, const MenuItemRecord& m);
  void unitData(std::uint32_t formId, std::uint32_t id, const ControlRecord& r);
  void common(std::uint32_t sourceItem, const std::array<std::uint32_t, 4>& reserved, const std::string& name,
              const std::string& name2);

  fs::path dir_;
  std::ostringstream out_;
};

// Handlers print as none or as @ followed by the number, which Compiler::handler reads back
// without a 'handlers' declaration.
std::string handlerText(std::int32_t h) { return h == kNoHandler ? "none" : "@" + std::to_string(h); }

template <std::size_t N>
bool allZero(const std::array<std::uint32_t, N>& a) {
  return std::all_of(a.begin(), a.end(), [](std::uint32_t v) { return v == 0; });
}
template <std::size_t N>
std::string words(const std::array<std::uint32_t, N>& a) {
  std::string s;
  for (auto v : a) s += " " + std::to_string(v);
  return s;
}

// Only nonempty names, a nonzero source item and reserved words that are not all zero are printed.
void Dumper::common(std::uint32_t sourceItem, const std::array<std::uint32_t, 4>& reserved, const std::string& name,
                    const std::string& name2) {
  if (!name.empty()) out_ << "    name " << quote(name) << "\n";
  if (!name2.empty()) out_ << "    name2 " << quote(name2) << "\n";
  if (sourceItem) out_ << "    source " << hex32(sourceItem) << "\n";
  if (!allZero(reserved)) out_ << "    reserved" << words(reserved) << "\n";
}

void Dumper::control(std::uint32_t formId, std::uint32_t id, const ControlRecord& r) {
  out_ << "  item " << hex32(id) << " " << typeName(r.type) << "\n";
  common(r.sourceItem, r.reserved, r.name, r.secondName);
  // The three slots print together, and only when one is nonzero, since 'slots' reads all three.
  if (r.objectSlot || r.cursorSlot || r.containerSlot)
    out_ << "    slots " << r.objectSlot << " " << r.cursorSlot << " " << r.containerSlot << "\n";
  out_ << "    geometry " << r.left << " " << r.top << " " << r.width << " " << r.height << "\n";
  if (!r.children.empty()) {
    out_ << "    children";
    for (auto c : r.children) out_ << " " << hex32(c);
    out_ << "\n";
  }
  // Four zero bytes print nothing; four other bytes print the number; longer pointers print the
  // number and write the rest to a file; shorter ones print as hex, which the compiler stores as
  // given.
  const Bytes& p = r.mousePointer;
  if (p.size() == 4 && loadU32(p.data()) == 0) {
    // default pointer: nothing to say
  } else if (p.size() == 4) {
    out_ << "    pointer " << loadU32(p.data()) << "\n";
  } else if (p.size() > 4) {
    out_ << "    pointer " << loadU32(p.data()) << " file "
         << writeFile(formId, id, "MousePointer", std::span(p).subspan(4)) << "\n";
  } else {
    out_ << "    pointer " << hexBytes(p) << "\n";
  }
  if (!r.tag.empty()) out_ << "    tag " << quote(r.tag) << "\n";
  if (r.reserved2) out_ << "    reserved2 " << r.reserved2 << "\n";
  // State always prints, none for zero; bits above the lowest three print as one hex number, which
  // flagWords ORs back in.
  out_ << "    state";
  if (r.state == 0) out_ << " none";
  if (r.state & itemstate::kVisible) out_ << " visible";
  if (r.state & itemstate::kDisabled) out_ << " disabled";
  if (r.state & itemstate::kTabStop) out_ << " tabstop";
  if (r.state & ~7u) out_ << " " << hex32(r.state & ~7u);
  out_ << "\n";
  if (r.tabOrder) out_ << "    taborder " << r.tabOrder << "\n";
  for (const EventBinding& b : r.events)
    out_ << "    on " << eventName(r.type, b.event) << " " << handlerText(b.handler) << "\n";
  // The statement is called reserved5 but holds reserved3; controlStatement reads reserved5 into
  // the same field.
  if (!allZero(r.reserved3)) out_ << "    reserved5" << words(r.reserved3) << "\n";
  unitData(formId, id, r);
}

// UnitData is printed as 'unit' and 'set' lines only when a schema exists, reading succeeds and
// writing the result gives the same bytes; otherwise it goes out as one unitdata hex line.
void Dumper::unitData(std::uint32_t formId, std::uint32_t id, const ControlRecord& r) {
  if (r.unitData.empty()) return;
  const UnitDataSchema* schema = unitDataSchema(r.type);
  std::optional<UnitData> data;
  if (schema) data = readUnitData(*schema, r.unitData, true);
  if (!data || writeUnitData(*data) != r.unitData) {
    out_ << "    unitdata " << hexBytes(r.unitData) << "\n";
    return;
  }
  out_ << "    unit " << data->version << "\n";
  // Fields newer than the stored version and values equal to the schema default are skipped; the
  // compiler's 'unit' starts from the same defaults, so a skipped value comes back unchanged.
  const UnitData defaults = defaultUnitData(*schema, true);
  for (const UnitField& f : schema->fields) {
    if (f.since > data->version) continue;
    const UnitValue& v = data->values[static_cast<std::size_t>(f.own)];
    if (v == defaults.values[static_cast<std::size_t>(f.own)]) continue;
    const char* name = propertyName(r.type, f.own);
    std::int16_t code = propertyCode(r.type, f.own);
    out_ << "    set " << name << " ";
    if (f.kind == FieldKind::Dword) {
      // Colour properties print as eight hex digits and other words as signed numbers; u32 accepts
      // both spellings.
      bool colour = code == prop::kColour || code == prop::kColourTransparent || code == prop::kBackColour;
      if (colour)
        out_ << hex32(v.word);
      else
        out_ << static_cast<std::int32_t>(v.word);
    } else if (f.kind == FieldKind::Text) {
      out_ << quote(v.bytes);
    } else if (code == prop::kFont) {
      auto font = fontText(v.bytes);
      out_ << (font ? *font : hexBytes(v.bytes));
    } else if (v.bytes.empty()) {
      out_ << "empty";
    } else {
      out_ << "file " << writeFile(formId, id, name, v.bytes);
    }
    out_ << "\n";
  }
}

// Caption, level and handler always print; the type only when it differs from kMenuType.
void Dumper::menu(std::uint32_t id, const MenuItemRecord& m) {
  out_ << "  item " << hex32(id) << " menu\n";
  if (m.type != kMenuType) out_ << "    type " << hex32(m.type) << "\n";
  common(m.sourceItem, m.reserved, m.name, m.secondName);
  out_ << "    caption " << quote(m.caption) << "\n";
  out_ << "    level " << m.level << "\n";
  if (m.flags) {
    out_ << "    flags";
    if (m.flags & menuflag::kHidden) out_ << " hidden";
    if (m.flags & menuflag::kDisabled) out_ << " disabled";
    if (m.flags & menuflag::kChecked) out_ << " checked";
    if (m.flags & ~7u) out_ << " " << hex32(m.flags & ~7u);
    out_ << "\n";
  }
  if (m.shortcut) out_ << "    shortcut " << m.shortcut << "\n";
  out_ << "    handler " << handlerText(m.handler) << "\n";
  if (!allZero(m.slots)) out_ << "    slots" << words(m.slots) << "\n";
}

// The record kind follows the item id; an item whose parsed record does not write back to the same
// blob becomes one raw hex line, kept verbatim by the compiler.
void Dumper::item(std::uint32_t formId, const Item& item) {
  if (isMenuItemId(item.id)) {
    auto m = parseMenuItemRecord(item.blob);
    if (m && writeMenuItemRecord(*m) == item.blob) return menu(item.id, *m);
  } else {
    auto r = parseControlRecord(item.blob);
    if (r && writeControlRecord(*r) == item.blob) return control(formId, item.id, *r);
  }
  out_ << "  item " << hex32(item.id) << " raw " << hexBytes(item.blob) << "\n";
}

std::string Dumper::run(std::span<const std::uint8_t> archive) {
  auto description = readFormDescription(archive);
  // A failed read is the only error here; everything the reader accepts can be printed.
  if (!description) throw SourceError{"not a form description: a length or count runs past the end"};

  // Walk the archive again for what the reader does not keep: placeholders,
  // item-list buffers laid out other than the writer lays them out, trailing bytes.
  ByteReader in(archive);
  // The table is a length word, then count ids and count placeholders, so there are tableBytes / 8
  // forms; with two forms the placeholders are the words at table offsets 8 and 12.
  std::uint32_t tableBytes = in.u32();
  auto table = in.bytes(tableBytes);
  std::size_t count = tableBytes / 8;
  out_ << "# form description: " << count << " form" << (count == 1 ? "" : "s") << "\n";
  bool placeholders = false;
  for (std::size_t i = 0; i < count; ++i) placeholders |= loadU32(table.data() + 4 * (count + i)) != 0;
  if (placeholders) {
    out_ << "placeholders";
    for (std::size_t i = 0; i < count; ++i) out_ << " " << loadU32(table.data() + 4 * (count + i));
    out_ << "\n";
  }
  for (const FormRecord& form : description->forms) {
    // The cursor is moved past each form's two words and two texts to reach the item count and the
    // raw item-list buffer.
    in.u32();
    in.u32();
    in.text();
    in.text();
    std::uint32_t n = in.u32();
    auto buffer = in.blob();
    out_ << "\nform " << hex32(form.id) << "\n";
    out_ << "  header " << form.unused << " " << hex32(form.groupId) << " " << quote(form.text1) << " "
         << quote(form.text2) << "\n";
    // When the writer would lay the items out differently, e.g. with a gap between them, the whole
    // list goes out as its count and hex and its items are not printed one by one.
    if (writeItemList(form.items) != Bytes(buffer.begin(), buffer.end())) {
      out_ << "  itemlist " << n << " " << hexBytes(buffer) << "\n";
      continue;
    }
    for (const Item& item : form.items.items) this->item(form.id, item);
  }
  // Bytes after the last form come back through the 'trailing' statement.
  if (in.remaining()) out_ << "\ntrailing " << hexBytes(in.rest()) << "\n";
  return out_.str();
}

// ---- Parsing -----------------------------------------------------------------

struct Token {
  enum Kind { Word, String, Equals } kind;
  // String tokens already hold GBK bytes, so statement readers never convert text themselves.
  std::string text;  // words: as written; strings: GBK bytes
};

struct Line {
  // The source line the tokens came from, kept for error messages after tokenizing.
  int number;
  std::vector<Token> tokens;
};

// One Compiler handles one source. Statement readers consume tokens of cur_ from pos_ and fail
// reports line_; an item is built in control_, menu_ and unit_ until finishItem stores it.
class Compiler {
 public:
  Compiler(const std::string& name, fs::path base) : name_(name), base_(std::move(base)) {}

  Bytes run(const std::string& source, std::vector<std::string>* handlerNames);
  Bytes runConstants(const std::string& source, std::vector<Constant>* constants);

 private:
  // Every error takes the form "name:line: message", which the tool prints as its one line.
  [[noreturn]] void fail(const std::string& message) const {
    throw SourceError{name_ + ":" + std::to_string(line_) + ": " + message};
  }

  std::vector<Line> tokenize(const std::string& source);
  std::string parseString(const std::string& s, std::size_t& i);

  // Token access within the current line.
  const Token& next() {
    if (pos_ >= cur_->tokens.size()) fail("missing value");
    return cur_->tokens[pos_++];
  }
  bool more() const { return pos_ < cur_->tokens.size(); }
  // Called after a statement's values, so extra words on a line are an error.
  void end() {
    if (more()) fail("unexpected '" + cur_->tokens[pos_].text + "'");
  }
  std::string word() {
    const Token& t = next();
    if (t.kind != Token::Word) fail("a word was expected");
    return t.text;
  }
  std::string string() {
    const Token& t = next();
    if (t.kind != Token::String) fail("a quoted text was expected");
    return t.text;
  }
  // Texts written NUL-terminated cannot hold a NUL, which \x00 could otherwise put in.
  std::string ztext() {
    std::string s = string();
    if (s.find('\0') != std::string::npos) fail("this text cannot hold a NUL byte");
    return s;
  }
  std::int64_t number(std::int64_t lo, std::int64_t hi) {
    std::string w = word();
    std::optional<std::int64_t> v = parseNumber(w);
    if (!v || *v < lo || *v > hi) fail("'" + w + "' is not a number in range");
    return *v;
  }
  // An optional minus, then decimal or 0x hex, at most 16 digits after the prefix: "-0x10" gives
  // -16, while "0x" alone and "12a" give nullopt.
  static std::optional<std::int64_t> parseNumber(const std::string& w) {
    if (w.empty()) return std::nullopt;
    bool negative = w[0] == '-';
    std::size_t i = negative ? 1 : 0;
    int base = 10;
    if (w.size() > i + 2 && w[i] == '0' && (w[i + 1] == 'x' || w[i + 1] == 'X')) base = 16, i += 2;
    if (i >= w.size() || w.size() - i > 16) return std::nullopt;
    std::int64_t v = 0;
    for (; i < w.size(); ++i) {
      int d = std::isdigit(static_cast<unsigned char>(w[i])) ? w[i] - '0'
              : base == 16 && std::isxdigit(static_cast<unsigned char>(w[i]))
                  ? std::tolower(static_cast<unsigned char>(w[i])) - 'a' + 10
                  : -1;
      if (d < 0) return std::nullopt;
      v = v * base + d;
    }
    return negative ? -v : v;
  }
  // Negative values down to -2^31 are cast, so -1 gives 0xFFFFFFFF; the signed and unsigned
  // spellings of a word both compile.
  std::uint32_t u32() { return static_cast<std::uint32_t>(number(-0x80000000LL, 0xFFFFFFFFLL)); }
  std::int32_t i32() { return static_cast<std::int32_t>(number(-0x80000000LL, 0x7FFFFFFFLL)); }
  // Each pair of digits goes through parseNumber with a 0x prefix; "1fa0" gives the bytes 0x1F,
  // 0xA0.
  Bytes hex() {
    if (word() != "hex") fail("'hex' was expected");
    std::string s = string();
    if (s.size() % 2) fail("odd number of hex digits");
    Bytes b;
    for (std::size_t i = 0; i < s.size(); i += 2) {
      auto v = parseNumber("0x" + s.substr(i, 2));
      if (!v) fail("bad hex digits");
      b.push_back(static_cast<std::uint8_t>(*v));
    }
    return b;
  }
  // The quoted name is GBK after parsing, so it is turned back to UTF-8 for the file system and
  // read relative to base_.
  Bytes file() {
    std::string name = gbk::toUtf8(string());
    std::ifstream f(base_ / name, std::ios::binary);
    if (!f) fail("cannot read " + (base_ / name).string());
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  // none gives kNoHandler, @N the number as written, and a name its index in the 'handlers' list.
  std::int32_t handler() {
    std::string w = word();
    if (w == "none") return kNoHandler;
    if (w[0] == '@') {
      auto v = parseNumber(w.substr(1));
      if (!v || *v < -0x80000000LL || *v > 0x7FFFFFFFLL) fail("bad handler offset " + w);
      return static_cast<std::int32_t>(*v);
    }
    auto it = std::find(handlers_.begin(), handlers_.end(), w);
    if (it == handlers_.end()) fail("handler '" + w + "' is not declared in 'handlers'");
    return static_cast<std::int32_t>(it - handlers_.begin());
  }
  template <std::size_t N>
  void wordsInto(std::array<std::uint32_t, N>& a) {
    for (auto& v : a) v = u32();
  }
  // Consumes the rest of the line, ORing named flags and numbers; none adds nothing, so "visible
  // 0x10" gives kVisible | 0x10.
  std::uint32_t flagWords(std::initializer_list<std::pair<const char*, std::uint32_t>> names) {
    std::uint32_t v = 0;
    while (more()) {
      std::string w = word();
      bool known = false;
      for (auto& [n, bit] : names)
        if (w == n) v |= bit, known = true;
      if (!known && w != "none") {
        auto num = parseNumber(w);
        if (!num || *num < 0 || *num > 0xFFFFFFFFLL) fail("unknown flag '" + w + "'");
        v |= static_cast<std::uint32_t>(*num);
      }
    }
    return v;
  }

  void finishItem();
  void controlStatement(const std::string& key);
  void menuStatement(const std::string& key);
  void setProperty();
  Bytes fontValue();

  std::string name_;
  fs::path base_;
  int line_ = 0;
  const Line* cur_ = nullptr;
  std::size_t pos_ = 0;
  std::vector<std::string> handlers_;

  FormDescription description_;
  std::vector<std::uint32_t> placeholders_;
  Bytes trailing_;
  // Raw item lists and their counts are keyed by form index and spliced in by run.
  std::map<std::size_t, Bytes> rawItemLists_;  // form index → buffer
  std::map<std::size_t, std::uint32_t> rawItemCounts_;

  // The pending item; None between a form line and its first item.
  enum class ItemKind { None, Control, Menu, Raw } kind_ = ItemKind::None;
  std::uint32_t itemId_ = 0;
  ControlRecord control_;
  MenuItemRecord menu_;
  std::optional<UnitData> unit_;
  // Set by a unitdata line, so a later unit or unitdata line is rejected.
  bool rawUnit_ = false;
};

// A newline before the closing quote is an error, so a text never spans lines; ASCII is kept,
// escapes are undone, and other UTF-8 characters become GBK.
std::string Compiler::parseString(const std::string& s, std::size_t& i) {
  // s[i] is the opening quote.
  std::string out;
  ++i;
  while (true) {
    if (i >= s.size() || s[i] == '\n') fail("unterminated text");
    char c = s[i];
    if (c == '"') {
      ++i;
      return out;
    }
    if (c == '\\') {
      if (i + 1 >= s.size()) fail("unterminated text");
      char e = s[i + 1];
      i += 2;
      switch (e) {
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'x': {
          // \x takes exactly two hex digits after it.
          auto v = i + 2 <= s.size() ? parseNumber("0x" + s.substr(i, 2)) : std::nullopt;
          if (!v) fail("bad \\x escape");
          out += static_cast<char>(*v);
          i += 2;
          break;
        }
        default: fail(std::string("unknown escape \\") + e);
      }
      continue;
    }
    auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out += c;
      ++i;
      continue;
    }
    // One UTF-8 character → its GBK bytes.
    std::size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    // The sequence length comes from the lead byte: 0xE4 starts three bytes, a lone continuation
    // byte gives n == 1.
    std::string ch = s.substr(i, n);
    std::string g = gbk::fromUtf8(ch);
    // A continuation byte on its own or a character gbk::fromUtf8 turns into "?" stops the
    // compile; a literal '?' is ASCII and taken above.
    if (g == "?" || n == 1) fail("character without a GBK form or malformed UTF-8");
    out += g;
    i += n;
  }
}

// Blank and comment-only lines produce no Line. flush gives the next Line the already advanced
// line_, so each Line keeps its own number, and string errors during tokenizing report the current
// line.
std::vector<Line> Compiler::tokenize(const std::string& source) {
  std::vector<Line> lines;
  std::size_t i = 0;
  line_ = 1;
  Line cur{1, {}};
  auto flush = [&] {
    if (!cur.tokens.empty()) lines.push_back(std::move(cur));
    cur = Line{line_, {}};
  };
  while (i < source.size()) {
    char c = source[i];
    if (c == '\n') {
      ++line_;
      flush();
      ++i;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      while (i < source.size() && source[i] != '\n') ++i;
    } else if (c == '"') {
      cur.tokens.push_back({Token::String, parseString(source, i)});
    } else if (c == '=') {
      cur.tokens.push_back({Token::Equals, "="});
      ++i;
    } else {
      std::size_t start = i;
      while (i < source.size() && !std::strchr(" \t\r\n\"=#", source[i])) ++i;
      cur.tokens.push_back({Token::Word, source.substr(start, i - start)});
    }
  }
  flush();
  return lines;
}

// The 'unit' data is written here, after all its set lines; raw items keep their bytes in
// control_.unitData while parsing.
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

// Starts from 60 zero bytes and fills key=value pairs: 4-byte fields take signed numbers, 1-byte
// fields 0 to 255, and a face of at most 31 bytes always leaves a NUL within its 32.
Bytes Compiler::fontValue() {
  Bytes b(kFontSize, 0);
  while (more()) {
    std::string key = word();
    if (next().kind != Token::Equals) fail("'=' expected after " + key);
    if (key == "face") {
      std::string face = ztext();
      if (face.size() >= kFaceSize) fail("a face name has at most 31 bytes");
      std::memcpy(b.data() + kFaceOffset, face.data(), face.size());
      continue;
    }
    auto f = std::find_if(std::begin(kFontFields), std::end(kFontFields),
                          [&](const FontField& ff) { return key == ff.name; });
    if (f == std::end(kFontFields)) fail("unknown font field " + key);
    if (f->width == 4)
      storeU32(b.data() + f->offset, static_cast<std::uint32_t>(i32()));
    else
      b[f->offset] = static_cast<std::uint8_t>(number(0, 255));
  }
  return b;
}

// Finds the field whose property name matches, the last match winning, and rejects fields newer
// than the unit's version, e.g. Shape with unit 2.
void Compiler::setProperty() {
  if (!unit_) fail("'set' needs a 'unit' line before it");
  std::string name = word();
  const UnitField* field = nullptr;
  for (const UnitField& f : unit_->schema->fields)
    if (name == propertyName(control_.type, f.own)) field = &f;
  if (!field) fail(typeName(control_.type) + " has no stored property " + name);
  if (field->since > unit_->version)
    fail(name + " is stored from version " + std::to_string(field->since) + " on");
  UnitValue& v = unit_->values[static_cast<std::size_t>(field->own)];
  if (field->kind == FieldKind::Dword) {
    v.word = u32();
  } else if (field->kind == FieldKind::Text) {
    std::string s = string();
    v.bytes.assign(s.begin(), s.end());
  } else {
    // The blob's first token is looked at without being consumed, because hex() reads the 'hex'
    // word itself while file, font and empty are consumed here.
    const Token& t = cur_->tokens.at(pos_ < cur_->tokens.size() ? pos_ : 0);
    if (pos_ >= cur_->tokens.size()) fail("missing value");
    if (t.text == "file") {
      ++pos_;
      v.bytes = file();
    } else if (t.text == "hex") {
      v.bytes = hex();
    } else if (t.text == "font") {
      ++pos_;
      v.bytes = fontValue();
    } else if (t.text == "empty") {
      ++pos_;
      v.bytes.clear();
    } else {
      fail("a blob is 'file \"name\"', 'hex \"..\"', 'font ...' or 'empty'");
    }
  }
  end();
}

void Compiler::controlStatement(const std::string& key) {
  ControlRecord& r = control_;
  if (key == "name") {
    r.name = ztext();
  } else if (key == "name2") {
    r.secondName = ztext();
  } else if (key == "source") {
    r.sourceItem = u32();
  } else if (key == "reserved") {
    wordsInto(r.reserved);
  } else if (key == "slots") {
    r.objectSlot = u32();
    r.cursorSlot = u32();
    r.containerSlot = u32();
  } else if (key == "geometry") {
    r.left = i32();
    r.top = i32();
    r.width = i32();
    r.height = i32();
  } else if (key == "children") {
    while (more()) r.children.push_back(u32());
  } else if (key == "pointer") {
    // Pointers mirror the dumper: hex for the short form, else a number with an optional file
    // appended after its four bytes.
    if (more() && cur_->tokens[pos_].text == "hex") {
      r.mousePointer = hex();
    } else {
      r.mousePointer.assign(4, 0);
      storeU32(r.mousePointer.data(), u32());
      if (more()) {
        if (word() != "file") fail("'file' expected");
        Bytes f = file();
        r.mousePointer.insert(r.mousePointer.end(), f.begin(), f.end());
      }
    }
  } else if (key == "tag") {
    r.tag = ztext();
  } else if (key == "reserved2") {
    r.reserved2 = u32();
  } else if (key == "state") {
    r.state = flagWords({{"visible", itemstate::kVisible},
                         {"disabled", itemstate::kDisabled},
                         {"tabstop", itemstate::kTabStop}});
  } else if (key == "taborder") {
    r.tabOrder = u32();
  } else if (key == "on") {
    std::string e = word();
    EventBinding b;
    // Names from the event tables are tried first, then a plain number in the 32-bit signed range.
    if (auto idx = eventIndex(r.type, e))
      b.event = *idx;
    else if (auto num = parseNumber(e); num && *num >= -0x80000000LL && *num <= 0x7FFFFFFFLL)
      b.event = static_cast<std::int32_t>(*num);
    else
      fail("unknown event " + e + " of " + typeName(r.type));
    b.handler = handler();
    r.events.push_back(b);
  } else if (key == "reserved5") {
    wordsInto(r.reserved3);
  } else if (key == "unit") {
    // Starting from the schema defaults at the given version is what lets the dumper leave default
    // properties out; the version must be 0 to maxVersion, and only one of unit or unitdata may
    // appear.
    const UnitDataSchema* schema = unitDataSchema(r.type);
    if (!schema) fail(typeName(r.type) + " has no UnitData; use 'unitdata hex'");
    if (unit_ || rawUnit_) fail("UnitData given twice");
    auto version = static_cast<std::uint32_t>(number(0, schema->maxVersion));
    unit_ = defaultUnitData(*schema, true);
    unit_->version = version;
  } else if (key == "set") {
    setProperty();
    return;
  } else if (key == "unitdata") {
    if (unit_ || rawUnit_) fail("UnitData given twice");
    r.unitData = hex();
    rawUnit_ = true;
  } else {
    fail("unknown statement '" + key + "' in a control item");
  }
  end();
}

void Compiler::menuStatement(const std::string& key) {
  MenuItemRecord& m = menu_;
  if (key == "type") {
    m.type = u32();
  } else if (key == "name") {
    m.name = ztext();
  } else if (key == "name2") {
    m.secondName = ztext();
  } else if (key == "source") {
    m.sourceItem = u32();
  } else if (key == "reserved") {
    wordsInto(m.reserved);
  } else if (key == "caption") {
    m.caption = ztext();
  } else if (key == "level") {
    m.level = u32();
  } else if (key == "flags") {
    m.flags = flagWords(
        {{"hidden", menuflag::kHidden}, {"disabled", menuflag::kDisabled}, {"checked", menuflag::kChecked}});
  } else if (key == "shortcut") {
    m.shortcut = u32();
  } else if (key == "handler") {
    m.handler = handler();
  } else if (key == "slots") {
    wordsInto(m.slots);
  } else {
    fail("unknown statement '" + key + "' in a menu item");
  }
  end();
}

// Statements are dispatched by their first word; form-level keywords are checked before item
// statements so they end a pending item, and anything else before the first form fails.
Bytes Compiler::run(const std::string& source, std::vector<std::string>* handlerNames) {
  std::vector<Line> lines = tokenize(source);
  for (const Line& line : lines) {
    cur_ = &line;
    pos_ = 0;
    line_ = line.number;
    std::string key = word();
    if (key == "handlers") {
      if (!description_.forms.empty()) fail("'handlers' comes before the first form");
      while (more()) {
        std::string h = word();
        // none and @-words are rejected as names because handler() gives them other meanings.
        if (h == "none" || h[0] == '@' || std::find(handlers_.begin(), handlers_.end(), h) != handlers_.end())
          fail("bad or repeated handler name " + h);
        handlers_.push_back(h);
      }
    } else if (key == "placeholders") {
      while (more()) placeholders_.push_back(u32());
    } else if (key == "trailing") {
      finishItem();
      trailing_ = hex();
      end();
    } else if (key == "form") {
      finishItem();
      FormRecord f;
      f.id = u32();
      end();
      description_.forms.push_back(std::move(f));
    } else if (description_.forms.empty()) {
      fail("'" + key + "' outside a form");
    } else if (key == "header") {
      FormRecord& f = description_.forms.back();
      f.unused = u32();
      f.groupId = u32();
      f.text1 = string();
      f.text2 = string();
      end();
    } else if (key == "itemlist") {
      finishItem();
      std::size_t index = description_.forms.size() - 1;
      rawItemCounts_[index] = u32();
      rawItemLists_[index] = hex();
      end();
    } else if (key == "item") {
      finishItem();
      itemId_ = u32();
      std::string t = word();
      control_ = ControlRecord{};
      menu_ = MenuItemRecord{};
      unit_.reset();
      rawUnit_ = false;
      // A raw item's bytes follow on the same line.
      if (t == "raw") {
        kind_ = ItemKind::Raw;
        control_.unitData = hex();
      } else if (t == "menu") {
        kind_ = ItemKind::Menu;
      } else {
        kind_ = ItemKind::Control;
        const ProgramType* known = nullptr;
        // Type names are matched against the english names of programTypes; otherwise the word
        // must be a number from 0 to 0xFFFFFFFF.
        for (const ProgramType& p : programTypes())
          if (t == p.info->englishName) known = &p;
        if (known) {
          control_.type = known->typeRef;
        } else if (auto num = parseNumber(t); num && *num >= 0 && *num <= 0xFFFFFFFFLL) {
          control_.type = static_cast<std::uint32_t>(*num);
        } else {
          fail("unknown component type " + t);
        }
      }
      end();
    } else if (kind_ == ItemKind::Control) {
      controlStatement(key);
    } else if (kind_ == ItemKind::Menu) {
      menuStatement(key);
    } else {
      fail("'" + key + "' outside an item");
    }
  }
  finishItem();

  // A placeholders line needs exactly one value per form.
  if (!placeholders_.empty() && placeholders_.size() != description_.forms.size())
    throw SourceError{name_ + ": 'placeholders' needs one value per form"};
  Bytes out = writeFormDescription(description_);
  // The bytes are written again in the layout Dumper::run walks: table length count*8, ids,
  // placeholders, then each form's fields and item list, raw or rebuilt.
  if (!rawItemLists_.empty() || !placeholders_.empty()) {
    // Patch placeholders and splice raw item lists: rebuild form by form.
    ByteWriter w;
    std::size_t count = description_.forms.size();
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
        // A form may have an itemlist line or items, never both.
        if (!f.items.items.empty()) throw SourceError{name_ + ": a form has both 'itemlist' and items"};
        w.u32(rawItemCounts_[i]);
        w.blob(rawItemLists_[i]);
      } else {
        w.u32(static_cast<std::uint32_t>(f.items.size()));
        w.blob(writeItemList(f.items));
      }
    }
    out = w.take();
  }
  // Trailing bytes are appended after either layout.
  out.insert(out.end(), trailing_.begin(), trailing_.end());
  if (handlerNames) *handlerNames = handlers_;
  return out;
}

// Each constant's offset is the writer's size before it, always a multiple of 4 because of the
// padding after each entry.
Bytes Compiler::runConstants(const std::string& source, std::vector<Constant>* constants) {
  ByteWriter w;
  std::vector<Constant> found;
  for (const Line& line : tokenize(source)) {
    cur_ = &line;
    pos_ = 0;
    line_ = line.number;
    std::string kind = word();
    Constant c;
    c.name = word();
    c.offset = static_cast<std::uint32_t>(w.size());
    for (const Constant& f : found)
      if (f.name == c.name) fail("constant " + c.name + " given twice");
    if (kind == "text") {
      c.text = true;
      w.ztext(ztext());
    } else if (kind == "bytes") {
      if (word() != "file") fail("'file' expected");
      Bytes b = file();
      w.u32(1);
      w.blob(b);
    } else {
      fail("a constant is 'text NAME \"...\"' or 'bytes NAME file \"...\"'");
    }
    end();
    while (w.size() % 4) w.data().push_back(0);
    found.push_back(std::move(c));
  }
  if (constants) *constants = std::move(found);
  return w.take();
}

}  // namespace

// A fresh Compiler per call, so nothing carries over between sources.
Bytes compileConstants(const std::string& source, const std::string& sourceName, const fs::path& baseDir,
                       std::vector<Constant>* constants) {
  return Compiler(sourceName, baseDir).runConstants(source, constants);
}

Bytes compileSource(const std::string& source, const std::string& sourceName, const fs::path& baseDir,
                    std::vector<std::string>* handlerNames) {
  return Compiler(sourceName, baseDir).run(source, handlerNames);
}

// A fresh Dumper per archive, writing its blob files into fileDir.
std::string dumpArchive(std::span<const std::uint8_t> archive, const fs::path& fileDir) {
  return Dumper(fileDir).run(archive);
}

}  // namespace qelto::tools
