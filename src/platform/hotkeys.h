// System-wide hotkeys: key combinations taken from every application.
//
// A registered combination is grabbed on the X root window (with every
// NumLock/CapsLock variant, so those locks do not defeat it); pressing it,
// whichever window has the keyboard, posts kHotkeyMessage to the window
// named at registration. The application that has the focus never sees the key.
#pragma once

#include <cstdint>

#include "platform/message.h"

namespace qelto::platform {

// The layer's hotkey message: first = hotkey identifier, second = the
// modifier flags | the virtual key code << 16. Posted on each press
// (auto-repeat included), never on release.
inline constexpr std::uint32_t kHotkeyMessage = 0x0120;

// Modifier flags of a hotkey.
namespace hotkeymod {
inline constexpr unsigned kAlt = 1;
inline constexpr unsigned kControl = 2;
inline constexpr unsigned kShift = 4;
inline constexpr unsigned kSuper = 8;
}  // namespace hotkeymod

// Registers modifiers + virtual key (keycodes.h) under (window, id). False
// when the key has no place on the keyboard, the window does not exist, the
// combination is registered already (by us or, as the X server reports,
// by another program), or there is no display.
bool registerHotkey(WindowHandle window, int id, unsigned modifiers, int virtualKey);

// Releases the hotkey registered under (window, id); false when there is none.
// The hotkeys of a destroyed window are released with it.
bool unregisterHotkey(WindowHandle window, int id);

}  // namespace qelto::platform
