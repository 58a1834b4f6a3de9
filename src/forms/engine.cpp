/*
 * Runs loaded forms. It copies each form's item templates into a live list, creates the form
 * window and one control window per non-menu item, raises item events through the handler table,
 * and tears forms down again. The steps share state in Impl: the form table, itemWindows mapping
 * each registered window to its form and item, the saved window procedures, per-window settings
 * and drag state. h() aborts until setHost has run, and loadForm finds only forms that
 * loadDescription put in the table. When a form window is destroyed its live list goes back to the
 * template, so changes made while it ran are gone on the next load.
 */
#include "forms/engine.h"

#include <algorithm>

#include "forms/engine_internal.h"
#include "forms/property_values.h"
#include "forms/window_pictures.h"
#include "platform/window_icon_cursor.h"
#include "frame/values.h"
#include "platform/gbk.h"
#include "platform/message_queue.h"

namespace qelto::forms {

using platform::WindowHandle;
namespace pw = qelto::platform;

// ---- Impl helpers ------------------------------------------------------------------

EngineHost& Engine::Impl::h() {
  if (!host) std::abort();  // the engine is used before the runtime set itself up
  return *host;
}

// Menu items never own a window. For other items the handle sits in the record's object slot, and
// a blob whose layout is not recognised reads as no window.
WindowHandle Engine::Impl::objectOf(const Item& item) {
  if (isMenuItemId(item.id)) return 0;
  auto l = controlRecordLayout(item.blob);
  return l ? static_cast<WindowHandle>(loadU32(item.blob.data() + l->objectSlot)) : 0;
}
// Menu items are typed by id alone. Any other item's type is its blob's first dword, or 0 when the
// blob is shorter than 4 bytes.
std::uint32_t Engine::Impl::typeOf(const Item& item) {
  if (isMenuItemId(item.id)) return kMenuType;
  return item.blob.size() >= 4 ? loadU32(item.blob.data()) : 0;
}
std::uint32_t Engine::Impl::stateOf(const Item& item) {
  auto l = controlRecordLayout(item.blob);
  return l ? loadU32(item.blob.data() + l->state) : 0;
}
const ComponentTypeInfo* Engine::Impl::typeInfoOf(const Item& item) { return findComponentType(typeOf(item)); }

// An unrecognised layout makes this a no-op, so objectOf keeps returning 0 for such items.
void Engine::Impl::setObjectOf(Item& item, WindowHandle w) {
  if (auto l = controlRecordLayout(item.blob)) storeU32(item.blob.data() + l->objectSlot, static_cast<std::uint32_t>(w));
}

namespace {

// Item id 0 names the form window in raise calls, as it does in itemWindow.
constexpr std::uint32_t kWindowRecordItem = 0;

}  // namespace

// Walks from w up through its parents and returns the nearest window registered for an item, or 0
// when none is.
WindowHandle Engine::Impl::itemWindowAbove(WindowHandle w) const {
  for (WindowHandle cur = w; cur; cur = pw::parentWindow(cur))
    if (itemWindows.count(cur)) return cur;
  return 0;
}

// ---- Engine --------------------------------------------------------------------------

Engine::Engine() : impl_(std::make_unique<Impl>()) { Impl::registerWindowType(); }

Engine& Engine::instance() {
  static Engine* engine = new Engine();  // lives to the end of the process
  return *engine;
}

void Engine::setHost(EngineHost* host) { impl_->host = host; }
EngineHost* Engine::host() const { return impl_->host; }

// The handlers are taken only when the table accepts the description; a failed load leaves the
// previous handler table in place.
bool Engine::loadDescription(std::span<const std::uint8_t> description, const HandlerTable& handlers) {
  if (!impl_->table.load(description, handlers.count)) return false;
  impl_->handlers = handlers;
  return true;
}

void Engine::clearForms() {
  impl_->table.clear();
  impl_->itemWindows.clear();
  impl_->formWindows.clear();
  impl_->previousProcedures.clear();
  impl_->drag.reset();
}

void Engine::installPreTranslation() {
  pw::setPreTranslateHook([this](pw::Message& m) { return preTranslate(m); });
}

bool Engine::isLoaded(std::uint32_t formId) const {
  const LoadedForm* f = impl_->table.find(formId);
  return f && f->windowLives();
}

WindowHandle Engine::formWindow(std::uint32_t formId) const {
  const LoadedForm* f = impl_->table.find(formId);
  return f && f->windowLives() ? f->window : 0;
}

// For a control, the form only needs a nonzero window field, but the control's handle is checked
// with isWindow, so a stale object slot yields 0. Item id 0 instead requires the form window
// itself to be alive.
WindowHandle Engine::itemWindow(std::uint32_t formId, std::uint32_t itemId) const {
  const LoadedForm* f = impl_->table.find(formId);
  if (!f || !f->window) return 0;
  if (itemId == 0) return f->windowLives() ? f->window : 0;
  const Item* item = f->liveItems.find(itemId);
  if (!item) return 0;
  WindowHandle w = Impl::objectOf(*item);
  return pw::isWindow(w) ? w : 0;
}

bool Engine::anyFormWindow() const { return impl_->table.anyWindowLives(); }

std::vector<Engine::FormWindowEntry> Engine::formWindows() const {
  std::vector<FormWindowEntry> out;
  for (auto& f : impl_->table.forms())
    if (f->windowLives()) out.push_back({f->id, f->window});
  return out;
}

const ItemList* Engine::liveItems(std::uint32_t formId) const {
  const LoadedForm* f = impl_->table.find(formId);
  return f ? &f->liveItems : nullptr;
}

// ---- Events ------------------------------------------------------------------------

HandlerResult Engine::Impl::raise(std::uint32_t formId, std::uint32_t itemId, int event,
                                  std::span<const std::uint64_t> args, bool* handled) {
  // Reset first so every early return below reports the event as unhandled.
  if (handled) *handled = false;
  EngineHost& host_ = h();
  // While the error depth is raised, as loadForm does around window creation, every event is
  // dropped silently.
  if (host_.errorDepth() >= 1) return {};
  LoadedForm* form = table.find(formId);
  if (!form) host_.fatal(missingFormMessage());
  HandlerLookup lookup = lookUpHandler(form->liveItems, itemId, event);
  if (lookup.outcome == HandlerLookup::Outcome::NoItem) host_.fatal(missingItemMessage());
  if (lookup.outcome == HandlerLookup::Outcome::InvalidType) host_.fatal(invalidItemMessage());
  EventHandler handler = handlerFromNumber(handlers, lookup.handlerNumber);
  if (!handler) return {};
  // The form and the item found by the lookup are the event source only for the handler call, then
  // reset to 0, 0.
  host_.setEventSource(formId, lookup.itemId);
  std::vector<std::uint64_t> copy(args.begin(), args.end());
  HandlerResult r = handler(copy);
  host_.setEventSource(0, 0);
  if (handled) *handled = true;
  return r;
}

HandlerResult Engine::raise(std::uint32_t formId, std::uint32_t itemId, int event, std::span<const std::uint32_t> args,
                            bool* handled) {
  // Each 32-bit argument is zero-extended to 64 bits.
  std::vector<std::uint64_t> wide(args.begin(), args.end());
  return impl_->raise(formId, itemId, event, wide, handled);
}

bool Engine::raiseEvent(EventRecord& record) {
  bool handled = false;
  HandlerResult r = impl_->raise(record.formId, record.itemId, record.event, wordHandlerArguments(record), &handled);
  if (!handled) return false;
  // A handler that returns no value leaves hasResult and result as the caller set them; a value is
  // cut to its low 32 bits.
  if (r.hasValue) {
    record.hasResult = 1;
    record.result = static_cast<std::uint32_t>(r.value);
  }
  return true;
}

bool Engine::raiseTypedEvent(TypedEventRecord& record) {
  bool handled = false;
  HandlerResult r = impl_->raise(record.formId, record.itemId, record.event, typedHandlerArguments(record), &handled);
  if (!handled) return false;
  if (r.hasValue) {
    record.hasResult = 1;
    std::memcpy(record.result, &r.value, 8);
  }
  return true;
}

bool Engine::raiseIdle(std::uint32_t formId, std::uint32_t elapsedMs) {
  if (!isLoaded(formId)) return false;
  const std::uint64_t args[] = {elapsedMs};
  HandlerResult r = impl_->raise(formId, kWindowRecordItem, windowevent::kIdle, args, nullptr);
  // Only the low 32 bits count. A handler returning 0x100000000 gives false, and one returning 1
  // gives true.
  return r.hasValue && static_cast<std::uint32_t>(r.value) != 0;
}

// ---- Loading -----------------------------------------------------------------------

bool Engine::loadForm(std::uint32_t formId, bool modal, WindowHandle owner) {
  Impl& d = *impl_;
  LoadedForm* form = d.table.find(formId);
  if (!form) return false;
  // A form whose window lives is restored or activated instead of being loaded twice.
  if (d.reuseLoadedWindow(*form)) return true;
  // A modal form always loads without an owner. For a modeless one, an owner handle that is no
  // longer a window fails the load.
  if (modal) owner = 0;
  else if (owner && !pw::isWindow(owner)) return false;
  // No events while the items are created. The messages that still wait may
  // run handlers that load this very form: then that window stands.
  EngineHost& host = d.h();
  host.processPendingMessages();
  if (d.reuseLoadedWindow(*form)) return true;
  // raise drops events while the depth is at least 1, so handlers stay silent until windows, menu
  // and accelerators exist. Both exits below lower the depth again.
  host.raiseErrorDepth();
  Impl::startLiveCopy(*form);
  detail::MenuBar menu = detail::buildMenuBar(form->liveItems);
  form->menuCommands = menu.commands;
  std::vector<std::size_t> controls = Impl::controlIndexes(*form);
  WindowHandle window = d.createWindows(*form, owner, modal, menu.bar, controls);
  if (!window) {
    Impl::abandonLoad(*form);
    host.lowerErrorDepth();
    return false;
  }
  Impl::stackControls(*form, controls);
  Impl::applyPointerShapes(*form);
  Impl::announce(*form, controls, window, kFormLoadedMessage);
  pw::sendMessage(window, kFormWindowLoadedMessage);
  Impl::showVisibleControls(*form, controls);
  form->accelerators = std::move(menu.accelerators);
  // Messages produced by creation and by showing the controls are processed while events are still
  // suppressed.
  host.processPendingMessages();
  host.lowerErrorDepth();
  // Returning true means the window was created even though a creation handler destroyed or
  // replaced it; the remaining steps are skipped.
  if (!d.raiseCreationEvents(*form, window)) return true;
  if (!d.showByPosition(*form, window)) return true;
  if (modal) d.disableOtherForms(*form);
  // The focus is noted before the shown announcement so it can be put back if a control's answer
  // moved it.
  WindowHandle focusBefore = pw::focusWindow();
  Impl::announce(*form, controls, window, kFormShownMessage);
  if (!pw::isWindow(window) || form->window != window) return true;  // a control's answer destroyed it
  if (focusBefore && pw::focusWindow() != focusBefore && pw::isWindow(focusBefore)) pw::setFocus(focusBefore);
  // Cleared again by showForm.
  form->firstShowPending = true;
  return true;
}

void Engine::Impl::startLiveCopy(LoadedForm& form) {
  // Each load starts from the template, so item changes from a previous run do not carry over; the
  // per-load flags are reset with it.
  form.liveItems = form.templateItems;
  form.markedForDestroy = false;
  form.modal = false;
  form.activatedOnce = false;
  form.lastFocus = 0;
  form.disabledWindows.clear();
}

void Engine::Impl::abandonLoad(LoadedForm& form) {
  if (form.windowLives()) pw::destroyWindow(form.window);
  form.window = 0;
  // Restoring the template drops any object slots written for controls created before the failure.
  form.liveItems = form.templateItems;
  form.accelerators.clear();
}

// Index 0 is the window record, so it is skipped along with menu items; the rest keep item order.
std::vector<std::size_t> Engine::Impl::controlIndexes(const LoadedForm& form) {
  std::vector<std::size_t> controls;
  for (std::size_t i = 1; i < form.liveItems.size(); ++i)
    if (!isMenuItemId(form.liveItems.items[i].id)) controls.push_back(i);
  return controls;
}

WindowHandle Engine::Impl::createWindows(LoadedForm& form, WindowHandle owner, bool modal,
                                         const std::vector<pw::MenuEntry>& menuBar,
                                         const std::vector<std::size_t>& controls) {
  Item* windowItem = form.liveItems.at(0);
  if (!windowItem || typeOf(*windowItem) != kWindowType) return 0;
  WindowHandle window = createFormWindow(form, *windowItem, owner, modal, menuBar);
  if (!window) return 0;
  form.window = window;
  // form.window is set before controls are created so createControl can tell when a control's code
  // destroyed or reloaded the form.
  setObjectOf(*form.liveItems.at(0), window);
  itemWindows[window] = {form.id, form.liveItems.at(0)->id};
  // The controls from the last to the first.
  int childId = kFirstChildId;
  // Child ids run against item order. With controls at indexes 1, 2 and 3, index 3 gets
  // kFirstChildId, index 2 kFirstChildId + kChildIdStep, and index 1 kFirstChildId + 2 ×
  // kChildIdStep.
  for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
    // The first failed control returns 0 at once, and loadForm then abandons the load.
    if (!createControl(form, *it, window, childId)) return 0;
    childId += kChildIdStep;
  }
  return window;
}

