// Window handles, the message record and the message numbers of the window layer.
//
// A window is named by a 32-bit handle (0 = none). A message is (window,
// number, two parameters); the layer adds the time, the pointer position and
// the key state at the moment the message was made. Numbers below
// kFirstPrivateMessage are the layer's own; numbers from kFirstPrivateMessage
// up belong to the runtime and pass through the layer untouched.
#pragma once

#include <cstdint>

#include "platform/geometry.h"

namespace qelto::platform {

using WindowHandle = std::int32_t;
using MessageParam = std::intptr_t;   // wide enough for a pointer
using MessageResult = std::intptr_t;

struct Message {
  WindowHandle window = 0;
  std::uint32_t id = 0;
  MessageParam first = 0;
  MessageParam second = 0;
  std::uint32_t time = 0;     // milliseconds, monotonic
  Point screenPoint;          // pointer position in screen coordinates when the message was made
  std::uint32_t keyState = 0; // KeyState bits when the message was made
  std::uint32_t character = 0; // key down: the Unicode character the key types (0: none)
};

// Key state bits of input messages. The low three bits are the ones the
// form engine hands to its common events.
namespace keystate {
inline constexpr std::uint32_t kControl = 0x01;
inline constexpr std::uint32_t kShift = 0x02;
inline constexpr std::uint32_t kAlt = 0x04;
inline constexpr std::uint32_t kLeftButton = 0x08;
inline constexpr std::uint32_t kRightButton = 0x10;
inline constexpr std::uint32_t kMiddleButton = 0x20;
}  // namespace keystate

// Message numbers. Parameters are given as first / second.
namespace msg {
// Life. kCreate: first = const CreateParams*; a procedure answering -1 makes
// creation fail. kDestroy goes to a window before its children are
// destroyed; kFinalDestroy after all of them are gone, as the very last
// message: once it returns the handle is dead and the object behind it may go.
inline constexpr std::uint32_t kCreate = 0x0001;
inline constexpr std::uint32_t kDestroy = 0x0002;
inline constexpr std::uint32_t kFinalDestroy = 0x0003;
// Geometry. kMove: second = packed client-area origin (screen coordinates
// for a top-level window, parent client coordinates for a child).
// kSize: first = SizeKind, second = packed client width and height.
inline constexpr std::uint32_t kMove = 0x0010;
inline constexpr std::uint32_t kSize = 0x0011;
// kShow: first = 1 being shown, 0 being hidden (sent before the change).
inline constexpr std::uint32_t kShow = 0x0012;
// kEnable: first = 1 enabled, 0 disabled (sent after the change).
inline constexpr std::uint32_t kEnable = 0x0013;
// kActivate: first = 1 activated, 0 deactivated; second = the other window (or 0).
inline constexpr std::uint32_t kActivate = 0x0014;
// kSetFocus: second = the window that lost the focus; kKillFocus: first = the window getting it.
inline constexpr std::uint32_t kSetFocus = 0x0015;
inline constexpr std::uint32_t kKillFocus = 0x0016;
// kCaptureChanged: to the window losing the mouse capture; second = the new capture window (or 0).
inline constexpr std::uint32_t kCaptureChanged = 0x0017;
// kClose: a close request (close box, Alt+F4 through the window manager);
// the default procedure destroys the window.
inline constexpr std::uint32_t kClose = 0x0018;
// kPaint: first = cairo_t* clipped to the area to paint, its origin at the
// client area's top-left corner; second = const Rect* bounds of that area in
// client coordinates. Sent inside the toolkit's drawing, never posted.
inline constexpr std::uint32_t kPaint = 0x0019;
// kTimer: first = timer id.
inline constexpr std::uint32_t kTimer = 0x001A;
// kQuit: first = exit code. Never dispatched to a window: getMessage answers false.
inline constexpr std::uint32_t kQuit = 0x001B;
// kCommand: first = command id, second = the window sending it (or 0). Free for controls and menus.
inline constexpr std::uint32_t kCommand = 0x001C;
// The desktop session (session.h). kQueryEndSession: answer 0 to refuse its
// end (the default procedure agrees). kEndSession: first = 1 it ends, 0 it goes on.
inline constexpr std::uint32_t kQueryEndSession = 0x001D;
inline constexpr std::uint32_t kEndSession = 0x001E;

// Input. Mouse messages: first = KeyState bits, second = packed client
// coordinates of the window the message is for (negative outside it).
inline constexpr std::uint32_t kFirstMouseMessage = 0x0100;
inline constexpr std::uint32_t kMouseMove = 0x0100;
inline constexpr std::uint32_t kLeftButtonDown = 0x0101;
inline constexpr std::uint32_t kLeftButtonUp = 0x0102;
inline constexpr std::uint32_t kLeftButtonDoubleClick = 0x0103;
inline constexpr std::uint32_t kRightButtonDown = 0x0104;
inline constexpr std::uint32_t kRightButtonUp = 0x0105;
inline constexpr std::uint32_t kRightButtonDoubleClick = 0x0106;
inline constexpr std::uint32_t kMiddleButtonDown = 0x0107;
inline constexpr std::uint32_t kMiddleButtonUp = 0x0108;
inline constexpr std::uint32_t kMiddleButtonDoubleClick = 0x0109;
// kMouseWheel: first = KeyState bits | wheel distance << 16 (120 per notch,
// positive away from the user), second = packed client coordinates.
inline constexpr std::uint32_t kMouseWheel = 0x010A;
inline constexpr std::uint32_t kLastMouseMessage = 0x010A;

// Keyboard. kKeyDown / kKeyUp: first = virtual key code (keycodes.h),
// second = KeyFlags. With Alt held (and Ctrl not), kSystemKeyDown / kSystemKeyUp.
// kChar / kSystemChar: first = the character as a code page 936 byte
// (a two-byte character arrives as two messages, lead byte first).
inline constexpr std::uint32_t kFirstKeyMessage = 0x0110;
inline constexpr std::uint32_t kKeyDown = 0x0110;
inline constexpr std::uint32_t kKeyUp = 0x0111;
inline constexpr std::uint32_t kChar = 0x0112;
inline constexpr std::uint32_t kSystemKeyDown = 0x0113;
inline constexpr std::uint32_t kSystemKeyUp = 0x0114;
inline constexpr std::uint32_t kSystemChar = 0x0115;
inline constexpr std::uint32_t kLastKeyMessage = 0x0115;

// The runtime's own messages start here; the layer never interprets them.
inline constexpr std::uint32_t kFirstPrivateMessage = 0x8000;
}  // namespace msg

// Kinds of kSize.
enum class SizeKind : int { Restored = 0, Minimised = 1, Maximised = 2 };

// Second parameter of key messages: repeat count in bits 0..15, hardware key
// code in bits 16..23, bit 29 Alt held, bit 30 the key was already down,
// bit 31 the key is being released.
namespace keyflags {
inline constexpr std::uint32_t kAltHeld = 1u << 29;
inline constexpr std::uint32_t kWasDown = 1u << 30;
inline constexpr std::uint32_t kReleased = 1u << 31;
}  // namespace keyflags

constexpr bool isMouseMessage(std::uint32_t id) {
  return id >= msg::kFirstMouseMessage && id <= msg::kLastMouseMessage;
}
constexpr bool isKeyMessage(std::uint32_t id) { return id >= msg::kFirstKeyMessage && id <= msg::kLastKeyMessage; }
constexpr bool isInputMessage(std::uint32_t id) { return isMouseMessage(id) || isKeyMessage(id); }

// Two signed 16-bit coordinates in one parameter (x low, y high).
constexpr MessageParam packPoint(int x, int y) {
  return static_cast<MessageParam>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(x)) |
                                   static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16);
}
constexpr Point unpackPoint(MessageParam p) {
  auto v = static_cast<std::uint32_t>(p);
  return {static_cast<std::int16_t>(v & 0xFFFF), static_cast<std::int16_t>(v >> 16)};
}
constexpr MessageParam packSize(int w, int h) { return packPoint(w, h); }
constexpr Size unpackSize(MessageParam p) {
  Point q = unpackPoint(p);
  return {q.x, q.y};
}
constexpr std::uint32_t mouseKeyState(MessageParam first) { return static_cast<std::uint32_t>(first) & 0xFFFF; }
constexpr int wheelDistance(MessageParam first) {
  return static_cast<std::int16_t>(static_cast<std::uint32_t>(first) >> 16);
}

}  // namespace qelto::platform
