/*
 * Registers system-wide key combinations by grabbing keys on the X root window, and keeps them in
 * a process-wide list. registerHotkey turns a virtual key into a keysym and then a keycode, and
 * grabs four variants so that NumLock and CapsLock do not matter. An X event filter installed on
 * the first registration matches root-window key events against the list and posts kHotkeyMessage
 * to the owning window. Entries whose window is gone are released lazily, on each registration and
 * each key press.
 */
#include "platform/hotkeys.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <vector>

#include "platform/gui.h"
#include "platform/keycodes.h"
#include "platform/message_queue.h"
#include "platform/window.h"

namespace qelto::platform {

namespace {

// keycode and xModifiers are the X form used both to match events and to ungrab; modifiers and
// virtualKey are kept only to report back in the posted message.
struct Hotkey {
  WindowHandle window;
  int id;
  unsigned modifiers;  // hotkeymod flags
  int virtualKey;
  KeyCode keycode;
  unsigned xModifiers;
};

std::vector<Hotkey>& hotkeys() {
  static std::vector<Hotkey> registered;
  return registered;
}

// Only these bits are compared with a registered combination, so the lock states never decide
// whether a key matches.
constexpr unsigned kRelevantX = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;
// NumLock is Mod2 on every common layout; CapsLock is Lock.
constexpr unsigned kLockVariants[] = {0, Mod2Mask, LockMask, Mod2Mask | LockMask};

unsigned xModifiersOf(unsigned modifiers) {
  unsigned x = 0;
  if (modifiers & hotkeymod::kAlt) x |= Mod1Mask;
  if (modifiers & hotkeymod::kControl) x |= ControlMask;
  if (modifiers & hotkeymod::kShift) x |= ShiftMask;
  if (modifiers & hotkeymod::kSuper) x |= Mod4Mask;
  return x;
}

GdkDisplay* x11Display() {
  GdkDisplay* display = gdk_display_get_default();
  return display && GDK_IS_X11_DISPLAY(display) ? display : nullptr;
}

// Errors are trapped and ignored, so ungrabbing a variant that was never grabbed does no harm.
void ungrab(GdkDisplay* display, KeyCode keycode, unsigned xModifiers) {
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  gdk_x11_display_error_trap_push(display);
  for (unsigned lock : kLockVariants) XUngrabKey(x, keycode, xModifiers | lock, DefaultRootWindow(x));
  gdk_x11_display_error_trap_pop_ignored(display);
}

// A hotkey goes with its window: those of destroyed windows are released.
void releaseHotkeysOfDeadWindows() {
  auto& all = hotkeys();
  GdkDisplay* display = x11Display();
  std::erase_if(all, [&](const Hotkey& h) {
    if (isWindow(h.window)) return false;
    if (display) ungrab(display, h.keycode, h.xModifiers);
    return true;
  });
}

// Sees every X event before the toolkit; grabbed keys arrive on the root window.
GdkFilterReturn filterKeys(GdkXEvent* native, GdkEvent*, gpointer) {
  auto* event = static_cast<XEvent*>(native);
  if (event->type != KeyPress && event->type != KeyRelease) return GDK_FILTER_CONTINUE;
  const XKeyEvent& key = event->xkey;
  // Only events delivered to the root window can come from these grabs. Key events for our own
  // windows pass on to the toolkit.
  if (key.window != key.root) return GDK_FILTER_CONTINUE;
  unsigned state = key.state & kRelevantX;
  // Cleaning up only on press is enough, because it prevents a dead window from receiving a
  // message.
  if (event->type == KeyPress) releaseHotkeysOfDeadWindows();
  for (const Hotkey& h : hotkeys()) {
    if (h.keycode != key.keycode || h.xModifiers != state) continue;
    if (event->type == KeyPress) {
      // The last parameter packs the modifier flags in the low 16 bits and the virtual key above
      // them. For example, virtual key 0x41 with modifiers m gives m | 0x410000.
      postMessage(h.window, kHotkeyMessage, h.id,
                  static_cast<MessageParam>(h.modifiers | static_cast<unsigned>(h.virtualKey) << 16));
    }
    // Both the press and the release of a registered combination are removed from the toolkit's
    // event stream, but only the press posts a message.
    return GDK_FILTER_REMOVE;
  }
  return GDK_FILTER_CONTINUE;
}

}  // namespace

bool registerHotkey(WindowHandle window, int id, unsigned modifiers, int virtualKey) {
  GdkDisplay* display = x11Display();
  if (!display || !isWindow(window)) return false;
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  std::uint32_t keysym = vk::toKeySymbol(virtualKey);
  KeyCode keycode = keysym ? XKeysymToKeycode(x, keysym) : 0;
  if (keycode == 0) return false;
  unsigned xModifiers = xModifiersOf(modifiers);
  // Dead entries are released first, so a combination held by a destroyed window can be registered
  // again.
  releaseHotkeysOfDeadWindows();
  auto& all = hotkeys();
  // The X server lets a client grab a combination it holds already; we may not.
  if (std::any_of(all.begin(), all.end(),
                  [&](const Hotkey& h) { return h.keycode == keycode && h.xModifiers == xModifiers; })) {
    return false;
  }

  // The filter is installed once for the process and is never removed.
  static bool filtering = false;
  if (!filtering) {
    gdk_window_add_filter(nullptr, filterKeys, nullptr);
    filtering = true;
  }
  gdk_x11_display_error_trap_push(display);
  for (unsigned lock : kLockVariants) {
    XGrabKey(x, keycode, xModifiers | lock, DefaultRootWindow(x), False, GrabModeAsync, GrabModeAsync);
  }
  // Another client's grab of any variant fails with BadAccess.
  if (gdk_x11_display_error_trap_pop(display) != 0) {
    ungrab(display, keycode, xModifiers);
    return false;
  }
  all.push_back({window, id, modifiers, virtualKey, keycode, xModifiers});
  return true;
}

// Removes only the first entry with this window and id, and ungrabs its combination. The window
// does not have to be valid.
bool unregisterHotkey(WindowHandle window, int id) {
  auto& all = hotkeys();
  auto it = std::find_if(all.begin(), all.end(), [&](const Hotkey& h) { return h.window == window && h.id == id; });
  if (it == all.end()) return false;
  if (GdkDisplay* display = x11Display()) ungrab(display, it->keycode, it->xModifiers);
  all.erase(it);
  return true;
}

}  // namespace qelto::platform