bool Engine::Impl::createControl(LoadedForm& form, std::size_t index, WindowHandle window, int childId) {
  const Item& item = form.liveItems.items[index];
  auto rec = record(item);
  const ComponentTypeInfo* type = rec ? findComponentType(rec->type) : nullptr;
  auto create = controlOperation<CreateControlOp>(type, op::kCreate);
  if (!create) return false;
  std::uint32_t style = createstyle::kChild;
  // Types flagged kNeverShown ignore the record's disabled and tab-stop states and get the plain
  // child style.
  if (!(type->stateFlags & typeflag::kNeverShown)) {
    if (rec->state & itemstate::kDisabled) style |= createstyle::kDisabled;
    if (rec->state & itemstate::kTabStop) style |= createstyle::kTabStop;
  }
  CreateControlParams p = createParams(*rec, form.id, item.id);
  p.style = style;
  p.parent = window;
  p.childId = childId;
  const std::uint32_t itemId = item.id;  // the control's code may run anything: no reference held across it
  WindowHandle cw = create(p);
  // Also fails when the form's window changed while the control's code ran.
  if (!cw || !pw::isWindow(cw) || form.window != window) return false;
  setObjectOf(form.liveItems.items[index], cw);
  // Registering and subclassing the control routes its focus changes and unreported destruction to
  // the engine.
  adoptControlWindow(cw, form.id, itemId);
  return true;
}

