// RegisterHotkey and UnregisterHotkey: system-wide hotkeys delivered to a
// receiver window as LabelFeedbackMessage.
//
// The first registration watches the window it names: its procedure is
// replaced by one that turns the platform's hotkey messages for our
// identifiers into LabelFeedbackMessage (identifier, 0), sent to the most
// recently named receiver and waited for, and passes every message on to the
// procedure it replaced. When as many hotkeys are unregistered as were
// registered, the watched window gets its procedure back.
#pragma once

#include <cstdint>

#include "frame/values.h"
#include "platform/message.h"

namespace qelto::commands {

inline constexpr std::uint32_t kLabelFeedbackMessage = 0x8075;
inline constexpr int kFirstHotkeyIdentifier = 33001;

// The runtime's modifier codes (1 Ctrl, 2 Shift, 3 Ctrl+Shift, 4 Alt,
// 5 Ctrl+Alt, 6 Shift+Alt) as the platform's flags (Alt 1, Ctrl 2, Shift 4);
// any other value is passed on unchanged.
unsigned hotkeyModifierFlags(int modifiers);

// Identifier (from 33001, one more for every registration ever made, failed
// ones included), or 0 when the platform refused the combination.
int registerHotkey(platform::WindowHandle window, platform::WindowHandle receiver, int modifiers, int keyCode);

// True when the platform released the hotkey or the watched window got its procedure back.
bool unregisterHotkey(platform::WindowHandle window, int identifier);

// Command routines: RegisterHotkey (int window; int receiver; int modifiers;
// int key code) -> int; UnregisterHotkey (int window; int identifier) -> bool.
void RegisterHotkey(TypedValue* result, int argCount, TypedValue* args);
void UnregisterHotkey(TypedValue* result, int argCount, TypedValue* args);

}  // namespace qelto::commands
