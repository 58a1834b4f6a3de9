// Icons and pointer shapes of forms and items, from picture bytes and
// mouse-pointer data.
#pragma once

#include <cstdint>
#include <span>

#include "platform/icon_cursor.h"
#include "platform/message.h"

namespace qelto::forms {

// An icon from picture bytes of any format (icon files keep their own
// image; other pictures become an opaque icon of their size), or none.
platform::Icon iconFromPictureBytes(std::span<const std::uint8_t> bytes);

// The program's default icon pair (RuntimeNotify 1000): made once from the
// program's icon bytes, kept until released in the exit sequence.
struct IconPair {
  platform::Icon large, small;
};
void setProgramIconBytes(std::span<const std::uint8_t> bytes);
const IconPair& programIcons();
void releaseProgramIcons();

// The cursor of stored (internal) mouse-pointer data; none for the default pointer.
platform::Cursor cursorFromPointerData(std::span<const std::uint8_t> data);

// Sets a form window's icons: its own Icon bytes, else the program's icons.
void applyFormIcon(platform::WindowHandle window, std::span<const std::uint8_t> iconBytes);

}  // namespace qelto::forms