// Item order is top-to-bottom order among the form window's children.
void Engine::Impl::stackControls(const LoadedForm& form, const std::vector<std::size_t>& controls) {
  WindowHandle above = 0;
  for (std::size_t i : controls) {
    WindowHandle cw = objectOf(form.liveItems.items[i]);
    // Controls were created last to first. This puts the first control on top and each later one
    // directly below the one before it.
    if (!above) pw::placeWindow(cw, pw::ZPlace::Top);
    else pw::placeBelow(cw, above);
    above = cw;
  }
}

void Engine::Impl::applyPointerShapes(const LoadedForm& form) {
  // Item 0 is included, so the form window also gets its record's pointer shape.
  for (const Item& item : form.liveItems.items) {
    if (isMenuItemId(item.id)) continue;
    if (auto rec = record(item); rec && objectOf(item))
      if (pw::Cursor c = cursorFromPointerData(rec->mousePointer)) pw::setWindowCursor(objectOf(item), c);
  }
}

// Sends a form message to the controls, last to first, then to the form window.
void Engine::Impl::announce(const LoadedForm& form, const std::vector<std::size_t>& controls, WindowHandle window,
                            std::uint32_t message) {
  for (auto it = controls.rbegin(); it != controls.rend(); ++it)
    pw::sendMessage(objectOf(form.liveItems.items[*it]), message);
  pw::sendMessage(window, message);
}

