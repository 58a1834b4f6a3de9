/*
 * Opens a window a page asks for: a top-level frame whose child host window carries a new WebKit
 * view related to the opener's. openBrowserPopup builds the frame, host and view, stores a Popup
 * record as the frame's window data and passes that record as the data of every view signal. The
 * window stays hidden until ready-to-show; it then takes the page's geometry and runs any saved
 * `javascript:` code. The frame's procedure keeps the host sized to the client area, hands focus
 * to the view, lets go of the view on destroy, and frees the record only on the final destroy.
 */
#include "controls/html_viewer_popup.h"

#include <webkit2/webkit2.h>

#include <string>

#include "controls/html_viewer_script.h"
#include "controls/html_viewer_view.h"
#include "platform/foreign_widget_host.h"
#include "platform/gbk.h"
#include "platform/window.h"

namespace qelto::controls {

namespace {

namespace pw = qelto::platform;

constexpr const char* kFrameClass = "_QZ_HtmlViewerPopup";
constexpr const char* kHostClass = "_QZ_HtmlViewerPopupHost";

// The frame owns this record from openBrowserPopup until kFinalDestroy. view becomes null once
// released, and the handlers test it before use.
struct Popup {
  pw::WindowHandle frame = 0;
  pw::WindowHandle host = 0;
  WebKitWebView* view = nullptr;
  std::string script;  // UTF-8 code of a `javascript:` address to run once shown
  bool shown = false;
};

Popup* popupOf(pw::WindowHandle frame) { return reinterpret_cast<Popup*>(pw::windowData(frame)); }

// Disconnecting every handler bound to this record keeps later signals from reaching it. The view
// then goes to releaseBrowserViewLater, which drops it from an idle callback once no
// BrowserCallbackScope is open.
void release(Popup& p) {
  if (!p.view) return;
  g_signal_handlers_disconnect_by_data(p.view, &p);
  releaseBrowserViewLater(p.view);
  p.view = nullptr;
}

pw::MessageResult frameProcedure(pw::WindowHandle w, std::uint32_t id, pw::MessageParam a, pw::MessageParam b) {
  switch (id) {
    case pw::msg::kSize:
      if (Popup* p = popupOf(w); p && p->host) pw::moveWindow(p->host, pw::clientRect(w));
      return 0;
    case pw::msg::kSetFocus:
      if (Popup* p = popupOf(w); p && p->view) gtk_widget_grab_focus(GTK_WIDGET(p->view));
      return 0;
    // Destroy releases only the view. The record lives until the final destroy, so anything
    // running in between still finds a Popup, with view null.
    case pw::msg::kDestroy:
      if (Popup* p = popupOf(w)) release(*p);
      return 0;
    case pw::msg::kFinalDestroy:
      delete popupOf(w);
      pw::setWindowData(w, 0);
      return 0;
    default:
      return pw::defaultProcedure(w, id, a, b);
  }
}

// The guards make the window show once, and never after the view is released. The script runs with
// no callback, so its result is ignored.
void show(Popup& p) {
  if (p.shown || !p.view) return;
  p.shown = true;
  pw::showWindow(p.frame, pw::ShowCommand::Normal);
  if (!p.script.empty())
    webkit_web_view_evaluate_javascript(p.view, p.script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void onReadyToShow(WebKitWebView*, gpointer data) {
  // Raising the callback depth here keeps a view released during this emission from being unreffed
  // before it ends.
  BrowserCallbackScope scope;
  show(*static_cast<Popup*>(data));
}

void onTitle(WebKitWebView* view, GParamSpec*, gpointer data) {
  const char* t = webkit_web_view_get_title(view);
  // A null title becomes empty, and the UTF-8 title is converted by gbk::fromUtf8 before it
  // becomes the frame's caption.
  pw::setWindowText(static_cast<Popup*>(data)->frame, gbk::fromUtf8(t ? t : ""));
}

void onClose(WebKitWebView*, gpointer data) {
  BrowserCallbackScope scope;
  pw::destroyWindow(static_cast<Popup*>(data)->frame);
}

GtkWidget* onCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer) {
  BrowserCallbackScope scope;
  // Windows opened from this window are built the same way, with this view as opener; a failed
  // build returns null.
  return GTK_WIDGET(openBrowserPopup(view, action));
}

gboolean onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
  // Nobody handles this window's navigations: its `javascript:` addresses run.
  if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_PROMPT) return FALSE;
  const char* defaultText = webkit_script_dialog_prompt_get_default_text(dialog);
  if (!browserAddressQuestion(webkit_script_dialog_get_message(dialog), defaultText ? defaultText : "")) return FALSE;
  webkit_script_dialog_prompt_set_text(dialog, kBrowserAllowAnswer);
  return TRUE;
}

pw::Rect placement(WebKitWebView* view) {
  GdkRectangle g{0, 0, 0, 0};
  webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(view), &g);
  // A non-positive width or height means no geometry was given. Width decides x and height decides
  // y separately, so {10, 20, 0, 400} gives x 80, y 20, width 800 and height 400.
  int width = g.width > 0 ? g.width : 800, height = g.height > 0 ? g.height : 600;
  int x = g.width > 0 ? g.x : 80, y = g.height > 0 ? g.y : 60;
  return pw::Rect::fromSize(x, y, width, height);
}

}  // namespace

