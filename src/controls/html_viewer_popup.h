// Windows a page opens (a link with a target of its own, window.open) once
// the form let them open: a plain top-level window of the client showing the
// page in a view related to the opener's, titled after the page, closed by
// the page or the user.
#pragma once

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitNavigationAction WebKitNavigationAction;

namespace qelto::controls {

// The new window's view for WebKit's `create` signal (shown once the page is
// ready). A `javascript:` address the action carries runs in the new page.
WebKitWebView* openBrowserPopup(WebKitWebView* opener, WebKitNavigationAction* action);

}  // namespace qelto::controls
