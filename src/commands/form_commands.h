// WindowHandle, MoveControl, DestroyForm and SetShapePicture: commands that
// act on a loaded form or control named by an item reference (form id in the
// low word, item id in the high word; item id 0 or the form's window record
// names the form's window).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "frame/values.h"
#include "platform/geometry.h"
#include "platform/message.h"

namespace qelto::commands {

// The window of the item a reference names, or 0 (not a reference, the form
// not loaded, the item without a window).
platform::WindowHandle referencedWindow(const TypedValue& reference);

// MoveControl's new rectangle: a passed left or top moves that edge and keeps
// the width or height; a passed width or height other than -1 sets the right
// or bottom edge from the (new) left or top.
platform::Rect movedRect(const platform::Rect& old, std::optional<int> left, std::optional<int> top,
                         std::optional<int> width, std::optional<int> height);

// The bytes of the picture file a runtime path names (GBK, "\" or "/"
// between folders), or none for an empty name, a missing or unreadable file,
// or anything that is not a regular file of a picture's possible size.
std::optional<std::vector<std::uint8_t>> readPictureFile(std::string_view gbkPath);

// Gives the window the outline of the picture: every pixel whose colour
// differs from the key colour (0x00BBGGRR) stays. False when the picture
// does not decode or the handle names no window; the shape is then unchanged.
bool shapeWindowByPicture(platform::WindowHandle window, std::span<const std::uint8_t> picture, std::uint32_t key);

inline constexpr std::uint32_t kDefaultShapeKey = 0xFFFFFF;  // white

// Command routines. Inside this namespace the routine WindowHandle hides the
// type platform::WindowHandle: always write the type qualified.
// WindowHandle (item reference) -> int: the item's window handle, or 0.
void WindowHandle(TypedValue* result, int argCount, TypedValue* args);
// MoveControl (item reference; optional int left, top, width, height) -> none.
// The window is moved and repainted only when its rectangle changes; a form
// window then raises Moved and/or Resized for what changed.
void MoveControl(TypedValue* result, int argCount, TypedValue* args);
// DestroyForm (item reference; optional bool at once) -> none. A form's
// window is destroyed without CloseRequested or CanClose: at once when asked,
// otherwise once the calling handler has returned (kDestroyFormMessage). A
// control reference destroys that control's window now.
void DestroyForm(TypedValue* result, int argCount, TypedValue* args);
// SetShapePicture (form window reference; picture as a byte set or a text
// naming a picture file; optional int transparent colour, white when
// omitted) -> bool.
void SetShapePicture(TypedValue* result, int argCount, TypedValue* args);

}  // namespace qelto::commands
