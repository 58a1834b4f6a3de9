// Pre-translation: the form's keyboard handling (Tab, Enter and default push
// buttons, Esc, F1), dragging a form by a press anywhere on it, and the
// common events of the item a message is for.
#include <algorithm>

#include "forms/engine.h"
#include "forms/engine_internal.h"
#include "platform/keycodes.h"
#include "platform/message_queue.h"

namespace qelto::forms {

using platform::WindowHandle;
namespace pw = qelto::platform;

namespace {

bool canTakeFocus(const ComponentTypeInfo* type) {
  return type && !(type->stateFlags & (typeflag::kNeverShown | typeflag::kNoFocus));
}

std::uint64_t word(std::int32_t v) { return static_cast<std::uint32_t>(v); }

}  // namespace

// Visible, enabled Tab-stop controls by tab order (item order among equals).
std::vector<WindowHandle> Engine::Impl::tabStops(const LoadedForm& form) const {
  struct Stop {
    std::uint32_t order;
    std::size_t index;
    WindowHandle w;
  };
  std::vector<Stop> stops;
  for (std::size_t i = 1; i < form.liveItems.size(); ++i) {
    const Item& item = form.liveItems.items[i];
    if (isMenuItemId(item.id)) continue;
    auto rec = record(item);
    if (!rec || !(rec->state & itemstate::kTabStop) || !canTakeFocus(findComponentType(rec->type))) continue;
    WindowHandle w = objectOf(item);
    if (!w || !pw::isVisible(w) || !pw::isEnabled(w)) continue;
    stops.push_back({rec->tabOrder, i, w});
  }
  std::stable_sort(stops.begin(), stops.end(), [](const Stop& a, const Stop& b) { return a.order < b.order; });
  std::vector<WindowHandle> out;
  for (const Stop& s : stops) out.push_back(s.w);
  return out;
}

void Engine::Impl::focusFirst(LoadedForm& form) {
  auto stops = tabStops(form);
  if (!stops.empty()) pw::setFocus(stops.front());
}

void Engine::Impl::moveFocus(LoadedForm& form, bool backwards) {
  auto stops = tabStops(form);
  if (stops.empty()) return;
  WindowHandle current = itemWindowAbove(pw::focusWindow());
  auto it = std::find(stops.begin(), stops.end(), current);
  std::size_t next;
  if (it == stops.end()) next = backwards ? stops.size() - 1 : 0;
  else {
    auto i = static_cast<std::size_t>(it - stops.begin());
    next = backwards ? (i + stops.size() - 1) % stops.size() : (i + 1) % stops.size();
  }
  pw::setFocus(stops[next]);
}

// Enter: the focused default push button, or the form's first enabled one.
bool Engine::Impl::clickDefaultButton(LoadedForm& form, WindowHandle focused) {
  auto isDefault = [](const Item& item) {
    const ComponentTypeInfo* type = typeInfoOf(item);
    if (!type || !(type->stateFlags & typeflag::kDefaultButton)) return false;
    auto ask = controlOperation<IsDefaultButtonOp>(type, op::kIsDefaultButton);
    WindowHandle w = objectOf(item);
    return ask && w && ask(w);
  };
  auto click = [&](const Item& item) {
    raise(form.id, item.id, 0, {}, nullptr);
    return true;
  };
  if (focused) {
    auto ref = itemWindows.find(focused);
    if (ref != itemWindows.end())
      if (const Item* item = form.liveItems.find(ref->second.itemId); item && isDefault(*item)) return click(*item);
  }
  detail::FormWindowData* data = nullptr;
  if (auto it = formWindows.find(form.window); it != formWindows.end()) data = &it->second;
  if (data && data->settings.word(window::kEnterMovesFocus)) {
    moveFocus(form, false);
    return true;
  }
  for (std::size_t i = 1; i < form.liveItems.size(); ++i) {
    const Item& item = form.liveItems.items[i];
    if (isMenuItemId(item.id)) continue;
    WindowHandle w = objectOf(item);
    if (w && pw::isEnabled(w) && isDefault(item)) return click(item);
  }
  return false;
}

bool Engine::preTranslate(pw::Message& m) {
  Impl& d = *impl_;
  if (d.drag && pw::isMouseMessage(m.id)) return d.continueDrag(m);
  if (!pw::isInputMessage(m.id)) return false;
  WindowHandle itemWindow = d.itemWindowAbove(m.window);
  if (!itemWindow) return false;
  detail::ItemRef ref = d.itemWindows[itemWindow];
  LoadedForm* form = d.table.find(ref.formId);
  if (!form || !form->windowLives()) return false;
  bool onFormWindow = itemWindow == form->window;
  detail::FormWindowData* data = nullptr;
  if (auto it = d.formWindows.find(form->window); it != d.formWindows.end()) data = &it->second;

  if (pw::isKeyMessage(m.id)) {
    if (!pw::isEnabled(m.window)) return false;  // a disabled window's keys are dispatched as they are
    if (d.takeFormKey(*form, data, m)) return true;
  }
  if (m.id == pw::msg::kLeftButtonDown && data && data->settings.word(window::kDragAnywhere)) {
    const Item* item = onFormWindow ? nullptr : form->liveItems.find(ref.itemId);
    const ComponentTypeInfo* type = item ? Impl::typeInfoOf(*item) : nullptr;
    bool passes = onFormWindow || (type && (type->stateFlags & typeflag::kPassesDrags) && m.window == itemWindow);
    if (passes && d.startDrag(*form, m)) {
      if (!onFormWindow) return true;  // a press on a control is consumed
      return false;                    // the form window gets it, without a common event
    }
  }
  // Common events only for the item's own window.
  if (m.window != itemWindow) return false;
  return d.raiseCommonEvent(form->id, onFormWindow ? 0 : ref.itemId, m);
}

// A drag in progress takes the mouse until the button is released.
bool Engine::Impl::continueDrag(const pw::Message& m) {
  WindowHandle form = drag->form;
  if (!pw::isWindow(form)) {
    drag.reset();
    return false;
  }
  if (m.id == pw::msg::kMouseMove) {
    pw::Rect r = pw::screenRect(form);
    int x = drag->startOrigin.x + m.screenPoint.x - drag->startPointer.x;
    int y = drag->startOrigin.y + m.screenPoint.y - drag->startPointer.y;
    if (x != r.left || y != r.top) pw::moveWindow(form, pw::Rect::fromSize(x, y, r.width(), r.height()));
  } else if (m.id == pw::msg::kLeftButtonUp) {
    drag.reset();
    if (pw::captureWindow() == form) pw::releaseCapture();
  }
  return true;
}

// Starts dragging a form window that is not maximised; false when it is.
bool Engine::Impl::startDrag(LoadedForm& form, const pw::Message& m) {
  if (pw::isMaximised(form.window)) return false;
  pw::Rect r = pw::screenRect(form.window);
  drag = detail::Drag{form.window, m.screenPoint, {r.left, r.top}};
  pw::setCapture(form.window);
  return true;
}

// The form's accelerators, then its keys: Tab, Enter for the default push
// button, Esc and F1 as the form's settings say.
bool Engine::Impl::takeFormKey(LoadedForm& form, const detail::FormWindowData* data, const pw::Message& m) {
  if (translateAccelerator(form, m)) return true;
  if (m.id != pw::msg::kKeyDown) return false;
  int key = static_cast<int>(m.first);
  if (key == pw::vk::kTab && !(m.keyState & (pw::keystate::kControl | pw::keystate::kAlt))) {
    moveFocus(form, (m.keyState & pw::keystate::kShift) != 0);
    return true;
  }
  // Enter and Esc are the form's unless the focused control takes them itself.
  WindowHandle focused = 0;
  bool controlTakes = false;
  if (key == pw::vk::kEnter || key == pw::vk::kEscape) {
    focused = itemWindowAbove(pw::focusWindow());
    controlTakes = focused && focused != form.window && pw::sendMessage(focused, kTakesKeyMessage, key) == 1;
  }
  if (key == pw::vk::kEnter && !controlTakes && clickDefaultButton(form, focused)) return true;
  if (key == pw::vk::kEscape && !controlTakes && data && data->settings.word(window::kEscCloses)) {
    Engine::instance().requestClose(form.id);
    return true;
  }
  // No help viewer on this platform: F1 is taken and nothing opens.
  return key == pw::vk::kF1 && data && data->settings.word(window::kF1OpensHelp);
}

// The common event of an input message for an item's own window; true when
// its handler refuses the message. A Char handler may replace the character.
bool Engine::Impl::raiseCommonEvent(std::uint32_t formId, std::uint32_t itemId, pw::Message& m) {
  auto mouse = [&](int event) {
    pw::Point p = pw::unpackPoint(m.second);
    const std::uint64_t args[] = {word(p.x), word(p.y), pw::mouseKeyState(m.first) & 7u};
    return refuses(raise(formId, itemId, event, args, nullptr));
  };
  switch (m.id) {
    case pw::msg::kLeftButtonDown: return mouse(commonevent::kLeftDown);
    case pw::msg::kLeftButtonUp: return mouse(commonevent::kLeftUp);
    case pw::msg::kLeftButtonDoubleClick: return mouse(commonevent::kLeftDoubleClick);
    case pw::msg::kRightButtonDown: return mouse(commonevent::kRightDown);
    case pw::msg::kRightButtonUp: return mouse(commonevent::kRightUp);
    case pw::msg::kMouseMove: return mouse(commonevent::kMouseMove);
    case pw::msg::kMouseWheel: {
      const std::uint64_t args[] = {word(pw::wheelDistance(m.first) / 120), pw::mouseKeyState(m.first) & 7u};
      return refuses(raise(formId, itemId, commonevent::kWheel, args, nullptr));
    }
    case pw::msg::kKeyDown:
    case pw::msg::kSystemKeyDown:
    case pw::msg::kKeyUp:
    case pw::msg::kSystemKeyUp: {
      bool down = m.id == pw::msg::kKeyDown || m.id == pw::msg::kSystemKeyDown;
      const std::uint64_t args[] = {static_cast<std::uint64_t>(m.first), m.keyState & 7u};
      return refuses(raise(formId, itemId, down ? commonevent::kKeyDown : commonevent::kKeyUp, args, nullptr));
    }
    case pw::msg::kChar:
    case pw::msg::kSystemChar: {
      const std::uint64_t args[] = {static_cast<std::uint64_t>(m.first)};
      HandlerResult r = raise(formId, itemId, commonevent::kCharacter, args, nullptr);
      if (!r.hasValue) return false;
      auto c = static_cast<std::uint32_t>(r.value);
      if (c == 0) return true;
      m.first = c;
      return false;
    }
    default: return false;
  }
}

}  // namespace qelto::forms