// Visible controls are shown without activation, the others hidden.
void Engine::Impl::showVisibleControls(const LoadedForm& form, const std::vector<std::size_t>& controls) {
  for (std::size_t i : controls) {
    const Item& item = form.liveItems.items[i];
    const ComponentTypeInfo* type = typeInfoOf(item);
    // A control whose type is unknown or flagged kNeverShown stays hidden whatever its visible
    // flag says.
    bool show = (stateOf(item) & itemstate::kVisible) && type && !(type->stateFlags & typeflag::kNeverShown);
    pw::showWindow(objectOf(item), show ? pw::ShowCommand::ShowNA : pw::ShowCommand::Hide);
  }
}

bool Engine::Impl::raiseCreationEvents(LoadedForm& form, WindowHandle window) {
  // The events go out in this order. A handler that destroys or reloads the form stops the rest,
  // and false makes loadForm end the load there.
  for (int event : {windowevent::kCreated, windowevent::kMoved, windowevent::kResized}) {
    if (!pw::isWindow(window) || form.window != window) return false;
    raise(form.id, kWindowRecordItem, event, {}, nullptr);
  }
  return pw::isWindow(window) && form.window == window;
}

bool Engine::Impl::showByPosition(LoadedForm& form, WindowHandle window) {
  // An invisible form stays hidden; returning true lets loadForm carry on with modal setup and the
  // shown announcement.
  if (!(stateOf(*form.liveItems.at(0)) & itemstate::kVisible)) return true;
  std::uint32_t position = formWindows[window].settings.word(window::kPosition);
  // A position setting of 3 shows the window and maximises it to the work area, 2 shows it
  // minimised, and any other value shows it normally.
  if (position == 3) {
    pw::showWindow(window, pw::ShowCommand::Normal);
    maximiseToWorkArea(window);
  } else if (position == 2) {
    pw::showWindow(window, pw::ShowCommand::ShowMinimised);
  } else {
    pw::showWindow(window, pw::ShowCommand::Normal);
  }
  if (!pw::isWindow(window)) return false;
  // The item that holds the focus now is told it got it.
  WindowHandle focused = pw::focusWindow();
  // When focus is on the form or inside it, the nearest registered item window above it gets
  // GotFocus. Otherwise the form window does, reported as item 0.
  WindowHandle item =
      focused && (focused == window || pw::isDescendant(window, focused)) ? itemWindowAbove(focused) : window;
  if (!item) item = window;
  auto ref = itemWindows.find(item);
  if (ref != itemWindows.end())
    raise(form.id, item == window ? kWindowRecordItem : ref->second.itemId, commonevent::kGotFocus, {}, nullptr);
  return pw::isWindow(window);
}

