// The window layer's own records, shared by its source files.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/window.h"
#include "platform/window_menu.h"

typedef struct _GtkWidget GtkWidget;

namespace qelto::platform::detail {

// Frame widths a window manager adds around a top-level window's client area.
struct Insets {
  int left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const Insets&, const Insets&) = default;
};

struct ClassRecord {
  WindowClass info;
  int windows = 0;
};

struct WindowObject {
  WindowHandle handle = 0;
  std::shared_ptr<ClassRecord> cls;
  WindowProcedure procedure;
  std::uint32_t style = 0;
  WindowHandle parent = 0;
  WindowHandle owner = 0;
  int childId = 0;
  std::string text;
  std::intptr_t userData = 0;
  std::map<std::string, std::intptr_t, std::less<>> properties;

  Rect rect;              // outer rectangle: screen (top-level) or parent client coordinates (child)
  Insets frame;           // window manager frame of a top-level window
  int menuHeight = 0;     // menu bar of a top-level window, between the frame and the client area
  bool shown = false;     // own visibility flag
  bool enabled = true;
  bool minimised = false;
  bool maximised = false;
  Rect restoreRect;       // rectangle before minimise or maximise
  bool destroying = false;
  bool foreign = false;   // the handle of a hosted foreign widget

  GtkWidget* toplevel = nullptr;  // GtkWindow of a top-level window
  GtkWidget* surface = nullptr;   // the widget drawing the window and holding its children
  std::vector<WindowHandle> children;  // top to bottom

  // Top-level geometry as last requested from the toolkit, to tell our own
  // changes from those made outside.
  bool geometryPending = false;
  bool insist = false;  // at the end of the settling time, ask once more before adopting what differs
  unsigned pendingTimer = 0;
  bool mapped = false;
  bool reapplyAfterUnmaximise = false;  // restore our rectangle once the window manager has unmaximised

  bool isChild() const { return (style & style::kChild) != 0; }
  // Width of the border drawn inside a child's outer rectangle, or the sunken edge.
  int inset() const;
};

WindowObject* find(WindowHandle handle);
WindowObject& require(WindowHandle handle);  // handle known to be live
void buryGraveyard();  // frees the records of destroyed windows (at a safe point)
std::vector<WindowHandle>* siblingList(WindowObject& w);  // the list w is stacked in (children of parent) or null

// Geometry helpers (window_geometry.cpp).
void applyStacking(WindowObject& parent);
Rect computeClientScreenRect(const WindowObject& w);
void sendMoveSize(WindowObject& w, bool moved, bool sized);
void attachTopLevelSignals(WindowObject& w);
void applyFrame(WindowObject& w);
void realizeGeometry(WindowObject& w);
void detachFromGeometry(WindowObject& w);
void menuHeightChanged(WindowObject& w, int height);  // the client area shrinks or grows below the bar

// Menu bars (window_menu.cpp): events the toolkit's menus take for themselves.
bool isToolkitMenuEvent(GtkWidget* widget);
// Alt with a character: opens the bar entry of the window's top-level whose mnemonic it is.
bool openMenuByMnemonic(WindowHandle window, std::uint32_t character);
// A toolkit menu item for an entry (with its popup); choosing it posts kCommand to the window.
GtkWidget* newMenuItem(const MenuEntry& entry, WindowHandle window);

// Focus and capture (focus.cpp).
void forgetFocusAndCapture(WindowObject& w);  // the window is going: move focus/capture away
void noteToolkitFocus(WindowHandle handle);    // the toolkit moved its focus to this window
void attachFocusSignals(WindowObject& w);       // activation and focus reports of a top-level window

// Input (input.cpp).
void installInputHandler();
void postInput(const Message& m);

// Timers (message_queue.cpp).
void killTimersOf(WindowHandle window);
// The outermost message loop ended (true) or a loop began (false): sends
// from other threads are refused while it has ended (message_queue.cpp).
void setLoopLeft(bool left);

// The surface widget (surface_widget.cpp).
GtkWidget* newSurface(WindowHandle handle);
void surfaceAddChild(GtkWidget* parent, GtkWidget* child, const Rect& rect);
void surfaceMoveChild(GtkWidget* parent, GtkWidget* child, const Rect& rect);
void surfaceSetSize(GtkWidget* surface, int width, int height);
void surfaceSetInset(GtkWidget* surface, int inset, bool sunken);
WindowHandle surfaceHandle(GtkWidget* widget);  // 0 for a widget that is no surface
void surfaceSetForeign(GtkWidget* surface, GtkWidget* foreign);

// Foreign widgets (foreign_widget_host.cpp).
void releaseForeign(WindowObject& w);

// Registry of widgets that belong to a window of ours.
void registerWidget(GtkWidget* widget, WindowHandle handle);
void unregisterWidget(GtkWidget* widget);

}  // namespace qelto::platform::detail
