#include "controls/html_viewer_view.h"

#include <webkit2/webkit2.h>

#include <vector>

#include "controls/html_viewer_script.h"

namespace qelto::controls {

namespace {

int g_callbackDepth = 0;
std::vector<WebKitWebView*> g_pendingRelease;
guint g_releaseSource = 0;

gboolean releasePending(gpointer) {
  if (g_callbackDepth > 0) return G_SOURCE_CONTINUE;  // still inside an emission: later
  std::vector<WebKitWebView*> views;
  views.swap(g_pendingRelease);
  g_releaseSource = 0;
  for (WebKitWebView* v : views) g_object_unref(v);
  return G_SOURCE_REMOVE;
}

WebKitUserContentManager* sharedContent() {
  static WebKitUserContentManager* manager = [] {
    WebKitUserContentManager* m = webkit_user_content_manager_new();
    std::string world(browserScriptWorld());
    WebKitUserScript* script =
        webkit_user_script_new_for_world(browserScriptSource().c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world.c_str(), nullptr, nullptr);
    webkit_user_content_manager_add_script(m, script);
    webkit_user_script_unref(script);
    return m;
  }();
  return manager;
}

std::string escapeHtml(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

void prepareBrowserEngine() {
  static bool done = false;
  if (done) return;
  done = true;
  webkit_web_context_set_sandbox_enabled(webkit_web_context_get_default(), TRUE);
}

WebKitWebView* newBrowserView(WebKitWebView* related) {
  prepareBrowserEngine();
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_zoom_text_only(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
  // Script-assigned `javascript:` addresses are seen only through the trusted-types default policy.
  const char* policy = "require-trusted-types-for 'script'";
  GObject* view = related ? static_cast<GObject*>(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related,
                                                             "settings", settings, "user-content-manager",
                                                             sharedContent(), "default-content-security-policy",
                                                             policy, nullptr))
                          : static_cast<GObject*>(g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", settings,
                                                             "user-content-manager", sharedContent(),
                                                             "default-content-security-policy", policy, nullptr));
  g_object_unref(settings);
  return WEBKIT_WEB_VIEW(view);
}

void releaseBrowserViewLater(WebKitWebView* view) {
  g_object_ref(view);
  g_pendingRelease.push_back(view);
  if (!g_releaseSource) g_releaseSource = g_idle_add(releasePending, nullptr);
}

BrowserCallbackScope::BrowserCallbackScope() { ++g_callbackDepth; }
BrowserCallbackScope::~BrowserCallbackScope() { --g_callbackDepth; }

std::string browserMessagePage(std::string_view message, std::string_view linkText, std::string_view reloadAddress) {
  std::string page =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title></title></head>"
      "<body style=\"font-family:sans-serif;margin:2em;color:#333\"><p>" +
      escapeHtml(message) + "</p>";
  if (!reloadAddress.empty())
    page += "<p><a href=\"" + escapeHtml(reloadAddress) + "\">" + escapeHtml(linkText) + "</a></p>";
  return page + "</body></html>";
}

}  // namespace qelto::controls
