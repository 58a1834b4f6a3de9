// Windows: classes, procedures, creation and destruction, geometry, state,
// stacking, focus, capture and texts.
//
// Every function here runs on the GUI thread (the thread that called
// initializeGui), except isWindow, which any thread may call. A function
// given a handle that names no window does nothing and answers 0 / false /
// an empty value.
//
// Top-level windows are toolkit windows; a child window lies inside its
// parent's client area, clipped to it, stacked among its siblings. The
// layer's own record is the truth: geometry and state read back at once
// what was set, and their notifications are sent before the setter returns.
// Changes that come from outside (the user dragging a frame, the window
// manager) are noticed when the toolkit reports them and notified then.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"
#include "platform/message.h"

namespace qelto::platform {

// A window procedure: handles one message for one window. Procedures are
// replaceable; replaceProcedure hands back the one it replaced, which the
// new procedure usually calls for what it does not handle.
using WindowProcedure = std::function<MessageResult(WindowHandle, std::uint32_t, MessageParam, MessageParam)>;

// What the layer does with a message nobody handled: kClose destroys the
// window, kActivate (activated) gives the window the focus unless it is
// inside it already, kSystemChar opens the top-level's menu bar entry of that
// mnemonic (window_menu.h), kQueryEndSession agrees (1), every other message answers 0.
MessageResult defaultProcedure(WindowHandle window, std::uint32_t id, MessageParam first, MessageParam second);

// Calls a procedure (none: the default procedure).
MessageResult callProcedure(const WindowProcedure& procedure, WindowHandle window, std::uint32_t id,
                            MessageParam first, MessageParam second);

// Window style bits.
namespace style {
inline constexpr std::uint32_t kChild = 1u << 0;         // lies in the parent's client area
inline constexpr std::uint32_t kVisible = 1u << 1;       // shown at creation
inline constexpr std::uint32_t kDisabled = 1u << 2;      // created disabled
inline constexpr std::uint32_t kTabStop = 1u << 3;       // for the form engine's Tab handling
inline constexpr std::uint32_t kCaption = 1u << 4;       // top-level: title bar
inline constexpr std::uint32_t kBorder = 1u << 5;        // top-level: frame; child: one-pixel line
inline constexpr std::uint32_t kSizable = 1u << 6;       // top-level: the user can resize it
inline constexpr std::uint32_t kSystemMenu = 1u << 7;    // top-level: window menu and close box
inline constexpr std::uint32_t kMinimiseBox = 1u << 8;
inline constexpr std::uint32_t kMaximiseBox = 1u << 9;
inline constexpr std::uint32_t kPopup = 1u << 10;        // top-level owned by another window
inline constexpr std::uint32_t kToolWindow = 1u << 11;   // small caption, no taskbar entry
inline constexpr std::uint32_t kTopmost = 1u << 12;      // above all non-topmost windows
inline constexpr std::uint32_t kNoTaskbarEntry = 1u << 13;
inline constexpr std::uint32_t kClientEdge = 1u << 14;   // two-pixel sunken edge around the client area
inline constexpr std::uint32_t kClipChildren = 1u << 15; // accepted; children always clip their parent
inline constexpr std::uint32_t kClipSiblings = 1u << 16; // accepted; siblings always clip by stacking
inline constexpr std::uint32_t kMinimised = 1u << 17;    // created minimised
inline constexpr std::uint32_t kMaximised = 1u << 18;    // created maximised
// Bits of the frame: what setStyle re-applies to a top-level window.
inline constexpr std::uint32_t kFrameBits = kCaption | kBorder | kSizable | kSystemMenu | kMinimiseBox |
                                            kMaximiseBox | kToolWindow | kNoTaskbarEntry | kClientEdge;
}  // namespace style

// Class style bits.
namespace classstyle {
inline constexpr std::uint32_t kDoubleClicks = 1u << 0;  // a second click in time is a double click
inline constexpr std::uint32_t kRedrawOnResize = 1u << 1;
}  // namespace classstyle

struct WindowClass {
  std::string name;            // code page 936, compared exactly
  WindowProcedure procedure;   // none: the default procedure
  std::uint32_t classStyle = 0;
};

// Registers a class; false when a class of that name exists already or the name is empty.
bool registerClass(const WindowClass& windowClass);
bool isClassRegistered(std::string_view name);
// Removes a class; false while windows of it exist or when it is unknown.
bool unregisterClass(std::string_view name);

struct CreateParams {
  std::string className;
  std::string text;               // code page 936
  std::uint32_t style = 0;        // style bits
  Rect rect;                      // outer rectangle: screen coordinates for a top-level window,
                                  // parent client coordinates for a child
  WindowHandle parent = 0;        // required with style::kChild
  WindowHandle owner = 0;         // top-level only: owned windows stay above their owner, go with it
  int childId = 0;
  std::intptr_t userData = 0;     // available to kCreate through windowData afterwards
};

// Creates a window, sends it kCreate, then shows it when kVisible is set.
// 0 when the class is unknown, the parent of a child is not a window, or the
// procedure refuses kCreate.
WindowHandle createWindow(const CreateParams& params);

// Destroys a window: its owned windows first, then kDestroy to it, its
// children destroyed the same way (each getting kDestroy and, once its own
// children are gone, kFinalDestroy), and kFinalDestroy to it last. Capture,
// focus and timers of the destroyed windows are released first. Destroying a
// window already being destroyed does nothing; false when the handle names no window.
bool destroyWindow(WindowHandle window);

// True for a live window; callable from any thread.
bool isWindow(WindowHandle window);

// Procedures and class.
WindowProcedure replaceProcedure(WindowHandle window, WindowProcedure procedure);
WindowProcedure windowProcedure(WindowHandle window);
std::string className(WindowHandle window);

// Per-window data: one general slot and named slots.
void setWindowData(WindowHandle window, std::intptr_t data);
std::intptr_t windowData(WindowHandle window);
void setWindowProperty(WindowHandle window, std::string_view name, std::intptr_t value);
std::intptr_t windowProperty(WindowHandle window, std::string_view name);  // 0 when not set
void removeWindowProperty(WindowHandle window, std::string_view name);
int childId(WindowHandle window);

// Style. setStyle replaces the style bits; for a top-level window the frame
// (caption, border, sizing, tool window, taskbar entry) is re-applied and the
// outer rectangle kept, so the client area changes.
std::uint32_t windowStyle(WindowHandle window);
void setStyle(WindowHandle window, std::uint32_t style);
void setTopmost(WindowHandle window, bool topmost);

// Family.
WindowHandle parentWindow(WindowHandle window);  // 0 for a top-level window
WindowHandle ownerWindow(WindowHandle window);   // 0 for a child or an unowned window
WindowHandle topLevelOf(WindowHandle window);    // the top-level window holding it (itself for a top-level)
bool isDescendant(WindowHandle ancestor, WindowHandle window);  // strictly inside ancestor
// Moves a child into another parent's client area (at the same parent-relative position) and on top of its new siblings.
bool setParent(WindowHandle window, WindowHandle newParent);
std::vector<WindowHandle> childWindows(WindowHandle parent);  // direct children, top to bottom
std::vector<WindowHandle> topLevelWindows();                  // every top-level window, in creation order
// The top-level window whose text is exactly title (code page 936), visible or not; 0 when none.
WindowHandle findTopLevelByTitle(std::string_view title);

// Text (code page 936). A top-level window shows it as its title.
void setWindowText(WindowHandle window, std::string_view text);
std::string windowText(WindowHandle window);

// Geometry. The outer rectangle includes caption and frame; the client area
// is what the window draws and holds its children.
Rect screenRect(WindowHandle window);       // outer rectangle in screen coordinates
// Whether a top-level window still waits for the toolkit's and window
// manager's answer to a geometry request of ours; until it has settled, the
// layer adopts no differing report from outside.
bool geometrySettling(WindowHandle window);
Rect rectInParent(WindowHandle window);     // outer rectangle in the parent's client coordinates (screen for top-level)
Rect clientRect(WindowHandle window);       // (0, 0, client width, client height)
Rect clientScreenRect(WindowHandle window); // client area in screen coordinates
Point clientToScreen(WindowHandle window, Point p);
Point screenToClient(WindowHandle window, Point p);
// Moves and sizes the window to an outer rectangle in rectInParent's
// coordinates; sends kMove and/or kSize for what changed. A minimised or
// maximised top-level window is restored first.
void moveWindow(WindowHandle window, const Rect& rect, bool repaint = true);
// The visible window of ours deepest under a screen point, or 0.
WindowHandle windowFromPoint(Point screenPoint);

// Show commands of showWindow, numbered as the runtime's DLL commands pass them.
enum class ShowCommand : int {
  Hide = 0,
  Normal = 1,            // show, restore if minimised or maximised, activate
  ShowMinimised = 2,
  ShowMaximised = 3,     // also: maximise
  ShowNoActivate = 4,    // show as restored, without activating
  Show = 5,              // show in its current state, activate
  Minimise = 6,
  ShowMinimisedNoActivate = 7,
  ShowNA = 8,            // show in its current state, without activating
  Restore = 9,
};
// Answers whether the window was visible before.
bool showWindow(WindowHandle window, ShowCommand command);
bool showWindow(WindowHandle window, int command);
// Visible: shown, and every ancestor shown.
bool isVisible(WindowHandle window);
bool isMinimised(WindowHandle window);
bool isMaximised(WindowHandle window);

// Enabled state; answers whether the window was disabled before. A disabled
// window gets no mouse or keyboard input; input over a disabled child goes
// to its parent; a disabled top-level window takes none at all.
bool enableWindow(WindowHandle window, bool enable);
bool isEnabled(WindowHandle window);

// Activation of top-level windows.
bool activateWindow(WindowHandle window);
WindowHandle activeWindow();

// Keyboard focus: the window that key messages are for. setFocus answers the window that had it.
WindowHandle setFocus(WindowHandle window);
WindowHandle focusWindow();

// Mouse capture: while set, mouse messages over any window of ours (and,
// while a button is held, anywhere) go to the capture window.
WindowHandle setCapture(WindowHandle window);
void releaseCapture();
WindowHandle captureWindow();

// Stacking among siblings (children of one parent; top-level windows among themselves).
enum class ZPlace { Top, Bottom };
void placeWindow(WindowHandle window, ZPlace place);
// Puts window directly below sibling.
void placeBelow(WindowHandle window, WindowHandle sibling);

// Painting: invalidate marks an area (client coordinates; none: all) for kPaint,
// updateNow paints what is marked at once.
void invalidate(WindowHandle window, const Rect* area = nullptr);
void updateNow(WindowHandle window);

}  // namespace qelto::platform
