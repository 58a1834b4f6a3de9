#include "controls/html_viewer_view.h"

#include <webkit2/webkit2.h>

#include <utility>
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

// The views alive, oldest first: a new view that no page opened joins the
// oldest one's web process, so the launcher and the game window share one.
std::vector<WebKitWebView*> g_liveViews;

void forgetView(gpointer, GObject* view) {
  std::erase(g_liveViews, reinterpret_cast<WebKitWebView*>(view));
}

}  // namespace

void prepareBrowserEngine() {
  static bool done = false;
  if (done) return;
  done = true;
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  // The client shows a few pages of one site, without back-and-forward
  // browsing across many sites: no page cache, a small memory cache.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
}

namespace {

WebKitWebView* makeView(WebKitWebView* related) {
  WebKitSettings* settings = webkit_settings_new();
  // The site's pages are plain documents: drawn without accelerated
  // compositing, the web process keeps no GL context and its layer buffers.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_zoom_text_only(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
  // Script-assigned `javascript:` addresses are seen only through the trusted-types default policy.
  const char* policy = "require-trusted-types-for 'script'";
  // A game page plays its sound at once, not only after the player's first click.
  WebKitWebsitePolicies* websitePolicies =
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
  GObject* view = related ? static_cast<GObject*>(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related,
                                                             "settings", settings, "user-content-manager",
                                                             sharedContent(), "default-content-security-policy",
                                                             policy, "website-policies", websitePolicies, nullptr))
                          : static_cast<GObject*>(g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", settings,
                                                             "user-content-manager", sharedContent(),
                                                             "default-content-security-policy", policy,
                                                             "website-policies", websitePolicies, nullptr));
  g_object_unref(websitePolicies);
  g_object_unref(settings);
  g_liveViews.push_back(WEBKIT_WEB_VIEW(view));
  g_object_weak_ref(view, forgetView, nullptr);
  return WEBKIT_WEB_VIEW(view);
}

// A view in no window that starts the web process as soon as the first
// control is made: the launcher asks for its page only after the one-second
// splash, and the process starts up meanwhile. The first real view joins
// that process; the warm view goes once that view has loaded a page.
WebKitWebView* g_warmView = nullptr;

void dropWarmView() {
  if (WebKitWebView* v = std::exchange(g_warmView, nullptr)) g_object_unref(v);
}

void onFirstViewLoad(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(onFirstViewLoad), nullptr);
  g_idle_add([](gpointer) -> gboolean {
    dropWarmView();
    return G_SOURCE_REMOVE;
  }, nullptr);
}

}  // namespace

WebKitWebView* newBrowserView(WebKitWebView* related) {
  prepareBrowserEngine();
  const bool first = !related && g_liveViews.empty();
  if (first) {
    g_warmView = makeView(nullptr);
    g_object_ref_sink(g_warmView);
    webkit_web_view_load_html(g_warmView, "", "about:blank");
  }
  if (!related && !g_liveViews.empty()) related = g_liveViews.front();
  WebKitWebView* view = makeView(related);
  if (first) g_signal_connect(view, "load-changed", G_CALLBACK(onFirstViewLoad), nullptr);
  return view;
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
