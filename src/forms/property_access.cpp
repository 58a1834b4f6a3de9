// ReadProperty and WriteProperty: menu items, the eight common properties
// and own properties through the item's control interface.
#include <cstring>
#include <string_view>
#include <utility>

#include "forms/engine.h"
#include "forms/engine_internal.h"
#include "forms/property_values.h"
#include "forms/window_pictures.h"
#include "platform/window_icon_cursor.h"
#include "frame/runtime.h"
#include "frame/values.h"
#include "platform/gbk.h"
#include "platform/message_queue.h"

namespace qelto::forms {

using platform::WindowHandle;
namespace pw = qelto::platform;

namespace {

// Fatal-error texts shared by reads and writes.
constexpr std::string_view kNoSuchProperty = "欲访问的窗口组件属性不存在"_gbk;
constexpr std::string_view kWindowNotLoaded = "指定窗口尚未载入"_gbk;

// Zero-extends rather than sign-extends, so -5 comes back as 0x00000000FFFFFFFB with the upper
// half clear.
std::uint64_t word(std::int32_t v) { return static_cast<std::uint32_t>(v); }

// The loaded form and the live item a property access names (item id 0: the
// form window); fatal errors when either is missing.
std::pair<LoadedForm*, Item*> accessedItem(Engine::Impl& d, std::uint32_t formId, std::uint32_t itemId) {
  // Item id 0 takes the first live item, the form's own; any other id is looked up by id.
  LoadedForm* form = d.table.find(formId);
  if (!form) d.h().fatal(formNotLoadedMessage());
  Item* item = itemId == 0 ? form->liveItems.at(0) : form->liveItems.find(itemId);
  if (!item) d.h().fatal("欲访问的窗口组件不存在"_gbk);
  return {form, item};
}

const ComponentTypeInfo* typeOrFatal(EngineHost& host, const Item& item, std::int32_t index) {
  // Indexes below kCommonPropertyCount pass whatever the type lists; higher ones must be below
  // propertyCount, so a type's properties array counts the common properties too and is indexed by
  // the full index.
  const ComponentTypeInfo* type = findComponentType(Engine::Impl::typeOf(item));
  // Every visual item has the common properties, also a type that lists none.
  if (!type || index < 0 || (index >= kCommonPropertyCount && static_cast<std::uint32_t>(index) >= type->propertyCount))
    host.fatal(kNoSuchProperty);
  return type;
}

}  // namespace

std::uint64_t Engine::readProperty(std::uint32_t formId, std::uint32_t itemId, std::int32_t index,
                                   std::int32_t subIndex) {
  Impl& d = *impl_;
  EngineHost& host = d.h();
  Item* item = accessedItem(d, formId, itemId).second;

  // Menu items have four properties read from their parsed blob: caption, checked, disabled and
  // visible, which is the inverse of the hidden flag. A blob that does not parse reads as 0.
  if (isMenuItemId(item->id)) {
    auto m = parseMenuItemRecord(item->blob);
    if (!m) return 0;
    switch (index) {
      case 0: return pointerWords(newText(m->caption));
      case 1: return (m->flags & menuflag::kChecked) ? 1 : 0;
      case 2: return (m->flags & menuflag::kDisabled) ? 1 : 0;
      case 3: return (m->flags & menuflag::kHidden) ? 0 : 1;
      default: host.fatal(kNoSuchProperty);
    }
  }
  const ComponentTypeInfo* type = typeOrFatal(host, *item, index);
  auto rec = Impl::record(*item);
  if (!rec) return 0;
  WindowHandle w = Impl::objectOf(*item);
  // A live window's own geometry and state win over the record, which only holds the values last
  // written or loaded.
  bool live = w && pw::isWindow(w);
  if (index < kCommonPropertyCount) {
    switch (index) {
      case kLeft: return word(live ? pw::rectInParent(w).left : rec->left);
      case kTop: return word(live ? pw::rectInParent(w).top : rec->top);
      case kWidth: return word(live ? pw::rectInParent(w).width() : rec->width);
      case kHeight: return word(live ? pw::rectInParent(w).height() : rec->height);
      case kTag: return readTextValue(rec->tag);
      case kVisible: return live ? pw::isVisible(w) : (rec->state & itemstate::kVisible) != 0;
      // Disable is the inverse of the window's enabled state.
      case kDisable: return live ? !pw::isEnabled(w) : (rec->state & itemstate::kDisabled) != 0;
      // The record keeps the pointer choice in internal numbering; it is renumbered to the public
      // order before being copied out.
      case kMousePointer: return readBinaryValue(pointerDataToPublic(rec->mousePointer));
      default: return 0;
    }
  }
  // Own properties have no record fallback and need the control window.
  if (!live) host.fatal(kWindowNotLoaded);
  auto get = controlOperation<GetControlPropertyOp>(type, op::kGetProperty);
  PropertyValue raw;
  // A missing get operation or a failed get reads as an empty PropertyValue, so it converts to 0
  // or empty.
  if (!get || !get(w, index - kCommonPropertyCount, &raw)) raw = PropertyValue{};
  // The control gets the index minus the common count, while properties[] takes the full index.
  return convertOwnRead(type->properties[index].typeCode, subIndex, raw);
}

void Engine::writeProperty(std::uint32_t formId, std::uint32_t itemId, std::int32_t index, std::int32_t subIndex,
                           std::uint32_t low, std::uint32_t high) {
  Impl& d = *impl_;
  EngineHost& host = d.h();
  auto [form, item] = accessedItem(d, formId, itemId);

  // A menu write changes the parsed record, stores it back into the blob and rebuilds the form's
  // menu bar so the window shows it. Visible 0 sets the hidden flag.
  if (isMenuItemId(item->id)) {
    auto m = parseMenuItemRecord(item->blob);
    if (!m) return;
    auto setFlag = [&](std::uint32_t flag, bool on) { m->flags = on ? (m->flags | flag) : (m->flags & ~flag); };
    switch (index) {
      case 0: m->caption = std::string(textView(static_cast<const char*>(wordsPointer(low, high)))); break;
      case 1: setFlag(menuflag::kChecked, low != 0); break;
      case 2: setFlag(menuflag::kDisabled, low != 0); break;
      case 3: setFlag(menuflag::kHidden, low == 0); break;
      default: host.fatal(kNoSuchProperty);
    }
    item->blob = writeMenuItemRecord(*m);
    d.rebuildMenuBar(*form);
    return;
  }
  const ComponentTypeInfo* type = typeOrFatal(host, *item, index);
  auto rec = Impl::record(*item);
  if (!rec) return;
  WindowHandle w = Impl::objectOf(*item);
  bool live = w && pw::isWindow(w);
  bool isFormWindow = item == form->liveItems.at(0);
  // Coordinates take the low word as signed.
  auto v = static_cast<std::int32_t>(low);
  if (index < kCommonPropertyCount) {
    switch (index) {
      case kLeft:
      case kTop: {
        // The record is updated even without a window; a live window is then moved with its other
        // coordinate and its size kept.
        std::int32_t c = clampPosition(v);
        (index == kLeft ? rec->left : rec->top) = c;
        Impl::store(*item, *rec);
        if (live) {
          pw::Rect r = pw::rectInParent(w);
          int x = index == kLeft ? c : r.left, y = index == kTop ? c : r.top;
          pw::moveWindow(w, pw::Rect::fromSize(x, y, r.width(), r.height()));
        }
        return;
      }
      case kWidth:
      case kHeight: {
        // Extents clamp to 0..kCoordinateLimit, so a negative width becomes 0.
        std::int32_t c = clampExtent(v);
        (index == kWidth ? rec->width : rec->height) = c;
        Impl::store(*item, *rec);
        if (live) {
          pw::Rect r = pw::rectInParent(w);
          int cw = index == kWidth ? c : r.width(), ch = index == kHeight ? c : r.height();
          pw::moveWindow(w, pw::Rect::fromSize(r.left, r.top, cw, ch));
        }
        return;
      }
      case kTag:
        rec->tag = std::string(textView(static_cast<const char*>(wordsPointer(low, high))));
        Impl::store(*item, *rec);
        return;
      case kVisible: {
        rec->state = low ? (rec->state | itemstate::kVisible) : (rec->state & ~itemstate::kVisible);
        Impl::store(*item, *rec);
        if (!live) return;
        // Hiding applies to any window. A form's first show goes through showForm, and a control
        // of a kNeverShown type stays hidden.
        if (!low) {
          pw::showWindow(w, pw::ShowCommand::Hide);
        } else if (isFormWindow) {
          if (form->firstShowPending) showForm(formId, true);
          else pw::showWindow(w, pw::ShowCommand::Normal);
        } else if (!(type->stateFlags & typeflag::kNeverShown)) {
          pw::showWindow(w, pw::ShowCommand::ShowNA);
        }
        return;
      }
      case kDisable:
        rec->state = low ? (rec->state | itemstate::kDisabled) : (rec->state & ~itemstate::kDisabled);
        Impl::store(*item, *rec);
        // enableWindow takes "enabled", the inverse of the written value.
        if (live) pw::enableWindow(w, low == 0);
        return;
      case kMousePointer: {
        // Written in public numbering, stored and applied in internal numbering.
        rec->mousePointer = pointerDataToInternal(binaryBytes(wordsPointer(low, high)));
        Impl::store(*item, *rec);
        if (live) pw::setWindowCursor(w, cursorFromPointerData(rec->mousePointer));
        return;
      }
      default: return;
    }
  }
  if (!live) host.fatal(kWindowNotLoaded);
  d.setOwnProperty(*form, item->id, index - kCommonPropertyCount, type->properties[index].typeCode, subIndex, low,
                   high);
}

void Engine::Impl::setOwnProperty(LoadedForm& form, std::uint32_t itemId, int own, std::int16_t typeCode, int sub,
                                  std::uint32_t low, std::uint32_t high) {
  const Item* item = form.liveItems.find(itemId);
  if (!item) return;
  const ComponentTypeInfo* type = typeInfoOf(*item);
  const bool isFormWindow = item == form.liveItems.at(0);
  WindowHandle w = objectOf(*item);
  Bytes currentFont;
  // Writing one font field, sub 0..6, needs the control's current record to keep the other fields.
  // If the read fails, currentFont stays empty and the field goes into the default record.
  if (typeCode == prop::kFont && sub >= 0 && sub <= 6) {
    PropertyValue raw;
    if (auto get = controlOperation<GetControlPropertyOp>(type, op::kGetProperty); get && get(w, own, &raw)) {
      auto b = raw.bytes();
      currentFont.assign(b.begin(), b.end());
    }
  }
  // converted owns the bytes its value points at and lives until set returns.
  OwnWrite converted = convertOwnWrite(typeCode, sub, low, high, currentFont);
  auto set = controlOperation<SetControlPropertyOp>(type, op::kSetProperty);
  if (!set) return;
  int out = 0;
  // A result of 1 asks for the control to be recreated. The form window and kNoRebuild types are
  // never rebuilt.
  int rebuild = set(w, own, converted.value, &out);
  if (rebuild == 1 && pw::isWindow(w) && !isFormWindow && !(type->stateFlags & typeflag::kNoRebuild))
    rebuildControl(form, itemId);
}

void Engine::Impl::rebuildControl(LoadedForm& form, std::uint32_t itemId) {
  EngineHost& host_ = h();
  const Item* before = form.liveItems.find(itemId);
  if (!before) return;
  const WindowHandle old = objectOf(*before);
  const ComponentTypeInfo* type = typeInfoOf(*before);
  auto getAll = controlOperation<GetAllPropertiesOp>(type, op::kGetAllProperties);
  auto create = controlOperation<CreateControlOp>(type, op::kCreate);
  if (!getAll || !create) return;
  // Pending messages run before the snapshot, so the item is looked up again afterwards.
  host_.processPendingMessages();
  // The messages may have destroyed the control or its form meanwhile.
  const Item* item = form.liveItems.find(itemId);
  if (!item || objectOf(*item) != old || !pw::isWindow(old)) return;
  // From here every exit lowers the error depth again; the earlier returns never raised it.
  host_.raiseErrorDepth();
  // The replacement is created from the old control's full property data, so the new value carries
  // over.
  Bytes unit = getAll(old);
  pw::Rect r = pw::rectInParent(old);
  CreateControlParams p;
  p.unitData = unit;
  // The new control is always a child and copies the old one's disabled state and tab-stop style.
  p.style = createstyle::kChild | (pw::isEnabled(old) ? 0 : createstyle::kDisabled) |
            (pw::windowStyle(old) & pw::style::kTabStop ? createstyle::kTabStop : 0);
  p.parent = pw::parentWindow(old);
  // Same parent, child id and rectangle as the old window.
  p.childId = pw::childId(old);
  p.left = r.left;
  p.top = r.top;
  p.width = r.width();
  p.height = r.height();
  p.formId = form.id;
  p.itemId = itemId;
  WindowHandle fresh = create(p);
  Item* live = form.liveItems.find(itemId);
  // If creation failed, or the item or old window went away during create, the fresh window is
  // destroyed and the old one stays.
  if (!fresh || !pw::isWindow(fresh) || !live || !pw::isWindow(old)) {
    if (fresh && pw::isWindow(fresh)) pw::destroyWindow(fresh);
    host_.processPendingMessages();
    host_.lowerErrorDepth();
    return;
  }
  // A container's children move to the new window.
  for (WindowHandle child : pw::childWindows(old))
    if (itemWindows.count(child)) pw::setParent(child, fresh);
  // The item now refers to fresh. The old window's map entries are dropped before fresh is adopted
  // under the same form and item ids.
  setObjectOf(*live, fresh);
  itemWindows.erase(old);
  previousProcedures.erase(old);
  adoptControlWindow(fresh, form.id, itemId);
  // Fresh takes old's place in the sibling order before old is destroyed.
  pw::placeBelow(fresh, old);
  // The new window gets the same loaded and shown notices a control gets when its form loads.
  pw::sendMessage(fresh, kFormLoadedMessage);
  pw::sendMessage(fresh, kFormShownMessage);
  // The style bit also counts, because a control under a hidden parent reports not visible.
  bool wasVisible = pw::isVisible(old) || (pw::windowStyle(old) & pw::style::kVisible);
  if (wasVisible) pw::showWindow(fresh, pw::ShowCommand::ShowNA);
  // Focus is sampled before old is destroyed. Focus inside old moves to fresh; focus elsewhere is
  // put back if the destruction moved it.
  WindowHandle focus = pw::focusWindow();
  bool hadFocus = focus == old || pw::isDescendant(old, focus);
  // rebuilding is raised only while old is destroyed here.
  ++rebuilding;
  pw::destroyWindow(old);
  --rebuilding;
  if (hadFocus) pw::setFocus(fresh);
  else if (focus && pw::isWindow(focus) && pw::focusWindow() != focus) pw::setFocus(focus);
  host_.processPendingMessages();
  host_.lowerErrorDepth();
}

}  // namespace qelto::forms
