// A window's icon in the desktop's notification area.
//
// Two notification areas are served, chosen when an icon is shown: a
// StatusNotifierItem on the session bus where a watcher with a host runs,
// else an XEmbed icon where an X system-tray manager owns its selection.
// Without either, an XEmbed icon waits for a system-tray manager and shows
// when one starts; an icon whose manager went is not shown.
//
// What the user does with the icon reaches the window as kTrayCallbackMessage
// (first = 100, second = one of the traymouse codes).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/icon_cursor.h"
#include "platform/message.h"

namespace qelto::platform {

inline constexpr std::uint32_t kTrayCallbackMessage = 0x8064;
inline constexpr MessageParam kTrayIconId = 100;

// Mouse codes of kTrayCallbackMessage.
namespace traymouse {
inline constexpr MessageParam kLeftUp = 0x202;
inline constexpr MessageParam kLeftDoubleClick = 0x203;  // also: the host's primary activation
inline constexpr MessageParam kRightUp = 0x205;          // also: the host's secondary activation
inline constexpr MessageParam kContextMenu = 0x7B;       // the host or the keyboard asks for the menu
}  // namespace traymouse

// The form window's TrayNotify argument for a mouse code: 1 left release,
// 2 double click, 3 right release or context menu, 0 for anything else.
constexpr int trayNotifyArgument(MessageParam mouse) {
  switch (mouse) {
    case traymouse::kLeftUp: return 1;
    case traymouse::kLeftDoubleClick: return 2;
    case traymouse::kRightUp:
    case traymouse::kContextMenu: return 3;
    default: return 0;
  }
}

enum class TrayHost { None, StatusNotifier, XEmbed };
// The notification area the desktop offers now.
TrayHost currentTrayHost();

// Shows the window's icon, or replaces its image and tip; an empty icon
// removes it. The tip (code page 936) is cut to at most kTrayTipBytes bytes
// at a character boundary; an empty tip clears it. Answers whether the
// window has an icon in a notification area afterwards.
bool setTrayIcon(WindowHandle window, const Icon& icon, std::string_view tip);
bool trayIconShown(WindowHandle window);
bool anyTrayIconShown();
// The notification area serving the window's icon (None without one).
TrayHost trayIconHost(WindowHandle window);
// Where the icon lies on the screen, when the notification area lets it be
// known (an embedded icon); empty otherwise.
Rect trayIconScreenRect(WindowHandle window);

inline constexpr std::size_t kTrayTipBytes = 62;
// A tip as it is shown: up to the first NUL, at most kTrayTipBytes bytes,
// never ending inside a double-byte character.
std::string cutTrayTip(std::string_view tip);

// The screen point a notification area gave with its latest request for the
// window's menu, taken once; none when it gave none or the request is older
// than the menu could be asked for.
std::optional<Point> takeTrayMenuPoint();

}  // namespace qelto::platform