// A modal form disables every other top-level form window, noting which were enabled.
void Engine::Impl::disableOtherForms(LoadedForm& form) {
  form.modal = true;
  for (auto& other : table.forms()) {
    if (other.get() == &form || !other->windowLives()) continue;
    // Windows with a parent are skipped. Each disabled window is stored with its prior enabled
    // state so reenableDisabled restores exactly that state.
    if (pw::parentWindow(other->window)) continue;
    bool wasEnabled = pw::isEnabled(other->window);
    form.disabledWindows.emplace_back(other->window, wasEnabled);
    pw::enableWindow(other->window, false);
  }
}

bool Engine::Impl::reuseLoadedWindow(LoadedForm& form) {
  if (!form.windowLives()) return false;
  if (!form.markedForDestroy) {
    if (pw::isMinimised(form.window)) pw::showWindow(form.window, pw::ShowCommand::Restore);
    else pw::activateWindow(form.window);
    return true;
  }
  // A form marked by destroyFormLater is destroyed now instead of activated. If a handler of that
  // destruction loaded the form again, the new window is kept.
  pw::destroyWindow(form.window);
  return form.windowLives();  // a handler of the destruction loaded it again
}

bool Engine::loadAndShow(std::uint32_t formId, WindowHandle owner, bool modal) {
  if (!loadForm(formId, modal, owner)) return false;
  LoadedForm* form = impl_->table.find(formId);
  // showForm runs only for visible forms, so only then does a modal form enter its loop.
  if (form && form->windowLives() && (Impl::stateOf(*form->liveItems.at(0)) & itemstate::kVisible))
    showForm(formId, false);
  return true;
}

