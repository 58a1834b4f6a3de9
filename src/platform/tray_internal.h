// The notification-area protocols behind tray_icon.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/icon_cursor.h"
#include "platform/message.h"

namespace qelto::platform::detail {

// One shown icon in one notification area.
class TrayItem {
 public:
  virtual ~TrayItem() = default;
  // Replaces the image and the tip (UTF-8).
  virtual void update(const Icon& icon, const std::string& tipUtf8) = 0;
  // Where the icon lies on the screen, when known.
  virtual Rect screenRect() const { return {}; }
  // Whether a notification area shows the icon (or is about to).
  virtual bool shown() const { return true; }
};

// Reports a user action on a window's icon (a traymouse code).
void postTrayMouse(WindowHandle window, MessageParam mouse);
// Notes where a notification area asked for the menu.
void noteTrayMenuPoint(Point p);

// StatusNotifierItem (tray_status_notifier.cpp).
bool statusNotifierHostAvailable();
std::unique_ptr<TrayItem> newStatusNotifierItem(WindowHandle window, const Icon& icon, const std::string& tipUtf8);

// XEmbed (tray_xembed.cpp). An XEmbed item may be made without a tray
// manager: it docks when one comes, and again after a new one replaced it.
bool xembedTrayAvailable();
bool xembedPossible();
std::unique_ptr<TrayItem> newXEmbedItem(WindowHandle window, const Icon& icon, const std::string& tipUtf8);

}  // namespace qelto::platform::detail
