// Activation, keyboard focus, mouse capture and the enabled state.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "platform/message_queue.h"
#include "platform/native_window.h"
#include "platform/window_internal.h"

namespace qelto::platform {
namespace detail {
namespace {

// g_focus is assigned only in changeFocus. focusWindow still checks that it names a live window
// before reporting it.
WindowHandle g_focus = 0;
WindowHandle g_active = 0;
WindowHandle g_capture = 0;
WindowHandle g_lastDeactivated = 0;  // named to the next activated window as the one that lost activation
// This flag is set while grabToolkitFocus moves the toolkit's focus. onSetFocus then ignores the
// set-focus signal caused by our own grab, instead of re-entering changeFocus.
bool g_movingToolkitFocus = false;

// g_focus is updated before any message is sent. The set-focus message goes out only if no
// kill-focus handler moved focus elsewhere. For example, with focus on A, changeFocus(B) sends A
// kKillFocus(B); if A's handler focuses C, then B never gets kSetFocus.
void changeFocus(WindowHandle to) {
  WindowHandle from = g_focus;
  if (from == to) return;
  g_focus = to;
  if (isWindow(from)) sendMessage(from, msg::kKillFocus, to);
  if (g_focus == to && isWindow(to)) sendMessage(to, msg::kSetFocus, 0, from);
}

void grabToolkitFocus(WindowHandle h) {
  WindowObject* w = find(h);
  if (!w || !w->surface) return;
  g_movingToolkitFocus = true;
  // A surface that cannot take focus clears the toplevel's focus widget instead, so that no other
  // widget keeps the toolkit's keyboard focus.
  if (gtk_widget_get_can_focus(w->surface))
    gtk_widget_grab_focus(w->surface);
  else if (GtkWidget* top = gtk_widget_get_toplevel(w->surface); GTK_IS_WINDOW(top))
    gtk_window_set_focus(GTK_WINDOW(top), nullptr);
  g_movingToolkitFocus = false;
}

void onSetFocus(GtkWindow*, GtkWidget* widget, gpointer) {
  if (g_movingToolkitFocus || !widget) return;
  WindowHandle h = windowOfWidget(widget);
  // This handles focus moves made by the toolkit itself, such as a click on a focusable widget,
  // and maps them back to our handle.
  if (h && h != g_focus) changeFocus(h);
}

void onActiveChanged(GObject* object, GParamSpec*, gpointer) {
  WindowHandle h = windowOfWidget(GTK_WIDGET(object));
  WindowObject* w = find(h);
  if (!w || w->destroying) return;
  bool active = gtk_window_is_active(GTK_WINDOW(object));
  if (active) {
    if (g_active == h) return;
    // The window named as having lost activation is the one still recorded as active. Failing
    // that, it is the one deactivated last, if it still exists.
    WindowHandle previous = g_active ? g_active : isWindow(g_lastDeactivated) ? g_lastDeactivated : 0;
    // The window still recorded as active has not heard of its deactivation
    // (its own change comes later, or is held back while a handler of its
    // activation runs): it is told first, as it loses activation before h gains it.
    if (WindowHandle old = g_active; old && isWindow(old)) {
      // Clearing g_active before sending means a handler sees no active window. It also lets the
      // check below notice an activation made from inside that handler.
      g_active = 0;
      sendMessage(old, msg::kActivate, 0, h);
      if (g_focus == old || isDescendant(old, g_focus)) changeFocus(0);
      if (g_active) return;  // a handler activated a window meanwhile
    }
    g_active = h;
    g_lastDeactivated = 0;
    // The parameter 1 means activated; previous names the window that lost activation, or 0.
    sendMessage(h, msg::kActivate, 1, previous);
  } else if (g_active == h) {
    g_active = 0;
    // The window is remembered so that the next activation can name it as the window that lost
    // activation.
    g_lastDeactivated = h;
    sendMessage(h, msg::kActivate, 0, 0);
    // Focus inside a deactivated toplevel is dropped, so focus never stays in an inactive window.
    if (g_focus == h || isDescendant(h, g_focus)) changeFocus(0);
  }
}

}  // namespace

void attachFocusSignals(WindowObject& w) {
  g_signal_connect(w.toplevel, "set-focus", G_CALLBACK(onSetFocus), nullptr);
  g_signal_connect(w.toplevel, "notify::is-active", G_CALLBACK(onActiveChanged), nullptr);
}

void noteToolkitFocus(WindowHandle handle) {
  if (handle != g_focus) changeFocus(handle);
}

// Each global reference to w is cleared. Capture ends with a capture-changed message and focus
// through changeFocus, which sends kill-focus, but the active record is cleared without any
// message.
void forgetFocusAndCapture(WindowObject& w) {
  WindowHandle h = w.handle;
  if (g_capture == h) {
    g_capture = 0;
    sendMessage(h, msg::kCaptureChanged, 0, 0);
  }
  if (g_focus == h) changeFocus(0);
  if (g_active == h) g_active = 0;
}

}  // namespace detail

using namespace detail;

bool activateWindow(WindowHandle window) {
  WindowObject* w = find(topLevelOf(window));
  if (!w || !w->toplevel || w->destroying) return false;
  GdkWindow* gw = gtk_widget_get_window(w->toplevel);
  // A timestamp taken from the X server is used when the window is realised on X11; otherwise the
  // toolkit's current-time constant is passed.
  guint32 time = gw && GDK_IS_X11_WINDOW(gw) ? gdk_x11_get_server_time(gw) : GDK_CURRENT_TIME;
  // Presenting only asks the toolkit for activation. The activate messages follow later, from
  // onActiveChanged, when the is-active property changes.
  gtk_window_present_with_time(GTK_WINDOW(w->toplevel), time);
  return true;
}

WindowHandle activeWindow() { return isWindow(g_active) ? g_active : 0; }

WindowHandle setFocus(WindowHandle window) {
  WindowHandle previous = g_focus;
  if (window == 0) {
    changeFocus(0);
    return previous;
  }
  WindowObject* w = find(window);
  if (!w || w->destroying) return previous;
  WindowHandle top = topLevelOf(window);
  // Activation is asynchronous, so focus is changed right away rather than after the toplevel
  // becomes active.
  if (top != g_active) activateWindow(top);
  changeFocus(window);
  // The toolkit's focus is moved only if the messages sent by changeFocus left focus on this
  // window.
  if (g_focus == window) grabToolkitFocus(window);
  return previous;
}

WindowHandle focusWindow() { return isWindow(g_focus) ? g_focus : 0; }

WindowHandle setCapture(WindowHandle window) {
  WindowHandle previous = g_capture;
  // An invalid window leaves capture unchanged and still answers the current holder.
  if (!isWindow(window)) return previous;
  g_capture = window;
  // The window losing capture learns which window took it. Capturing the same window again sends
  // nothing.
  if (previous && previous != window && isWindow(previous)) sendMessage(previous, msg::kCaptureChanged, 0, window);
  return previous;
}

void releaseCapture() {
  WindowHandle previous = g_capture;
  g_capture = 0;
  if (previous && isWindow(previous)) sendMessage(previous, msg::kCaptureChanged, 0, 0);
}

WindowHandle captureWindow() { return isWindow(g_capture) ? g_capture : 0; }

bool enableWindow(WindowHandle window, bool enable) {
  WindowObject* w = find(window);
  if (!w) return false;
  bool wasDisabled = !w->enabled;
  // The answer is whether the window was disabled before the call. An unchanged state sends no
  // message. For example, enabling an enabled window answers false.
  if (w->enabled == enable) return wasDisabled;
  w->enabled = enable;
  for (WindowHandle c : w->children)
    if (WindowObject* f = find(c); f && f->foreign && f->surface) gtk_widget_set_sensitive(f->surface, enable);
  // A disabled window gives up capture, and its capture-changed message is sent before kEnable.
  if (!enable && (g_capture == window)) releaseCapture();
  sendMessage(window, msg::kEnable, enable ? 1 : 0);
  return wasDisabled;
}

bool isEnabled(WindowHandle window) {
  WindowObject* w = find(window);
  return w && w->enabled;
}

}  // namespace qelto::platform