void Engine::showForm(std::uint32_t formId, bool explicitShow) {
  Impl& d = *impl_;
  LoadedForm* form = d.table.find(formId);
  if (!form || !form->windowLives()) return;
  WindowHandle window = form->window;
  form->firstShowPending = false;
  if (explicitShow) pw::showWindow(window, pw::ShowCommand::Normal);
  if (form->modal) {
    WindowHandle owner = pw::ownerWindow(window);
    // A modal form over a topmost owner is made topmost as well.
    if (owner && (pw::windowStyle(owner) & pw::style::kTopmost)) pw::setTopmost(window, true);
    d.h().runModalLoop(formId);
  }
}

// ---- Closing and destruction ---------------------------------------------------------

void Engine::requestClose(std::uint32_t formId) {
  Impl& d = *impl_;
  LoadedForm* form = d.table.find(formId);
  if (!form || !form->windowLives()) return;
  WindowHandle window = form->window;
  // Either handler can refuse. If a handler destroyed or replaced the window, nothing more is
  // done.
  for (int event : {windowevent::kCloseRequested, windowevent::kCanClose}) {
    HandlerResult r = d.raise(formId, kWindowRecordItem, event, {}, nullptr);
    if (!pw::isWindow(window) || form->window != window) return;
    if (Impl::refuses(r)) return;
  }
  // Other forms are re-enabled before the destroy, so none stays disabled after a modal form
  // closes.
  d.reenableDisabled(*form);
  pw::destroyWindow(window);
}

void Engine::destroyForm(std::uint32_t formId) {
  LoadedForm* form = impl_->table.find(formId);
  if (!form || !form->windowLives()) return;
  form->markedForDestroy = false;
  impl_->reenableDisabled(*form);
  pw::destroyWindow(form->window);
}

void Engine::destroyFormLater(std::uint32_t formId) {
  LoadedForm* form = impl_->table.find(formId);
  if (!form || !form->windowLives()) return;
  form->markedForDestroy = true;
  // The window stays until the posted message is handled. A load requested meanwhile destroys it
  // first through reuseLoadedWindow.
  pw::postMessage(form->window, kDestroyFormMessage);
}

void Engine::destroyAllForms() {
  for (auto& f : impl_->table.forms())
    if (f->windowLives()) pw::destroyWindow(f->window);
}

void Engine::Impl::reenableDisabled(LoadedForm& form) {
  // Moving the list out first means a reentrant call during enableWindow finds nothing to restore.
  // The clear leaves the moved-from vector surely empty.
  auto list = std::move(form.disabledWindows);
  form.disabledWindows.clear();
  for (auto& [w, wasEnabled] : list)
    if (pw::isWindow(w)) pw::enableWindow(w, wasEnabled);
}

