/*
 * Serves one control interface for every program type except window, menu and regex, keeping each
 * control's state in a map keyed by window handle. create registers the window class on first use,
 * takes the TypeRef from the first four bytes of the item record the engine is building, parses
 * that type's UnitData and stores the record once the window exists. The window procedure,
 * setProperty, getProperty, getAll and isDefault all look the record up by handle and treat an
 * unknown handle as no control. The record is erased on kFinalDestroy, and only then is the
 * runtime told the window is gone. File-level counters, a hook and an input log let tests watch
 * creations, property writes and input.
 */
#include "test_control.h"

#include <cairo.h>

#include <algorithm>
#include <map>
#include <optional>

#include "forms/component_types.h"
#include "forms/engine.h"
#include "forms/unit_data.h"
#include "frame/runtime.h"
#include "platform/message_queue.h"
#include "platform/window.h"

namespace qelto::forms::testing {

namespace {

namespace pw = qelto::platform;

// type stays 0 until create reads it from the item blob; unit stays empty for a type with no
// UnitData schema, and then every property call fails.
struct TestControl {
  std::uint32_t type = 0;
  std::uint32_t formId = 0, itemId = 0;
  std::optional<UnitData> unit;
  Bytes scratch;
  std::vector<int> keysTaken;  // Enter or Esc: answered as taken by the control itself
};

// A function-local static is built on first use, so the map exists before the first create,
// whatever order other statics start in.
std::map<pw::WindowHandle, TestControl>& controls() {
  static std::map<pw::WindowHandle, TestControl> m;
  return m;
}
int g_created = 0;
std::function<void()> g_onPropertySet;
constexpr const char* kClass = "QZTestControl";

// The pointer stays valid across other insertions and erasures in the std::map, until this
// window's own entry is erased.
TestControl* find(pw::WindowHandle w) {
  auto it = controls().find(w);
  return it == controls().end() ? nullptr : &it->second;
}

// The Label face 0xFFE080, for example, is split in the paint code into 255, 224 and 128, each
// divided by 255 for cairo.
std::uint32_t faceColour(std::uint32_t type) {  // 0xRRGGBB
  switch (type) {
    case kButtonType: return 0xC8C8C8;
    case kLabelType: return 0xFFE080;
    case kPicBoxType: return 0x80C0FF;
    default: return 0xA0FFA0;
  }
}

// The record is passed by address and lives only for the call.
void raiseEvent0(const TestControl& c) {
  EventRecord e;
  e.formId = c.formId;
  e.itemId = c.itemId;
  e.event = 0;
  runtimeNotify(notifycode::kRaiseEvent, reinterpret_cast<std::intptr_t>(&e), 0);
}

// Input is logged before dispatch, and only for windows that have a record.
pw::MessageResult procedure(pw::WindowHandle w, std::uint32_t id, pw::MessageParam a, pw::MessageParam b) {
  TestControl* c = find(w);
  if (c && (id == pw::msg::kKeyDown || id == pw::msg::kChar || id == pw::msg::kLeftButtonDown))
    receivedInput().push_back({w, id, static_cast<std::uint64_t>(a)});
  switch (id) {
    case pw::msg::kPaint:
      if (c) {
        // For kPaint the first parameter carries the cairo context.
        auto* cr = reinterpret_cast<cairo_t*>(a);
        std::uint32_t rgb = faceColour(c->type);
        pw::Rect r = pw::clientRect(w);
        cairo_set_source_rgb(cr, (rgb >> 16) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
        cairo_rectangle(cr, 0, 0, r.width(), r.height());
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        // The half-pixel offset puts the one-pixel outline on whole pixels, and width and height
        // minus 1 keep it inside the client area.
        cairo_rectangle(cr, 0.5, 0.5, r.width() - 1, r.height() - 1);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
      }
      return 0;
    case pw::msg::kLeftButtonDown:
      // Only a Button takes the focus on press and raises event 0 on release.
      if (c && c->type == kButtonType) pw::setFocus(w);
      return 0;
    case pw::msg::kLeftButtonUp:
      if (c && c->type == kButtonType) raiseEvent0(*c);
      return 0;
    case kFormShownMessage:
      if (c && c->type == kPicBoxType) raiseEvent0(*c);
      return 0;
    case kTakesKeyMessage:
      // Answers 1 only when the key code in the first parameter is in keysTaken; an unknown window
      // or an empty list answers 0.
      return c && std::find(c->keysTaken.begin(), c->keysTaken.end(), static_cast<int>(a)) != c->keysTaken.end();
    case pw::msg::kFinalDestroy:
      if (c) {
        // The ids are copied first because c points into the entry that erase removes.
        std::uint32_t formId = c->formId, itemId = c->itemId;
        controls().erase(w);
        runtimeNotify(notifycode::kWindowDestroyed, formId, itemId);
      }
      return 0;
    default: return pw::defaultProcedure(w, id, a, b);
  }
}

ControlWindow create(const CreateControlParams& p) {
  if (!pw::isClassRegistered(kClass)) pw::registerClass({kClass, procedure, pw::classstyle::kDoubleClicks});
  const ComponentTypeInfo* info = nullptr;
  TestControl c;
  c.formId = p.formId;
  c.itemId = p.itemId;
  // The type comes from the item record the engine is creating.
  if (const ItemList* items = Engine::instance().liveItems(p.formId))
    if (const Item* item = items->find(p.itemId); item && item->blob.size() >= 4) c.type = loadU32(item->blob.data());
  // If the item is missing or its blob is shorter than 4 bytes, type 0 is looked up, and creation
  // fails when findComponentType knows no such type.
  info = findComponentType(c.type);
  if (!info) return 0;
  // A type with no schema is created without unit data.
  if (const UnitDataSchema* schema = unitDataSchema(c.type)) {
    c.unit = readUnitData(*schema, p.unitData);
    if (!c.unit) return 0;  // a version above the type's: creation fails
  }
  pw::CreateParams cp;
  cp.className = kClass;
  // Of the engine's style only the disabled and tab-stop bits pass through; kChild is always set.
  cp.style = pw::style::kChild | (p.style & (pw::style::kDisabled | pw::style::kTabStop));
  cp.rect = pw::Rect::fromSize(p.left, p.top, p.width, p.height);
  cp.parent = p.parent;
  cp.childId = p.childId;
  // The record exists before kCreate so that the procedure knows the control.
  pw::WindowHandle w = pw::createWindow(cp);
  // A failed createWindow leaves nothing recorded and nothing counted.
  if (!w) return 0;
  controls()[w] = std::move(c);
  ++g_created;
  return w;
}

// out is zeroed first; an unknown window, no unit data or own outside the value range returns 0,
// asking for no rebuild.
int setProperty(ControlWindow w, int own, const PropertyValue& value, int* out) {
  if (out) *out = 0;
  TestControl* c = find(w);
  if (!c || !c->unit || own < 0 || own >= static_cast<int>(c->unit->values.size())) return 0;
  bool bytesField = false;
  // The last field whose own matches decides the kind; with no match the value is written as a
  // word.
  for (const UnitField& f : c->unit->schema->fields)
    if (f.own == own) bytesField = f.kind != FieldKind::Dword;
  if (bytesField) c->unit->setBytes(own, value.bytes());
  else c->unit->setWord(own, value.word);
  pw::invalidate(w);
  // A PicBox answers 1 so the engine rebuilds it.
  const int rebuild = c->type == kPicBoxType ? 1 : 0;
  if (g_onPropertySet) {
    // Calling a copy keeps the running function object alive even if the hook calls
    // setOnPropertySet.
    std::function<void()> hook = g_onPropertySet;
    hook();
  }
  return rebuild;
}

bool getProperty(ControlWindow w, int own, PropertyValue* out) {
  TestControl* c = find(w);
  if (!c || !c->unit || own < 0 || own >= static_cast<int>(c->unit->values.size())) return false;
  const UnitValue& v = c->unit->values[static_cast<std::size_t>(own)];
  *out = PropertyValue{v.word, 0, v.bytes.empty() ? nullptr : v.bytes.data(), static_cast<std::uint32_t>(v.bytes.size())};
  return true;
}

Bytes getAll(ControlWindow w) {
  TestControl* c = find(w);
  // Gives empty Bytes for an unknown window or a type without unit data.
  return c && c->unit ? writeUnitData(*c->unit) : Bytes{};
}

bool isDefault(ControlWindow w) {
  TestControl* c = find(w);
  // False unless the window is a Button with a nonzero IsDefault.
  return c && c->type == kButtonType && c->unit && c->unit->word(button::kIsDefault) != 0;
}

// Any operation number other than these five gets nullptr.
ControlOperation testInterface(std::int32_t number) {
  switch (number) {
    case op::kCreate: return asOperation<CreateControlOp>(create);
    case op::kSetProperty: return asOperation<SetControlPropertyOp>(setProperty);
    case op::kGetAllProperties: return asOperation<GetAllPropertiesOp>(getAll);
    case op::kGetProperty: return asOperation<GetControlPropertyOp>(getProperty);
    case op::kIsDefaultButton: return asOperation<IsDefaultButtonOp>(isDefault);
    default: return nullptr;
  }
}

}  // namespace

void installTestControls() {
  // Window, menu and regex types keep the interfaces they already have.
  for (const ProgramType& t : programTypes())
    if (t.typeRef != kWindowType && t.typeRef != kMenuType && t.typeRef != kRegexType)
      setControlInterface(t.typeRef, testInterface);
}

int testControlsCreated() { return g_created; }

void setOnPropertySet(std::function<void()> hook) { g_onPropertySet = std::move(hook); }

// A function-local static lasting the whole process; nothing here clears it.
std::vector<ReceivedInput>& receivedInput() {
  static std::vector<ReceivedInput> received;
  return received;
}

// Ignored when the window is not a test control.
void setKeysTaken(ControlWindow window, std::vector<int> keys) {
  if (TestControl* c = find(window)) c->keysTaken = std::move(keys);
}

std::uint32_t testControlType(ControlWindow window) {
  TestControl* c = find(window);
  return c ? c->type : 0;
}

}  // namespace qelto::forms::testing
