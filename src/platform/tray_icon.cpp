/*
 * Keeps one tray icon per window in a process-wide map, using a StatusNotifier item when such a
 * host is present and otherwise an XEmbed item. It answers queries about each icon's state, host
 * and screen rectangle. Host mouse events reach windows as kTrayCallbackMessage posts through
 * postTrayMouse. A menu position that a host reports is held for a short time, so the menu its
 * request opens can use it.
 */
#include "platform/tray_icon.h"

#include <glib.h>

#include <map>

#include "platform/gbk.h"
#include "platform/message_queue.h"
#include "platform/tray_internal.h"
#include "platform/window.h"

namespace qelto::platform {

namespace {

// Erasing an entry destroys its item.
struct Shown {
  TrayHost host = TrayHost::None;
  std::unique_ptr<detail::TrayItem> item;
};

std::map<WindowHandle, Shown>& shownIcons() {
  // The map is never destroyed, so it stays usable until the process ends.
  static auto* icons = new std::map<WindowHandle, Shown>();
  return *icons;
}

struct MenuPoint {
  Point point;
  std::uint32_t time = 0;
  bool set = false;
};
// noteTrayMenuPoint overwrites it and takeTrayMenuPoint consumes it.
MenuPoint g_menuPoint;
// How long a host's menu place stays good for the menu its request opens.
constexpr std::uint32_t kMenuPointLifetimeMs = 2000;

}  // namespace

namespace detail {

void postTrayMouse(WindowHandle window, MessageParam mouse) {
  if (!isWindow(window)) {
    // The window went without taking its icon along: remove it once the
    // protocol's callback has returned.
    g_idle_add(
        [](gpointer data) -> gboolean {
          setTrayIcon(GPOINTER_TO_INT(data), {}, {});
          return G_SOURCE_REMOVE;
        },
        GINT_TO_POINTER(window));
    return;
  }
  postMessage(window, kTrayCallbackMessage, kTrayIconId, mouse);
}

void noteTrayMenuPoint(Point p) { g_menuPoint = {p, messageClock(), true}; }

}  // namespace detail

TrayHost currentTrayHost() {
  if (detail::statusNotifierHostAvailable()) return TrayHost::StatusNotifier;
  if (detail::xembedTrayAvailable()) return TrayHost::XEmbed;
  return TrayHost::None;
}

// The tip is cut at the first NUL, then to at most kTrayTipBytes bytes without splitting a
// two-byte GBK character. Example: with a limit of 5, "ab" plus two double-byte characters stops
// at 4 bytes. A lead byte at the very end counts as one.
std::string cutTrayTip(std::string_view tip) {
  tip = tip.substr(0, tip.find('\0'));
  std::size_t end = 0;
  while (end < tip.size()) {
    std::size_t step = gbk::isLeadByte(static_cast<unsigned char>(tip[end])) && end + 1 < tip.size() ? 2 : 1;
    if (end + step > kTrayTipBytes) break;
    end += step;
  }
  return std::string(tip.substr(0, end));
}

bool setTrayIcon(WindowHandle window, const Icon& icon, std::string_view tip) {
  auto& icons = shownIcons();
  auto it = icons.find(window);
  // A null icon or a vanished window removes any icon and returns false.
  if (!icon || !isWindow(window)) {
    if (it != icons.end()) icons.erase(it);  // the item leaves its notification area as it goes
    return false;
  }
  std::string tipUtf8 = gbk::toUtf8(cutTrayTip(tip));
  // An existing entry is updated in place and keeps its host.
  if (it != icons.end()) {
    it->second.item->update(icon, tipUtf8);
    return it->second.item->shown();
  }
  Shown shown;
  if (detail::statusNotifierHostAvailable()) {
    shown.item = detail::newStatusNotifierItem(window, icon, tipUtf8);
    shown.host = TrayHost::StatusNotifier;
  }
  // Without any notification area yet, an XEmbed icon waits for a tray
  // manager and shows once one starts.
  if (!shown.item && detail::xembedPossible()) {
    shown.item = detail::newXEmbedItem(window, icon, tipUtf8);
    shown.host = TrayHost::XEmbed;
  }
  if (!shown.item) return false;
  bool nowShown = shown.item->shown();
  icons[window] = std::move(shown);
  return nowShown;
}

bool trayIconShown(WindowHandle window) {
  auto it = shownIcons().find(window);
  return it != shownIcons().end() && it->second.item->shown();
}

bool anyTrayIconShown() {
  for (const auto& [window, shown] : shownIcons())
    if (shown.item->shown()) return true;
  return false;
}

TrayHost trayIconHost(WindowHandle window) {
  auto it = shownIcons().find(window);
  return it == shownIcons().end() || !it->second.item->shown() ? TrayHost::None : it->second.host;
}

Rect trayIconScreenRect(WindowHandle window) {
  auto it = shownIcons().find(window);
  return it == shownIcons().end() ? Rect{} : it->second.item->screenRect();
}

std::optional<Point> takeTrayMenuPoint() {
  MenuPoint p = g_menuPoint;
  g_menuPoint.set = false;
  // The point is consumed on read, so a second call gets nothing; it is also stale after
  // kMenuPointLifetimeMs.
  if (!p.set || messageClock() - p.time > kMenuPointLifetimeMs) return std::nullopt;
  return p.point;
}

}  // namespace qelto::platform
