// The form source written from an archive: records decoded where they
// re-encode to the same bytes, kept as hex otherwise; blobs as files.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include "form_source.h"
#include "forms/component_types.h"
#include "forms/description.h"
#include "forms/records.h"
#include "forms/unit_data.h"
#include "platform/gbk.h"
#include "source_names.h"

namespace qelto::tools {

using namespace qelto::forms;
namespace fs = std::filesystem;

namespace {

// Always eight upper-case hex digits after 0x, so 255 prints as "0x000000FF".
std::string hex32(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", v);
  return buf;
}

// Two lower-case digits per byte inside hex "...", which is the form StatementReader::hex reads
// back; {0xAB, 0x01} gives hex "ab01".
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
  std::string s = "\"";
  for (std::size_t i = 0; i < gbkBytes.size();) {
    auto c = static_cast<unsigned char>(gbkBytes[i]);
    // Quote and backslash are escaped so the tokenizer does not take them as the end of the text
    // or as the start of an escape.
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
      // A non-ASCII lead byte is written as UTF-8 only when converting the pair back gives the
      // same two bytes, so the tokenizer's UTF-8-to-GBK step rebuilds the archive bytes exactly.
      if (gbk::isLeadByte(c) && i + 1 < gbkBytes.size()) {
        std::string_view pair = gbkBytes.substr(i, 2);
        std::string utf8 = gbk::toUtf8(pair);
        if (gbk::fromUtf8(utf8) == pair && utf8 != "\xEF\xBF\xBD") {
          s += utf8;
          i += 2;
          done = true;
        }
      }
      // Any byte that fails the checks above goes out alone as \xHH, and the byte after it is
      // looked at on its own; a lone 0x80, for example, becomes \x80.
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
std::string quote(std::span<const std::uint8_t> b) {
  return quote(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

// Only chooses the extension of a side file. The first prefix that matches wins, and anything
// unmatched is named bin.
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

// Gives a font line only when it can hold every byte: exactly kFontSize bytes, a face
// NUL-terminated within kFaceSize, and nothing but zeros after it. Zero fields are left out, so a
// face "Arial" with height -12 and weight 400 gives: font height=-12 weight=400 face="Arial".
std::optional<std::string> fontText(std::span<const std::uint8_t> b) {
  if (b.size() != kFontSize) return std::nullopt;
  const char* face = reinterpret_cast<const char*>(b.data() + kFaceOffset);
  std::size_t faceLen = strnlen(face, kFaceSize);
  if (faceLen == kFaceSize) return std::nullopt;
  for (std::size_t i = kFaceOffset + faceLen; i < kFontSize; ++i)
    if (b[i] != 0) return std::nullopt;  // bytes after the face would be lost
  std::string s = "font";
  for (const FontField& f : kFontFields) {
    // Four-byte fields are read as signed, so a stored 0xFFFFFFF4 height prints as -12; one-byte
    // fields print as 0 to 255.
    std::int64_t v = f.width == 4 ? static_cast<std::int32_t>(loadU32(b.data() + f.offset)) : b[f.offset];
    if (v != 0) s += std::string(" ") + f.name + "=" + std::to_string(v);
  }
  return s + " face=" + quote(std::string_view(face, faceLen));
}

// Builds the whole source text in out_ and writes blob values as separate files in dir_, which the
// source then names relative to that folder.
class Dumper {
 public:
  explicit Dumper(fs::path dir) : dir_(std::move(dir)) {}

  std::string run(std::span<const std::uint8_t> archive);

 private:
  // For example, form 1, item 0x20, what "MousePointer" and PNG bytes give
  // 00000001-00000020-MousePointer.png. An existing file of that name is truncated, a failed write
  // throws SourceError, and the quoted name is returned for a file statement.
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

// kNoHandler prints as "none" and any other handler as "@" followed by its number, so 7 becomes
// "@7".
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

// Writes the fields shared by control and menu records, each on its own line and only when it
// differs from empty or zero.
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
  // The three slots share one line, which appears when any of them is nonzero.
  if (r.objectSlot || r.cursorSlot || r.containerSlot)
    out_ << "    slots " << r.objectSlot << " " << r.cursorSlot << " " << r.containerSlot << "\n";
  out_ << "    geometry " << r.left << " " << r.top << " " << r.width << " " << r.height << "\n";
  if (!r.children.empty()) {
    out_ << "    children";
    for (auto c : r.children) out_ << " " << hex32(c);
    out_ << "\n";
  }
  const Bytes& p = r.mousePointer;
  // A four-byte zero pointer writes nothing and a four-byte value writes its number. A longer
  // value writes the first four bytes as a number and the rest as a side file; anything shorter
  // than four bytes falls back to hex.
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
  out_ << "    state";
  // A state of zero prints "none". Bits other than the low three are added as one hex word, so an
  // unnamed bit still reaches the source.
  if (r.state == 0) out_ << " none";
  if (r.state & itemstate::kVisible) out_ << " visible";
  if (r.state & itemstate::kDisabled) out_ << " disabled";
  if (r.state & itemstate::kTabStop) out_ << " tabstop";
  if (r.state & ~7u) out_ << " " << hex32(r.state & ~7u);
  out_ << "\n";
  if (r.tabOrder) out_ << "    taborder " << r.tabOrder << "\n";
  for (const EventBinding& b : r.events)
    out_ << "    on " << eventName(r.type, b.event) << " " << handlerText(b.handler) << "\n";
  if (!allZero(r.reserved3)) out_ << "    reserved5" << words(r.reserved3) << "\n";
  // The unit data comes last, after the record's own fields.
  unitData(formId, id, r);
}

void Dumper::unitData(std::uint32_t formId, std::uint32_t id, const ControlRecord& r) {
  if (r.unitData.empty()) return;
  const UnitDataSchema* schema = unitDataSchema(r.type);
  std::optional<UnitData> data;
  if (schema) data = readUnitData(*schema, r.unitData, true);
  // The typed form is used only when a schema exists and re-encoding the parsed values gives back
  // exactly the stored bytes; otherwise all of it goes out as hex.
  if (!data || writeUnitData(*data) != r.unitData) {
    out_ << "    unitdata " << hexBytes(r.unitData) << "\n";
    return;
  }
  out_ << "    unit " << data->version << "\n";
  const UnitData defaults = defaultUnitData(*schema, true);
  for (const UnitField& f : schema->fields) {
    // Fields introduced after the data's version are left out, and so are values equal to the
    // schema defaults; only the differences are written.
    if (f.since > data->version) continue;
    const UnitValue& v = data->values[static_cast<std::size_t>(f.own)];
    if (v == defaults.values[static_cast<std::size_t>(f.own)]) continue;
    const char* name = propertyName(r.type, f.own);
    std::int16_t code = propertyCode(r.type, f.own);
    out_ << "    set " << name << " ";
    if (f.kind == FieldKind::Dword) {
      // Three colour property codes print as hex words; every other dword prints as signed
      // decimal, so 0xFFFFFFFF becomes -1.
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
      // Any other non-empty byte value becomes a side file named after the property.
      out_ << "file " << writeFile(formId, id, name, v.bytes);
    }
    out_ << "\n";
  }
}

void Dumper::menu(std::uint32_t id, const MenuItemRecord& m) {
  out_ << "  item " << hex32(id) << " menu\n";
  // The type line is needed only when the record's type differs from kMenuType.
  if (m.type != kMenuType) out_ << "    type " << hex32(m.type) << "\n";
  common(m.sourceItem, m.reserved, m.name, m.secondName);
  out_ << "    caption " << quote(m.caption) << "\n";
  out_ << "    level " << m.level << "\n";
  if (m.flags) {
    out_ << "    flags";
    if (m.flags & menuflag::kHidden) out_ << " hidden";
    if (m.flags & menuflag::kDisabled) out_ << " disabled";
    if (m.flags & menuflag::kChecked) out_ << " checked";
    // As with control state, bits other than the low three are kept as one hex word.
    if (m.flags & ~7u) out_ << " " << hex32(m.flags & ~7u);
    out_ << "\n";
  }
  if (m.shortcut) out_ << "    shortcut " << m.shortcut << "\n";
  out_ << "    handler " << handlerText(m.handler) << "\n";
  if (!allZero(m.slots)) out_ << "    slots" << words(m.slots) << "\n";
}

void Dumper::item(std::uint32_t formId, const Item& item) {
  // The id decides which record parser is tried. A record that fails to parse, or that re-encodes
  // to different bytes, drops through to a raw hex line.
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
  // The decoded description supplies the values that are printed; failing to read it stops the
  // dump with SourceError.
  auto description = readFormDescription(archive);
  if (!description) throw SourceError{"not a form description: a length or count runs past the end"};

  // Walk the archive again for what the reader does not keep: placeholders,
  // item-list buffers laid out other than the writer lays them out, trailing bytes.
  ByteReader in(archive);
  std::uint32_t tableBytes = in.u32();
  auto table = in.bytes(tableBytes);
  // The table holds two 32-bit words per form, so 16 table bytes mean 2 forms, whose placeholder
  // words sit at byte offsets 8 and 12.
  std::size_t count = tableBytes / 8;
  out_ << "# form description: " << count << " form" << (count == 1 ? "" : "s") << "\n";
  bool placeholders = false;
  // The placeholder line is written only when some form's word is nonzero.
  for (std::size_t i = 0; i < count; ++i) placeholders |= loadU32(table.data() + 4 * (count + i)) != 0;
  if (placeholders) {
    out_ << "placeholders";
    for (std::size_t i = 0; i < count; ++i) out_ << " " << loadU32(table.data() + 4 * (count + i));
    out_ << "\n";
  }
  for (const FormRecord& form : description->forms) {
    // These reads advance in over the form's header fields, whose values come from the FormRecord
    // instead; this keeps in at this form's item count and buffer.
    in.u32();
    in.u32();
    in.text();
    in.text();
    std::uint32_t n = in.u32();
    auto buffer = in.blob();
    out_ << "\nform " << hex32(form.id) << "\n";
    out_ << "  header " << form.unused << " " << hex32(form.groupId) << " " << quote(form.text1) << " "
         << quote(form.text2) << "\n";
    // If writing the decoded items back does not give this buffer byte for byte, the count and raw
    // buffer are kept and the items are not listed one by one.
    if (writeItemList(form.items) != Bytes(buffer.begin(), buffer.end())) {
      out_ << "  itemlist " << n << " " << hexBytes(buffer) << "\n";
      continue;
    }
    for (const Item& item : form.items.items) this->item(form.id, item);
  }
  // Whatever in has not consumed after the last form is kept as a trailing hex line.
  if (in.remaining()) out_ << "\ntrailing " << hexBytes(in.rest()) << "\n";
  return out_.str();
}

}  // namespace

// A fresh Dumper on each call, so out_ starts empty every time.
std::string dumpArchive(std::span<const std::uint8_t> archive, const fs::path& fileDir) {
  return Dumper(fileDir).run(archive);
}

}  // namespace qelto::tools
