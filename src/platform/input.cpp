// Toolkit input turned into messages.
//
// Every toolkit event passes through one handler before the toolkit sees it.
// Mouse and key events for windows of ours become messages in the queue and
// go no further; events for a hosted foreign widget are offered to the
// pre-translation hook at once and reach the widget unless swallowed.
// Everything else (dialogs, menus, the tray) goes to the toolkit untouched,
// as do events on a window's menu bar and every event while a menu is open.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cmath>
#include <set>

#include "platform/foreign_widget_host.h"
#include "platform/keycodes.h"
#include "platform/message_queue.h"
#include "platform/native_window.h"
#include "platform/window_internal.h"

namespace qelto::platform::detail {
namespace {

std::set<guint16> g_keysDown;  // hardware codes of keys held, to flag repeats

std::uint32_t keyStateOf(guint state) {
  std::uint32_t k = 0;
  if (state & GDK_CONTROL_MASK) k |= keystate::kControl;
  if (state & GDK_SHIFT_MASK) k |= keystate::kShift;
  if (state & GDK_MOD1_MASK) k |= keystate::kAlt;
  if (state & GDK_BUTTON1_MASK) k |= keystate::kLeftButton;
  if (state & GDK_BUTTON3_MASK) k |= keystate::kRightButton;
  if (state & GDK_BUTTON2_MASK) k |= keystate::kMiddleButton;
  return k;
}

std::uint32_t buttonBit(guint button) {
  switch (button) {
    case 1:
      return keystate::kLeftButton;
    case 2:
      return keystate::kMiddleButton;
    case 3:
      return keystate::kRightButton;
    default:
      return 0;
  }
}

std::uint32_t buttonMessage(guint button, int kind) {  // kind 0 down, 1 up, 2 double click
  switch (button) {
    case 1:
      return msg::kLeftButtonDown + static_cast<std::uint32_t>(kind);
    case 3:
      return msg::kRightButtonDown + static_cast<std::uint32_t>(kind);
    case 2:
      return msg::kMiddleButtonDown + static_cast<std::uint32_t>(kind);
    default:
      return 0;
  }
}

// A disabled window's mouse input goes to its parent; a disabled top-level window takes none.
WindowHandle enabledTarget(WindowHandle h) {
  WindowHandle target = h;
  for (WindowObject* w = find(h); w; w = find(w->parent)) {
    if (!w->enabled) target = w->parent;
  }
  return find(target) ? target : 0;
}

bool topLevelEnabled(WindowHandle h) {
  WindowObject* t = find(topLevelOf(h));
  return t && t->enabled;
}

bool doubleClicks(WindowHandle h) {
  WindowObject* w = find(h);
  return w && w->cls && (w->cls->info.classStyle & classstyle::kDoubleClicks);
}

// Builds the mouse message for window h from a toolkit event; false when the event is no mouse input we report.
bool mouseMessage(GdkEvent* ev, WindowHandle h, Message& m) {
  double rx = 0, ry = 0;
  gdk_event_get_root_coords(ev, &rx, &ry);
  GdkModifierType state{};
  gdk_event_get_state(ev, &state);
  std::uint32_t ks = keyStateOf(state);
  m = Message{};
  m.window = h;
  m.time = messageClock();
  m.screenPoint = {static_cast<int>(std::floor(rx)), static_cast<int>(std::floor(ry))};
  switch (ev->type) {
    case GDK_MOTION_NOTIFY:
      m.id = msg::kMouseMove;
      break;
    case GDK_BUTTON_PRESS: {
      // A second press that makes a double click arrives as a press and then
      // a double-click event: report only the double click.
      if (doubleClicks(h)) {
        if (GdkEvent* next = gdk_event_peek()) {
          bool isDouble = next->type == GDK_2BUTTON_PRESS && next->button.window == ev->button.window;
          gdk_event_free(next);
          if (isDouble) return false;
        }
      }
      m.id = buttonMessage(ev->button.button, 0);
      ks |= buttonBit(ev->button.button);
      break;
    }
    case GDK_2BUTTON_PRESS:
      if (!doubleClicks(h)) {
        return false;  // the press before it was reported as a plain press
      }
      m.id = buttonMessage(ev->button.button, 2);
      ks |= buttonBit(ev->button.button);
      break;
    case GDK_3BUTTON_PRESS:
      return false;  // its plain press was reported
    case GDK_BUTTON_RELEASE:
      m.id = buttonMessage(ev->button.button, 1);
      ks &= ~buttonBit(ev->button.button);
      break;
    case GDK_SCROLL: {
      int distance = 0;
      switch (ev->scroll.direction) {
        case GDK_SCROLL_UP:
          distance = 120;
          break;
        case GDK_SCROLL_DOWN:
          distance = -120;
          break;
        case GDK_SCROLL_SMOOTH:
          distance = static_cast<int>(std::lround(-ev->scroll.delta_y * 120));
          break;
        default:
          return false;
      }
      if (distance == 0) return false;
      m.id = msg::kMouseWheel;
      m.keyState = ks;
      m.first = static_cast<MessageParam>(ks | (static_cast<std::uint32_t>(static_cast<std::uint16_t>(distance)) << 16));
      break;
    }
    default:
      return false;
  }
  if (m.id == 0) return false;
  m.keyState = ks;
  if (m.id != msg::kMouseWheel) m.first = static_cast<MessageParam>(ks);
  // The layer's record and the screen may differ while a move is under way:
  // measure from the toolkit window itself.
  Point c = screenToClient(h, m.screenPoint);
  WindowObject* w = find(h);
  GdkWindow* gw = w && !w->foreign ? windowGdkWindow(h) : nullptr;
  int in = w ? w->inset() : 0;
  double ex = 0, ey = 0;
  if (gw && ev->any.window == gw && gdk_event_get_coords(ev, &ex, &ey)) {
    c = {static_cast<int>(std::floor(ex)) - in, static_cast<int>(std::floor(ey)) - in};
  } else if (gw) {
    int ox, oy;
    gdk_window_get_origin(gw, &ox, &oy);
    c = {m.screenPoint.x - ox - in, m.screenPoint.y - oy - in};
  }
  m.second = packPoint(c.x, c.y);
  return true;
}

bool keyMessage(GdkEvent* ev, WindowHandle h, Message& m) {
  GdkEventKey& k = ev->key;
  guint keyval = k.keyval;
  // The key's unshifted symbol names it, except on the keypad, where NumLock decides.
  if (!(keyval >= GDK_KEY_KP_Space && keyval <= GDK_KEY_KP_9)) {
    guint base = 0;
    if (gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(gdk_display_get_default()),
                                            k.hardware_keycode, static_cast<GdkModifierType>(0), k.group, &base,
                                            nullptr, nullptr, nullptr))
      keyval = base;
  }
  int code = vk::fromKeySymbol(keyval);
  if (code == 0) code = static_cast<int>(k.hardware_keycode) & 0xFF;
  std::uint32_t ks = keyStateOf(k.state);
  bool press = ev->type == GDK_KEY_PRESS;
  bool alt = (ks & keystate::kAlt) != 0;
  bool ctrl = (ks & keystate::kControl) != 0;
  bool system = (alt && !ctrl) || code == vk::kF1 + 9 || (code == vk::kAlt && !ctrl);
  bool wasDown = g_keysDown.count(k.hardware_keycode) != 0;
  if (press)
    g_keysDown.insert(k.hardware_keycode);
  else
    g_keysDown.erase(k.hardware_keycode);

