// The window component: creating a form's top-level window from its window
// record, the window's own properties, its events and its background.
#include <cairo.h>

#include <algorithm>
#include <cstring>

#include "forms/background.h"
#include "forms/engine.h"
#include "forms/engine_internal.h"
#include "forms/property_values.h"
#include "forms/screen_area.h"
#include "forms/window_pictures.h"
#include "platform/gbk.h"
#include "platform/message_queue.h"
#include "platform/tray_icon.h"
#include "platform/window_menu.h"

namespace qelto::forms {

using detail::FormWindowData;
using platform::WindowHandle;
namespace pw = qelto::platform;

// Holds the decoded background picture for a form. paintForm creates it on first use, and setting
// BackPicture resets it so the next paint decodes again.
struct detail::FormWindowData::DecodedPicture {
  BackgroundPicture picture;
};

namespace {

// The operations below call impl() before its definition. It dereferences g_impl, which only
// createFormWindow sets.
Engine::Impl& impl();

// This dereferences without a null check and relies on kWindowType having an entry in the schema
// table.
const UnitDataSchema& windowSchema() { return *unitDataSchema(kWindowType); }

// Frame style bits from Border, Caption, ControlBox and the boxes.
std::uint32_t frameStyle(const UnitData& s) {
  std::uint32_t style = 0;
  // Border 0 gives no frame bits at all, even with ControlBox or the boxes set. Border 3 gives
  // border, sizable and tool-window bits, plus caption when there is caption text or a control
  // box.
  std::uint32_t border = std::min<std::uint32_t>(s.word(window::kBorder), 6);
  if (border != 0) {
    style |= pw::style::kBorder;
    bool controlBox = s.word(window::kControlBox) != 0;
    if (!s.text(window::kCaption).empty() || controlBox) style |= pw::style::kCaption;
    if (controlBox) style |= pw::style::kSystemMenu;
    if (border == 1 || border == 3 || border == 5) style |= pw::style::kSizable;
    if (border == 3 || border == 4) style |= pw::style::kToolWindow;
    if (border == 5 || border == 6) style |= pw::style::kClientEdge;
    if (s.word(window::kMaxButton)) style |= pw::style::kMaximiseBox;
    if (s.word(window::kMinButton)) style |= pw::style::kMinimiseBox;
  }
  // This bit is applied even when border is 0.
  if (s.word(window::kShowInTaskbar) == 0) style |= pw::style::kNoTaskbarEntry;
  return style;
}

// Returns null for any window not created by createWindowOp.
FormWindowData* dataOf(WindowHandle w) {
  auto& map = impl().formWindows;
  auto it = map.find(w);
  return it == map.end() ? nullptr : &it->second;
}

// ---- Operations of the window type ---------------------------------------------------

ControlWindow createWindowOp(const CreateControlParams& p) {
  // A block with too high a version, or one that ends early, makes creation return 0.
  auto settings = readUnitData(windowSchema(), p.unitData);
  if (!settings) return 0;
  Engine::Impl& d = impl();
  bool modalLoad = p.modalLoad != 0;
  WindowHandle owner = p.owner;
  // A hidden owner is used only when the caller gave none, the load is modal or there is no
  // taskbar entry, and a host exists.
  if (!owner && (modalLoad || settings->word(window::kShowInTaskbar) == 0) && d.host)
    owner = d.host->hiddenOwnerWindow();

  std::uint32_t style = pw::style::kClipChildren | frameStyle(*settings);
  int left = p.left, top = p.top;
  std::uint32_t position = settings->word(window::kPosition);
  // Centering uses the requested size. A 1920 × 1080 screen with a 400 × 300 form gives left 760
  // and top 390. Position 3 maximises only sizable frames; others stay at the stored position.
  if (position == 1) {
    pw::Size screen = primaryScreenSize();
    left = (screen.width - p.width) / 2;
    top = (screen.height - p.height) / 2;
  } else if (position == 2) {
    style |= pw::style::kMinimised;
  } else if (position == 3 && (style & pw::style::kSizable)) {
    style |= pw::style::kMaximised;
  }
  if (owner) style |= pw::style::kPopup;
  if (settings->word(window::kAlwaysOnTop)) style |= pw::style::kTopmost;

  std::string className(settings->text(window::kWindowClass));
  // An empty WindowClass falls back to the default class. Each class name is registered once.
  if (className.empty()) className = std::string(kDefaultWindowClass);
  if (!pw::isClassRegistered(className))
    pw::registerClass({className, pw::defaultProcedure, pw::classstyle::kDoubleClicks | pw::classstyle::kRedrawOnResize});

  pw::CreateParams cp;
  cp.className = className;
  cp.text = std::string(settings->text(window::kCaption));
  cp.style = style;
  cp.rect = pw::Rect::fromSize(left, top, p.width, p.height);
  cp.owner = owner;
  WindowHandle w = pw::createWindow(cp);
  if (!w) return 0;
  // The data entry is created only after the window exists, keyed by its handle.
  FormWindowData& data = d.formWindows[w];
  data.formId = p.formId;
  data.itemId = p.itemId;
  data.settings = std::move(*settings);
  data.owner = owner;
  // The replaced procedure is kept so formProcedure can forward to it. The lambda holds d by
  // reference.
  d.previousProcedures[w] = pw::replaceProcedure(w, [&d](WindowHandle h, std::uint32_t id, pw::MessageParam a,
                                                          pw::MessageParam b) { return d.formProcedure(h, id, a, b); });
  // The menu bar takes its height from the client area.
  if (const auto* bar = reinterpret_cast<const std::vector<pw::MenuEntry>*>(p.menu)) pw::setWindowMenu(w, *bar);
  // The frame again, and exactly the stored size.
  d.applyFrameStyle(w);
  // The client area was reduced by the menu and the frame, so the window is measured again and
  // moved back to the stored size, keeping its position.
  pw::Rect r = pw::rectInParent(w);
  if (r.width() != p.width || r.height() != p.height)
    pw::moveWindow(w, pw::Rect::fromSize(r.left, r.top, p.width, p.height));
  applyFormIcon(w, data.settings.bytes(window::kIcon));
  // Shape 1..29 and BackMusic are kept as stored: this program uses neither.
  return w;
}

bool getWindowPropertyOp(ControlWindow w, int own, PropertyValue* out) {
  FormWindowData* data = dataOf(w);
  // The own index must fall inside the settings values: 0..23 for the window.
  if (!data || own < 0 || own >= static_cast<int>(data->settings.values.size())) return false;
  const UnitValue& v = data->settings.values[static_cast<std::size_t>(own)];
  *out = PropertyValue{v.word, 0, v.bytes.empty() ? nullptr : v.bytes.data(), static_cast<std::uint32_t>(v.bytes.size())};
  // Position reads the live state: 2 minimised, 3 maximised, otherwise 0, so 1 is never read back.
  if (own == window::kPosition) out->word = pw::isMinimised(w) ? 2 : pw::isMaximised(w) ? 3 : 0;
  return true;
}

int setWindowPropertyOp(ControlWindow w, int own, const PropertyValue& value, int* out) {
  // The out value is 0 and the result is 0 on every path.
  if (out) *out = 0;
  FormWindowData* data = dataOf(w);
  if (!data || own < 0 || own >= static_cast<int>(data->settings.values.size())) return 0;
  Engine::Impl& d = impl();
  UnitData& s = data->settings;
  std::uint32_t word = value.word;
  switch (own) {
    // Border 9 is stored as 6; Shape 40 as 29.
    case window::kBorder: word = std::min<std::uint32_t>(word, 6); break;
    case window::kPictureMode: word = std::min<std::uint32_t>(word, 3); break;
    case window::kPlayCount: word = std::min<std::uint32_t>(word, 2); break;
    case window::kShape: word = std::min<std::uint32_t>(word, 29); break;
    default: break;
  }
  bool bytesField = false;
  for (const UnitField& f : windowSchema().fields)
    if (f.own == own) bytesField = f.kind != FieldKind::Dword;
  // The bytes are copied, so the caller's buffer need not outlive the call.
  if (bytesField) s.setBytes(own, value.bytes());
  else s.setWord(own, word);
  switch (own) {
    case window::kCaption:
      pw::setWindowText(w, s.text(window::kCaption));
      // frameStyle adds the caption bit when the caption is non-empty, so a caption change can
      // change the frame.
      d.applyFrameStyle(w);
      break;
    case window::kBorder:
    case window::kControlBox:
    case window::kMaxButton:
    case window::kMinButton:
    case window::kShowInTaskbar: d.applyFrameStyle(w); break;
    case window::kBackPicture:
      // Dropping the decoded picture makes paintForm decode the new bytes.
      data->picture.reset();
      pw::invalidate(w);
      break;
    case window::kBackColour:
    case window::kPictureMode: pw::invalidate(w); break;
    case window::kIcon: applyFormIcon(w, s.bytes(window::kIcon)); break;
    // Position is not clamped; an unknown value is stored and applyPosition does nothing.
    case window::kPosition: d.applyPosition(w, word); break;
    case window::kAlwaysOnTop:
      pw::setTopmost(w, word != 0);
      // Clearing topmost here raises the other topmost forms without taskbar entries again.
      if (word == 0) {
        // Other topmost forms without a taskbar entry stay above.
        for (auto& [other, od] : d.formWindows)
          if (other != w && pw::isWindow(other) && od.settings.word(window::kAlwaysOnTop) &&
              od.settings.word(window::kShowInTaskbar) == 0)
            pw::setTopmost(other, true);
      }
      break;
    default: break;  // stored: read back as written, used where the engine looks at it
  }
  return 0;
}

// The block is written at the stored version, which is the version read at creation. Properties of
// later versions are kept in memory but left out of the block.
Bytes getAllWindowPropertiesOp(ControlWindow w) {
  FormWindowData* data = dataOf(w);
  return data ? writeUnitData(data->settings) : Bytes{};
}

// Operation numbers other than these four give null.
ControlOperation windowInterface(std::int32_t number) {
  switch (number) {
    case op::kCreate: return asOperation<CreateControlOp>(createWindowOp);
    case op::kSetProperty: return asOperation<SetControlPropertyOp>(setWindowPropertyOp);
    case op::kGetAllProperties: return asOperation<GetAllPropertiesOp>(getAllWindowPropertiesOp);
    case op::kGetProperty: return asOperation<GetControlPropertyOp>(getWindowPropertyOp);
    default: return nullptr;
  }
}

Engine::Impl* g_impl = nullptr;
Engine::Impl& impl() { return *g_impl; }

}  // namespace

void Engine::Impl::registerWindowType() { setControlInterface(kWindowType, windowInterface); }

WindowHandle Engine::Impl::createFormWindow(LoadedForm& form, const Item& windowItem, WindowHandle owner,
                                            bool modalLoad, const std::vector<pw::MenuEntry>& menuBar) {
  // g_impl is set on every call, before any operation can run.
  g_impl = this;
  auto rec = record(windowItem);
  if (!rec) return 0;
  auto create = controlOperation<CreateControlOp>(findComponentType(kWindowType), op::kCreate);
  if (!create) return 0;
  CreateControlParams p = createParams(*rec, form.id, windowItem.id);
  p.owner = owner;
  p.modalLoad = modalLoad ? 1 : 0;
  // This is the address of the caller's vector, valid only during create().
  p.menu = reinterpret_cast<std::intptr_t>(&menuBar);
  return create(p);
}

// Non-frame bits such as popup or topmost are kept; only the frame bits are recomputed from the
// settings.
void Engine::Impl::applyFrameStyle(WindowHandle w) {
  FormWindowData* data = dataOf(w);
  if (!data) return;
  std::uint32_t style = pw::windowStyle(w);
  pw::setStyle(w, (style & ~pw::style::kFrameBits) | frameStyle(data->settings));
}

void Engine::Impl::maximiseToWorkArea(WindowHandle w) {
  // Restoring first means the move sets the normal size. Without a display the area is empty and
  // the window is left as it is.
  if (pw::isMinimised(w) || pw::isMaximised(w)) pw::showWindow(w, pw::ShowCommand::Restore);
  pw::Rect area = workAreaNear(pw::screenRect(w));
  if (area.isEmpty()) return;
  pw::moveWindow(w, area);
}

void Engine::Impl::applyPosition(WindowHandle w, std::uint32_t position) {
  // Unlike creation, 3 fills the work area for any frame, and 1 centres using the current size.
  switch (position) {
    case 0:
      if (pw::isMinimised(w) || pw::isMaximised(w)) pw::showWindow(w, pw::ShowCommand::Restore);
      break;
    case 1: {
      pw::Rect r = pw::rectInParent(w);
      pw::Size screen = primaryScreenSize();
      pw::moveWindow(w, pw::Rect::fromSize((screen.width - r.width()) / 2, (screen.height - r.height()) / 2, r.width(),
                                           r.height()));
      break;
    }
    case 2: pw::showWindow(w, pw::ShowCommand::Minimise); break;
    case 3: maximiseToWorkArea(w); break;
    default: break;
  }
}

void Engine::Impl::paintForm(WindowHandle w, void* cairoContext) {
  FormWindowData* data = dataOf(w);
  auto* cr = static_cast<cairo_t*>(cairoContext);
  if (!data || !cr) return;
  pw::Rect client = pw::clientRect(w);
  if (!data->picture) {
    data->picture = std::make_shared<FormWindowData::DecodedPicture>();
    data->picture->picture = BackgroundPicture::decode(data->settings.bytes(window::kBackPicture));
  }
  paintBackground(cr, client.width(), client.height(), data->settings.word(window::kBackColour),
                  data->picture->picture, static_cast<int>(data->settings.word(window::kPictureMode)));
}

// ---- The form window's procedure -----------------------------------------------------

pw::MessageResult Engine::Impl::formProcedure(WindowHandle w, std::uint32_t id, pw::MessageParam a, pw::MessageParam b) {
  // Messages for windows without a loaded form go straight to the previous procedure.
  LoadedForm* form = table.findByWindow(w);
  pw::WindowProcedure previous;
  // Without a recorded procedure, previous stays empty.
  if (auto it = previousProcedures.find(w); it != previousProcedures.end()) previous = it->second;
  auto forward = [&]() { return pw::callProcedure(previous, w, id, a, b); };
  if (!form) return forward();
  std::uint32_t formId = form->id;
  switch (id) {
    case pw::msg::kClose:
      // Close is not forwarded; closing goes through requestClose.
      Engine::instance().requestClose(formId);
      return 0;
    case pw::msg::kMove:
      raise(formId, 0, windowevent::kMoved, {}, nullptr);
      return forward();
    case pw::msg::kSize:
      raise(formId, 0, windowevent::kResized, {}, nullptr);
      return forward();
    case pw::msg::kShow:
      raise(formId, 0, a ? windowevent::kShown : windowevent::kHidden, {}, nullptr);
      return forward();
    case pw::msg::kActivate:
      // An activation handled here returns 0 without forwarding.
      if (a) return activateForm(*form, w) ? 0 : forward();
      deactivateForm(*form, w);
      return forward();
    case pw::msg::kSetFocus:
      focusForm(*form, w);
      return 0;
    case pw::msg::kKillFocus:
      raise(formId, 0, commonevent::kLostFocus, {}, nullptr);
      return forward();
    case pw::msg::kCommand: {
      // Commands in the menu range are consumed even without a matching item. Others go back to
      // the child that sent them.
      if (raiseMenuCommand(*form, static_cast<std::uint32_t>(a))) return 0;
      auto sender = static_cast<WindowHandle>(b);
      // Skipping sender == w keeps this procedure from receiving its own command again.
      if (sender && sender != w && pw::isWindow(sender)) return pw::sendMessage(sender, id, a, b);
      return forward();
    }
    case pw::msg::kPaint:
      paintForm(w, reinterpret_cast<void*>(a));
      return 0;
    case kDestroyFormMessage:
      // The message destroys the form only when it is marked for destroy.
      if (form->markedForDestroy) Engine::instance().destroyForm(formId);
      return 0;
    case pw::msg::kQueryEndSession: {
      // The session's end asks only CanClose; false refuses it.
      HandlerResult r = raise(formId, 0, windowevent::kCanClose, {}, nullptr);
      // Returning 1 lets the session end.
      return refuses(r) ? 0 : 1;
    }
    case pw::kTrayCallbackMessage:
      // A zero argument raises nothing.
      if (int argument = pw::trayNotifyArgument(b)) {
        const std::uint64_t args[] = {static_cast<std::uint64_t>(argument)};
        raise(formId, 0, windowevent::kTrayNotify, args, nullptr);
      }
      return 0;
    case pw::msg::kDestroy:
      raise(formId, 0, windowevent::kWillBeDestroyed, {}, nullptr);
      pw::setTrayIcon(w, {}, {});  // the window's icon leaves the notification area with it
      return forward();
    case pw::msg::kFinalDestroy: {
      // The previous procedure runs first; the form's cleanup follows.
      pw::MessageResult r = forward();
      onFormDestroyed(*form, w);
      return r;
    }
    default: return forward();
  }
}

// An activated form raises FirstActivated once and Activated, and gives the
// focus back to the child that had it; true when the activation is handled.
bool Engine::Impl::activateForm(LoadedForm& form, WindowHandle w) {
  // A form disabled by a modal form hands the activation to the modal form.
  if (!pw::isEnabled(w) && !pw::parentWindow(w)) {
    // A disabled top-level window hands activation to the first live modal form other than this
    // one.
    for (auto& other : table.forms())
      if (other->modal && other->windowLives() && other.get() != &form) {
        pw::activateWindow(other->window);
        return true;
      }
  }
  // inActivation stops FirstActivated and Activated being raised again while a handler runs.
  if (!form.inActivation) {
    form.inActivation = true;
    if (!form.activatedOnce) {
      form.activatedOnce = true;
      raise(form.id, 0, windowevent::kFirstActivated, {}, nullptr);
    }
    if (pw::isWindow(w)) raise(form.id, 0, windowevent::kActivated, {}, nullptr);
    form.inActivation = false;
  }
  // A handler that closed the form or activated another window keeps
  // it so: no focus handling that would take the activation back.
  if (!pw::isWindow(w) || pw::activeWindow() != w) return true;
  // Focus returns to the last child only if it still exists and is inside this form.
  if (form.lastFocus && pw::isWindow(form.lastFocus) && pw::isDescendant(w, form.lastFocus)) {
    pw::setFocus(form.lastFocus);
    return true;
  }
  // False makes formProcedure forward the message.
  return false;
}

// A deactivated form notes its focused child and raises Deactivated.
void Engine::Impl::deactivateForm(LoadedForm& form, WindowHandle w) {
  WindowHandle focus = pw::focusWindow();
  // Only a focused descendant is remembered.
  if (focus && pw::isDescendant(w, focus)) form.lastFocus = focus;
  if (!form.inActivation) {
    form.inActivation = true;
    raise(form.id, 0, windowevent::kDeactivated, {}, nullptr);
    form.inActivation = false;
  }
}

// The focus set on the form window raises GotFocus and passes on to the child
// that had it last, or to the first one.
void Engine::Impl::focusForm(LoadedForm& form, WindowHandle w) {
  raise(form.id, 0, commonevent::kGotFocus, {}, nullptr);
  // If a GotFocus handler moved the focus elsewhere, it is left there.
  if (!pw::isWindow(w) || pw::focusWindow() != w) return;
  if (form.lastFocus && pw::isWindow(form.lastFocus) && pw::isDescendant(w, form.lastFocus))
    pw::setFocus(form.lastFocus);
  else
    focusFirst(form);
}

// A menu command raises its menu item's event; false for other commands.
bool Engine::Impl::raiseMenuCommand(LoadedForm& form, std::uint32_t command) {
  if (command < kFirstMenuCommand || command > kLastMenuCommand) return false;
  std::size_t offset = command - kFirstMenuCommand;
  // Command kFirstMenuCommand + 2 raises the event of menuCommands[2]; a command past the list
  // raises nothing but is still consumed.
  if (offset < form.menuCommands.size()) raise(form.id, form.menuCommands[offset], 0, {}, nullptr);
  return true;
}

}  // namespace qelto::forms