WebKitWebView* openBrowserPopup(WebKitWebView* opener, WebKitNavigationAction* action) {
  if (!pw::isClassRegistered(kFrameClass)) {
    pw::registerClass({kFrameClass, frameProcedure, 0});
    pw::registerClass({kHostClass, {}, 0});
  }
  auto* p = new Popup;
  pw::CreateParams fp;
  fp.className = kFrameClass;
  fp.style = pw::style::kCaption | pw::style::kBorder | pw::style::kSizable | pw::style::kSystemMenu |
             pw::style::kMinimiseBox | pw::style::kMaximiseBox;
  fp.rect = pw::Rect::fromSize(80, 60, 800, 600);
  fp.userData = reinterpret_cast<std::intptr_t>(p);
  p->frame = pw::createWindow(fp);
  // No procedure has run on a failed frame, so the record is deleted here.
  if (!p->frame) {
    delete p;
    return nullptr;
  }
  pw::setWindowData(p->frame, reinterpret_cast<std::intptr_t>(p));
  pw::CreateParams hp;
  hp.className = kHostClass;
  hp.style = pw::style::kChild | pw::style::kVisible;
  hp.parent = p->frame;
  hp.rect = pw::clientRect(p->frame);
  p->host = pw::createWindow(hp);
  WebKitWebView* view = newBrowserView(opener);
  // On failure the floating view is sunk and unreffed. Destroying the frame reaches kFinalDestroy,
  // which deletes the record, and release does nothing because view is still null.
  if (!p->host || !pw::hostForeignWidget(p->host, GTK_WIDGET(view))) {
    g_object_ref_sink(view);
    g_object_unref(view);
    pw::destroyWindow(p->frame);
    return nullptr;
  }
  p->view = view;
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // 11 is the length of "javascript:". The remainder is percent-decoded once, so
  // "javascript:f(%22a%22)" saves f("a").
  if (uri && g_ascii_strncasecmp(uri, "javascript:", 11) == 0) {
    char* code = g_uri_unescape_string(uri + 11, nullptr);
    p->script = code ? code : "";
    g_free(code);
  }
  // The page's requested size and place apply once WebKit knows them (when it is ready to show).
  g_signal_connect_swapped(view, "ready-to-show", G_CALLBACK(+[](Popup* popup) {
                             if (popup->view) pw::moveWindow(popup->frame, placement(popup->view));
                           }),
                           p);
  g_signal_connect(view, "ready-to-show", G_CALLBACK(onReadyToShow), p);
  g_signal_connect(view, "notify::title", G_CALLBACK(onTitle), p);
  g_signal_connect(view, "close", G_CALLBACK(onClose), p);
  g_signal_connect(view, "create", G_CALLBACK(onCreate), p);
  g_signal_connect(view, "script-dialog", G_CALLBACK(onScriptDialog), p);
  return view;
}

}  // namespace qelto::controls