// After the platform destroyed the form window: forget its windows, restore
// the template, end its modal loop, and quit after the last form window.
void Engine::Impl::onFormDestroyed(LoadedForm& form, WindowHandle w) {
  reenableDisabled(form);
  // Every window registered for this form, the form window included, loses its mapping and its
  // saved procedure.
  for (auto it = itemWindows.begin(); it != itemWindows.end();) {
    if (it->second.formId == form.id) {
      previousProcedures.erase(it->first);
      it = itemWindows.erase(it);
    } else {
      ++it;
    }
  }
  formWindows.erase(w);
  if (drag && drag->form == w) drag.reset();
  form.window = 0;
  form.liveItems = form.templateItems;
  form.accelerators.clear();
  form.modal = false;
  form.firstShowPending = false;
  form.markedForDestroy = false;
  if (host && host->currentModalForm() == form.id) host->clearModalForm();
  // Quit is posted only after the host's message loop has been entered and no form window lives
  // any more.
  if (!table.anyWindowLives() && host && host->loopEntered()) pw::postQuitMessage(0);
}

// ---- Notifications -------------------------------------------------------------------

std::intptr_t Engine::notify(std::int32_t code, std::intptr_t arg, std::intptr_t arg2, bool& handled) {
  Impl& d = *impl_;
  // handled stays true for every listed code and is set false only by the default path.
  handled = true;
  switch (code) {
    case notifycode::kDefaultIcons: return reinterpret_cast<std::intptr_t>(&programIcons());
    case notifycode::kFormTable: return reinterpret_cast<std::intptr_t>(&d.table);
    case notifycode::kComponentType:
      return reinterpret_cast<std::intptr_t>(findComponentType(static_cast<std::uint32_t>(arg)));
    case notifycode::kWindowDestroyed: {
      if (d.rebuilding) return 0;
      LoadedForm* form = d.table.find(static_cast<std::uint32_t>(arg));
      if (!form) return 0;
      Item* item = form->liveItems.find(static_cast<std::uint32_t>(arg2));
      if (!item || item == form->liveItems.at(0)) return 0;  // the form window reports itself
      WindowHandle w = Impl::objectOf(*item);
      // With the mapping gone, controlProcedure finds no item for this window at its final
      // destroy, so the cleanup is not repeated. The cleared slot makes itemWindow return 0.
      d.itemWindows.erase(w);
      d.previousProcedures.erase(w);
      Impl::setObjectOf(*item, 0);
      return 0;
    }
    case notifycode::kLoadForm: {
      const auto* request = reinterpret_cast<const LoadFormRequest*>(arg);
      if (!request) return -1;
      // Returns 0 on success, and -1 for a null request or a failed load.
      return loadAndShow(request->formId, request->owner, request->modal != 0) ? 0 : -1;
    }
    case notifycode::kItemWindow:
    case notifycode::kItemWindowOrFatal: {
      WindowHandle w = itemWindow(static_cast<std::uint32_t>(arg), static_cast<std::uint32_t>(arg2));
      // kItemWindowOrFatal differs only in making a missing window a fatal host error.
      if (!w && code == notifycode::kItemWindowOrFatal) d.h().fatal("指定窗口或窗口组件不存在或尚未载入"_gbk);
      return w;
    }
    case notifycode::kRaiseEvent: {
      auto* record = reinterpret_cast<EventRecord*>(arg);
      // 1 means a handler ran; 0 covers both a null record and an unhandled event.
      return record && raiseEvent(*record) ? 1 : 0;
    }
    case notifycode::kRaiseTypedEvent: {
      auto* record = reinterpret_cast<TypedEventRecord*>(arg);
      return record && raiseTypedEvent(*record) ? 1 : 0;
    }
    default: break;
  }
  handled = false;
  return 0;
}

}  // namespace qelto::forms
