/*
 * Gives the drawn controls their shared plumbing. A window class is registered once, and each
 * control gets a child window that carries the control object in its data slot. Events are raised
 * by filling an event record and handing its address to the runtime. A type's property record is
 * read, written and handed out by field number, with its schema deciding whether each field holds
 * a word or bytes. formBackColour reads the form's own window record through the same property
 * path, and clampChoice keeps enumerated settings in range.
 */
#include "controls/control_support.h"

#include "forms/component_types.h"
#include "forms/engine.h"
#include "forms/records.h"
#include "frame/runtime.h"

namespace qelto::controls {

namespace pw = qelto::platform;

void ensureClass(std::string_view name, pw::WindowProcedure procedure) {
  // Registering only when the class is absent lets every control's creation call this without
  // registering the same class twice.
  if (!pw::isClassRegistered(name))
    pw::registerClass(
        {std::string(name), std::move(procedure), pw::classstyle::kDoubleClicks | pw::classstyle::kRedrawOnResize});
}

std::uint32_t childStyle(std::uint32_t engineStyle) {
  // Only the visible, disabled and Tab-stop bits of the engine's style survive; any other bit is
  // dropped, and child and clip-siblings are always added.
  return pw::style::kChild | pw::style::kClipSiblings |
         (engineStyle & (pw::style::kVisible | pw::style::kDisabled | pw::style::kTabStop));
}

pw::WindowHandle createControlWindow(std::string_view className, const forms::CreateControlParams& p,
                                     std::intptr_t control, std::string_view text) {
  pw::CreateParams cp;
  cp.className = std::string(className);
  cp.text = std::string(text);
  cp.style = childStyle(p.style);
  cp.rect = pw::Rect::fromSize(p.left, p.top, p.width, p.height);
  cp.parent = p.parent;
  cp.childId = p.childId;
  pw::WindowHandle w = pw::createWindow(cp);
  // The data slot is set only for a created window, so controlOf on it answers the control; on
  // failure nothing here deletes the control object.
  if (w) pw::setWindowData(w, control);
  return w;
}

std::optional<std::uint32_t> raiseControlEvent(std::uint32_t formId, std::uint32_t itemId, int event,
                                               std::span<const std::uint32_t> args) {
  forms::EventRecord record;
  record.formId = formId;
  record.itemId = itemId;
  record.event = event;
  // At most five words are carried: seven arguments keep the first five, and an empty span gives a
  // count of 0.
  record.argCount = static_cast<std::int32_t>(std::min<std::size_t>(args.size(), 5));
  for (std::size_t i = 0; i < static_cast<std::size_t>(record.argCount); ++i) record.args[i] = args[i];
  // Cleared before the call so that a handler returning nothing leaves it 0 and the answer is
  // nullopt; the result is read back from the same record whose address was passed.
  record.hasResult = 0;
  runtimeNotify(forms::notifycode::kRaiseEvent, reinterpret_cast<std::intptr_t>(&record), 0);
  if (!record.hasResult) return std::nullopt;
  return record.result;
}

void reportDestroyed(std::uint32_t formId, std::uint32_t itemId) {
  runtimeNotify(forms::notifycode::kWindowDestroyed, formId, itemId);
}

std::optional<forms::UnitData> readProperties(std::uint32_t typeRef, std::span<const std::uint8_t> unitData) {
  const forms::UnitDataSchema* schema = forms::unitDataSchema(typeRef);
  // An unknown type has no schema and so no properties.
  if (!schema) return std::nullopt;
  auto data = forms::readUnitData(*schema, unitData);
  // With the version raised to the schema's newest, a record read from an older block is written
  // back with every field of the current layout.
  if (data) data->version = schema->maxVersion;
  return data;
}

namespace {

bool isBytesField(const forms::UnitData& data, int own) {
  // A field number the schema does not list is treated as a word.
  for (const forms::UnitField& f : data.schema->fields)
    if (f.own == own) return f.kind != forms::FieldKind::Dword;
  return false;
}

}  // namespace

void storeProperty(forms::UnitData& data, int own, const forms::PropertyValue& value) {
  // Negative field numbers and numbers past the record's values are ignored.
  if (own < 0 || static_cast<std::size_t>(own) >= data.values.size()) return;
  if (isBytesField(data, own))
    data.setBytes(own, value.bytes());
  else
    data.setWord(own, value.word);
}

forms::PropertyValue propertyOf(const forms::UnitData& data, int own) {
  forms::PropertyValue v;
  if (own < 0 || static_cast<std::size_t>(own) >= data.values.size()) return v;
  const forms::UnitValue& u = data.values[static_cast<std::size_t>(own)];
  v.word = u.word;
  // Bytes are handed out as a pointer into the record's own storage, so the value holds only until
  // that field is set again; an empty field leaves the data pointer as a default PropertyValue has
  // it.
  if (!u.bytes.empty()) {
    v.data = u.bytes.data();
    v.length = static_cast<std::uint32_t>(u.bytes.size());
  }
  return v;
}

pw::Colour formBackColour(std::uint32_t formId) {
  const forms::ItemList* items = forms::Engine::instance().liveItems(formId);
  // Item 0 of the form's live list is taken as its window record.
  const forms::Item* windowRecord = items ? items->at(0) : nullptr;
  if (windowRecord) {
    if (auto record = forms::parseControlRecord(windowRecord->blob))
      if (auto settings = readProperties(forms::kWindowType, record->unitData))
        return pw::resolveColour(settings->word(forms::window::kBackColour));
  }
  // Reached when the form, its window record or its settings cannot be read.
  return pw::resolveColour(pw::kDefaultColour);
}

std::uint32_t clampChoice(std::uint32_t value, std::uint32_t highest) {
  // The value is read as signed, so 0xFFFFFFFF becomes -1 and clamps to 0; with highest 5, a value
  // of 7 gives 5 and 3 stays 3.
  auto v = static_cast<std::int32_t>(value);
  if (v < 0) return 0;
  return static_cast<std::uint32_t>(v) > highest ? highest : static_cast<std::uint32_t>(v);
}

}  // namespace qelto::controls
