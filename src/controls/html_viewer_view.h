// The WebKit side of the browser control: the shared web context and the
// web views, set up as every view of the client needs them.
#pragma once

#include <string>
#include <string_view>

typedef struct _WebKitWebView WebKitWebView;

namespace qelto::controls {

// The web process sandbox on (before the first web process starts; later calls do nothing).
void prepareBrowserEngine();

// A new view (floating reference) with the client's settings: the
// `javascript:` address check in every frame, text-only zoom, no developer
// tools, windows opened by scripts reach the `create` signal. With related,
// the new view shares its web process (a window the page opened).
WebKitWebView* newBrowserView(WebKitWebView* related = nullptr);

// Holds a reference on a view until no signal handler of ours is running
// any more (a handler may destroy the control whose view emits the signal).
void releaseBrowserViewLater(WebKitWebView* view);
// Marks a signal handler of ours running (for releaseBrowserViewLater).
class BrowserCallbackScope {
 public:
  BrowserCallbackScope();
  ~BrowserCallbackScope();
  BrowserCallbackScope(const BrowserCallbackScope&) = delete;
  BrowserCallbackScope& operator=(const BrowserCallbackScope&) = delete;
};

// A plain page with one message and, when reloadAddress is not empty, a
// link to it (UTF-8 in, HTML out, both escaped).
std::string browserMessagePage(std::string_view message, std::string_view linkText = {},
                               std::string_view reloadAddress = {});

}  // namespace qelto::controls