  m = Message{};
  m.window = h;
  m.time = messageClock();
  m.keyState = ks;
  m.id = press ? (system ? msg::kSystemKeyDown : msg::kKeyDown) : (system ? msg::kSystemKeyUp : msg::kKeyUp);
  m.first = code;
  std::uint32_t flags = 1u | (static_cast<std::uint32_t>(k.hardware_keycode & 0xFF) << 16);
  if (alt) flags |= keyflags::kAltHeld;
  if (!press || wasDown) flags |= keyflags::kWasDown;
  if (!press) flags |= keyflags::kReleased;
  m.second = static_cast<MessageParam>(flags);
  if (press) {
    gunichar ch = gdk_keyval_to_unicode(k.keyval);
    if (ctrl && !alt) {
      // Control with a letter types the control character of that letter.
      ch = (code >= vk::kA && code < vk::kA + 26) ? static_cast<gunichar>(code - vk::kA + 1)
           : (code == vk::kBackspace)            ? 0x7F
                                                 : 0;
    }
    if (ch == 0x7F && !ctrl) ch = 0;
    m.character = ch;
  }
  return true;
}

WindowHandle keyTarget(WindowHandle eventWindow) {
  WindowHandle top = topLevelOf(eventWindow);
  WindowHandle focus = focusWindow();
  if (focus && (focus == top || isDescendant(top, focus))) return focus;
  return top;
}

// Answers whether the event was taken (the toolkit must not see it).
bool handleInput(GdkEvent* ev) {
  GtkWidget* widget = gtk_get_event_widget(ev);
  if (!widget) return false;
  WindowHandle h = windowOfWidget(widget);
  if (isToolkitMenuEvent(widget)) {
    // The menu's own, except that a disabled window's menu bar takes no input.
    return h && gtk_widget_get_ancestor(widget, GTK_TYPE_MENU_BAR) && !topLevelEnabled(h);
  }
  WindowObject* w = find(h);
  if (!w || w->destroying) return false;
  bool key = ev->type == GDK_KEY_PRESS || ev->type == GDK_KEY_RELEASE;
  Message m;
  if (key) {
    WindowHandle target = keyTarget(h);
    if (!topLevelEnabled(target)) return true;
    WindowObject* t = find(target);
    if (!t) return true;
    if (!keyMessage(ev, target, m)) return !t->foreign;
    if (t->foreign) return preTranslateMessage(m);
    if (!t->enabled) return true;
    postInput(m);
    return true;
  }
  WindowHandle capture = captureWindow();
  if (!topLevelEnabled(h) && !capture) return true;
  if (w->foreign && (!capture || capture == h)) {
    if (!mouseMessage(ev, h, m)) return false;
    return preTranslateMessage(m);
  }
  WindowHandle target = capture ? capture : enabledTarget(h);
  if (!target) return true;
  if (mouseMessage(ev, target, m)) postInput(m);
  return true;
}

void onEvent(GdkEvent* ev, gpointer) {
  switch (ev->type) {
    case GDK_MOTION_NOTIFY:
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
    case GDK_SCROLL:
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE:
      if (handleInput(ev)) return;
      break;
    default:
      break;
  }
  gtk_main_do_event(ev);
}

}  // namespace

void installInputHandler() { gdk_event_handler_set(onEvent, nullptr, nullptr); }

}  // namespace qelto::platform::detail
