/*
 * Hosts a WebKit web view inside a child window as a form control and turns the view's signals
 * into form events. create reads the stored settings and creates the window, whose create message
 * binds the instance to it. It then attaches the view, connects its signals, applies the text size
 * and loads the stored address. Every event goes through raise, and because a handler may destroy
 * the control while it runs, callers check the shared alive flag before touching the instance
 * again. failedUrl_, skipFinish_ and errorPage_ carry a load's outcome from the failure to the
 * finish and later signals, so error pages and cancelled loads raise no page events.
 */
#include "controls/html_viewer.h"

#include <webkit2/webkit2.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "controls/html_viewer_address.h"
#include "controls/html_viewer_popup.h"
#include "controls/html_viewer_script.h"
#include "controls/html_viewer_view.h"
#include "forms/component_types.h"
#include "forms/control_interface.h"
#include "forms/engine.h"
#include "forms/event_dispatch.h"
#include "forms/unit_data.h"
#include "frame/runtime.h"
#include "platform/foreign_widget_host.h"
#include "platform/gbk.h"
#include "platform/window.h"

namespace qelto::controls {

namespace {

namespace pw = qelto::platform;
using forms::ControlWindow;
using forms::PropertyValue;

// Also what fromWindow checks to tell this control's windows from others.
constexpr const char* kClassName = "_QZ_HtmlViewer";
// The newest property layout this control reads and the version it writes; create refuses any
// later one.
constexpr std::uint32_t kUnitVersion = 1;
// A second crash of the web process within this time shows a message instead of reloading.
constexpr auto kCrashWindow = std::chrono::seconds(30);

// Event indexes.
enum Event : int {
  kNavigateStarting = 0,
  kNavigateDone = 1,
  kLoadStarted = 2,
  kLoadProgress = 3,
  kLoadDone = 4,
  kDocumentReady = 5,
  kStatusTextChanged = 6,
  kTitleChanged = 7,
  kCommandStateChanged = 8,
  kNewWindowStarting = 9,
};

// Both give an empty string for a null pointer, which WebKit answers when a view has no address or
// title.
std::string toGbk(const char* utf8) { return utf8 ? gbk::fromUtf8(utf8) : std::string(); }
std::string toUtf8Copy(const char* utf8) { return utf8 ? utf8 : std::string(); }

struct Settings {
  // Kept as the stored number; applyTextSize clamps it and turns it into the view's zoom level.
  std::int32_t fontSize = 2;
  std::int32_t offline = 0;
  std::int32_t silent = 0;
  std::string url;  // GBK
};

// What a raised event came back with.
struct Raised {
  bool alive = true;    // the control still exists
  bool refused = false;  // the handler returned false
};

class HtmlViewerWindow {
 public:
  static HtmlViewerWindow* fromWindow(ControlWindow w) {
    // The class name is checked so a handle of another class is never read as this control; such a
    // handle, or one no longer a window, gives null.
    return pw::isWindow(w) && pw::className(w) == kClassName ? reinterpret_cast<HtmlViewerWindow*>(pw::windowData(w))
                                                            : nullptr;
  }

  static ControlWindow create(const forms::CreateControlParams& p);

  bool setProperty(int own, const PropertyValue& value);
  bool getProperty(int own, PropertyValue* out);
  forms::Bytes allProperties() const;

 private:
  HtmlViewerWindow() = default;
  static pw::MessageResult procedure(pw::WindowHandle w, std::uint32_t id, pw::MessageParam a, pw::MessageParam b);
  bool attachView();
  void detachView();
  void applyTextSize();
  void navigate(const std::string& addressGbk);
  Raised raise(int event, std::initializer_list<std::uint32_t> args = {});
  Raised raiseWithAddress(int event, std::string address);
  std::string currentUrl();
  std::string currentTitle();

  // WebKit signals.
  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent, gpointer self);
  static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError*, gpointer self);
  static void onProgress(WebKitWebView*, GParamSpec*, gpointer self);
  static void onTitle(WebKitWebView*, GParamSpec*, gpointer self);
  static void onMouseTarget(WebKitWebView*, WebKitHitTestResult*, guint, gpointer self);
  static void onHistory(WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer, gpointer self);
  static GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction*, gpointer self);
  static gboolean onScriptDialog(WebKitWebView*, WebKitScriptDialog*, gpointer self);
  static gboolean onAuthenticate(WebKitWebView*, WebKitAuthenticationRequest*, gpointer self);
  static gboolean onContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer self);
  static void onProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);

  bool decideNavigation(WebKitNavigationPolicyDecision* decision);
  bool askJavascriptAddress(const std::string& codeUtf8);
  void recoverFromCrash();

  Settings settings_;
  std::uint32_t formId_ = 0;
  std::uint32_t controlId_ = 0;
  bool designMode_ = false;
  // While urlOverride_ is set, url answers eventUrl_ instead of the view's address; titleOverride_
  // does the same for the title.
  bool urlOverride_ = false;
  bool titleOverride_ = false;
  std::string eventUrl_;    // GBK
  std::string title_;       // GBK
  std::string statusText_;  // GBK
  bool previewInDesignMode_ = false;
  pw::WindowHandle window_ = 0;
  WebKitWebView* view_ = nullptr;
  pw::WindowHandle viewWindow_ = 0;  // the view's own handle, inside window_
  bool created_ = false;  // creation succeeded: the runtime hears of the window's end

  std::string readBuffer_;                                  // the text a read answered
  // Shared with each raise in progress: the final destroy sets it false, and a copy taken before
  // raising stays readable after the instance is deleted.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::optional<std::string> failedUrl_;                    // UTF-8: the address of a failed load
  bool skipFinish_ = false;                                 // the next FINISHED ends a cancelled load
  bool errorPage_ = false;                                  // an error or message page is loading
  bool canGoBack_ = false, canGoForward_ = false;
  // When the web process last ended unexpectedly, used to tell a repeated crash within
  // kCrashWindow.
  std::optional<std::chrono::steady_clock::time_point> lastCrash_;
};

// ---- Creation and destruction -----------------------------------------------------------------

ControlWindow HtmlViewerWindow::create(const forms::CreateControlParams& p) {
  // Read through this type's schema; a block of a version later than kUnitVersion gives no window.
  const forms::UnitDataSchema* schema = forms::unitDataSchema(forms::kHtmlViewerType);
  std::optional<forms::UnitData> unit = forms::readUnitData(*schema, p.unitData);
  if (!unit || unit->version > kUnitVersion) return 0;

  auto* self = new HtmlViewerWindow;
  self->settings_.fontSize = unit->integer(forms::htmlviewer::kFontSize);
  self->settings_.offline = unit->integer(forms::htmlviewer::kOffline);
  self->settings_.silent = unit->integer(forms::htmlviewer::kSilent);
  self->settings_.url = std::string(unit->text(forms::htmlviewer::kUrl));
  self->formId_ = p.formId;
  self->controlId_ = p.itemId;
  // A nonzero extra2 marks creation in the designer, where navigate names the address in a message
  // page instead of loading it unless preview is on.
  self->designMode_ = p.extra2 != 0;

  if (!pw::isClassRegistered(kClassName))
    pw::registerClass({kClassName, procedure, pw::classstyle::kDoubleClicks | pw::classstyle::kRedrawOnResize});
  pw::CreateParams cp;
  cp.className = kClassName;
  cp.style = pw::style::kChild | pw::style::kClipSiblings |
             (p.style & (pw::style::kVisible | pw::style::kDisabled | pw::style::kTabStop));
  cp.rect = pw::Rect::fromSize(p.left, p.top, p.width, p.height);
  cp.parent = p.parent;
  cp.childId = p.childId;
  // The instance travels in the create parameters; the create message stores it and sets window_,
  // which attachView needs next.
  cp.userData = reinterpret_cast<std::intptr_t>(self);
  pw::WindowHandle w = pw::createWindow(cp);
  if (!w) {
    // No window was made, so no destroy message will delete the instance.
    delete self;
    return 0;
  }
  if (!self->attachView()) {
    pw::destroyWindow(w);  // kFinalDestroy deletes the instance
    return 0;
  }
  // Set only once the view is attached, so a window that failed above ends without a destroy
  // notice to the runtime.
  self->created_ = true;
  self->applyTextSize();  // Silent is asked when the page shows a dialog; Offline is only stored
  if (!self->settings_.url.empty()) self->navigate(self->settings_.url);
  return w;
}

bool HtmlViewerWindow::attachView() {
  WebKitWebView* view = newBrowserView();
  // Hosted inside window_, which the create message has already set.
  viewWindow_ = pw::hostForeignWidget(window_, GTK_WIDGET(view));
  if (!viewWindow_) {
    // Sinking the floating reference before dropping it frees a view that no host took.
    g_object_ref_sink(view);
    g_object_unref(view);
    return false;
  }
  view_ = view;
  // Every handler gets this instance as its data, which is what detachView disconnects them by.
  g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), this);
  g_signal_connect(view, "load-failed", G_CALLBACK(onLoadFailed), this);
  g_signal_connect(view, "notify::estimated-load-progress", G_CALLBACK(onProgress), this);
  g_signal_connect(view, "notify::title", G_CALLBACK(onTitle), this);
  g_signal_connect(view, "mouse-target-changed", G_CALLBACK(onMouseTarget), this);
  g_signal_connect(view, "create", G_CALLBACK(onCreate), this);
  g_signal_connect(view, "script-dialog", G_CALLBACK(onScriptDialog), this);
  g_signal_connect(view, "authenticate", G_CALLBACK(onAuthenticate), this);
  g_signal_connect(view, "context-menu", G_CALLBACK(onContextMenu), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(onProcessTerminated), this);
  // The history list's changed signal drives the back and forward command states.
  g_signal_connect(webkit_web_view_get_back_forward_list(view), "changed", G_CALLBACK(onHistory), this);
  return true;
}

void HtmlViewerWindow::detachView() {
  if (!view_) return;
  WebKitWebView* view = view_;
  // Cleared first, so handlers that test view_ do nothing from here on.
  view_ = nullptr;
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_back_forward_list(view), this);
  g_signal_handlers_disconnect_by_data(view, this);
  // The host drops its reference with the window; ours keeps the view until
  // the signal emission that may be running now has returned.
  releaseBrowserViewLater(view);
}

pw::MessageResult HtmlViewerWindow::procedure(pw::WindowHandle w, std::uint32_t id, pw::MessageParam a,
                                              pw::MessageParam b) {
  auto* self = reinterpret_cast<HtmlViewerWindow*>(pw::windowData(w));
  switch (id) {
    // The window data is still empty here, so the instance is taken from the create parameters.
    case pw::msg::kCreate:
      self = reinterpret_cast<HtmlViewerWindow*>(reinterpret_cast<const pw::CreateParams*>(a)->userData);
      self->window_ = w;
      pw::setWindowData(w, reinterpret_cast<std::intptr_t>(self));
      return 0;
    case pw::msg::kSetFocus:
      // The keyboard goes to the page.
      if (self && self->view_ && pw::isWindow(self->viewWindow_)) pw::setFocus(self->viewWindow_);
      return 0;
    case pw::msg::kPaint: {
      // The window itself paints plain white; the hosted view draws the page.
      auto* cr = reinterpret_cast<cairo_t*>(a);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_paint(cr);
      return 0;
    }
    case pw::msg::kDestroy:
      // Detaching at destroy, before the final destroy frees the instance, stops any further
      // signal from reaching it.
      if (self) self->detachView();
      return 0;
    case pw::msg::kFinalDestroy:
      if (self) {
        std::uint32_t formId = self->formId_, controlId = self->controlId_;
        bool created = self->created_;
        *self->alive_ = false;
        pw::setWindowData(w, 0);
        delete self;
        // Only a window whose creation completed is reported; the ids were saved first because
        // self is deleted by now.
        if (created) runtimeNotify(forms::notifycode::kWindowDestroyed, formId, controlId);
      }
      return 0;
    default:
      return pw::defaultProcedure(w, id, a, b);
  }
}

// ---- Properties -------------------------------------------------------------------------------

void HtmlViewerWindow::applyTextSize() {
  // The clamped value is stored back, so reading FontSize afterwards answers it.
  settings_.fontSize = browserClampFontSize(settings_.fontSize);
  if (view_) webkit_web_view_set_zoom_level(view_, browserTextScale(settings_.fontSize));
}

void HtmlViewerWindow::navigate(const std::string& addressGbk) {
  if (!view_) return;
  // In the designer without preview, the page only names the address.
  if (designMode_ && !previewInDesignMode_) {
    std::string page = browserMessagePage("网页地址：" + gbk::toUtf8(addressGbk));
    webkit_web_view_load_html(view_, page.c_str(), nullptr);
    return;
  }
  std::string address = browserOpenAddress(gbk::toUtf8(addressGbk));
  // An address that browserOpenAddress turns into an empty one loads a blank page.
  webkit_web_view_load_uri(view_, address.empty() ? "about:blank" : address.c_str());
}

bool HtmlViewerWindow::setProperty(int own, const PropertyValue& value) {
  namespace hv = forms::htmlviewer;
  switch (own) {
    case hv::kFontSize:
      settings_.fontSize = static_cast<std::int32_t>(value.word);
      applyTextSize();
      break;
    case hv::kOffline:
      // Any nonzero word is stored as 1, and so is Silent below.
      settings_.offline = value.word != 0;
      break;
    case hv::kSilent:
      settings_.silent = value.word != 0;
      break;
    case hv::kUrl: {
      auto b = value.bytes();
      settings_.url.assign(b.begin(), b.end());
      std::string address = settings_.url;  // a handler may rewrite it meanwhile
      navigate(address);
      break;
    }
    case hv::kPreviewInDesignMode:
      // Outside the designer preview cannot be switched; inside it, the stored address is shown
      // again in the new mode.
      if (designMode_) {
        previewInDesignMode_ = value.word != 0;
        std::string address = settings_.url;
        navigate(address);
      }
      break;
    default:
      break;  // StatusText and Caption are read-only
  }
  // The answer is unused, since setControlProperty always answers 0.
  return false;
}

std::string HtmlViewerWindow::currentUrl() {
  // In the designer nothing is loaded, so the stored address is the answer.
  if (designMode_) return settings_.url;
  // During an address event, the event's own address is answered rather than the view's.
  if (urlOverride_) return eventUrl_;
  return view_ ? toGbk(webkit_web_view_get_uri(view_)) : std::string();
}

std::string HtmlViewerWindow::currentTitle() {
  if (titleOverride_) return title_;
  // Without a view, the last title read is answered.
  if (!view_) return title_;
  const char* t = webkit_web_view_get_title(view_);
  // A page without a title is named by its address, as the original object named it.
  title_ = t && *t ? toGbk(t) : toGbk(webkit_web_view_get_uri(view_));
  return title_;
}

bool HtmlViewerWindow::getProperty(int own, PropertyValue* out) {
  namespace hv = forms::htmlviewer;
  auto word = [&](std::int32_t v) {
    *out = PropertyValue{static_cast<std::uint32_t>(v), 0, nullptr, 0};
    return true;
  };
  auto text = [&](std::string s) {
    // Text is kept in readBuffer_, so the pointer handed out stays valid until the next text read.
    readBuffer_ = std::move(s);
    *out = PropertyValue{0, 0, reinterpret_cast<const std::uint8_t*>(readBuffer_.data()),
                         static_cast<std::uint32_t>(readBuffer_.size())};
    return true;
  };
  switch (own) {
    case hv::kFontSize: return word(settings_.fontSize);
    case hv::kOffline: return word(settings_.offline ? 1 : 0);
    case hv::kSilent: return word(settings_.silent ? 1 : 0);
    case hv::kUrl:
      // Reading the address also stores it, so properties saved afterwards carry the page now
      // shown.
      settings_.url = currentUrl();
      return text(settings_.url);
    case hv::kStatusText: return text(statusText_);
    case hv::kCaption: return text(currentTitle());
    // Outside the designer this answers 0, whatever was set.
    case hv::kPreviewInDesignMode: return word(designMode_ && previewInDesignMode_ ? 1 : 0);
    default: return false;
  }
}

forms::Bytes HtmlViewerWindow::allProperties() const {
  const forms::UnitDataSchema* schema = forms::unitDataSchema(forms::kHtmlViewerType);
  // Starts from the schema's defaults, so any field not written below keeps its default;
  // PreviewInDesignMode, StatusText and Caption are not saved.
  forms::UnitData unit = forms::defaultUnitData(*schema);
  unit.version = kUnitVersion;
  unit.setWord(forms::htmlviewer::kFontSize, static_cast<std::uint32_t>(settings_.fontSize));
  unit.setWord(forms::htmlviewer::kOffline, static_cast<std::uint32_t>(settings_.offline));
  unit.setWord(forms::htmlviewer::kSilent, static_cast<std::uint32_t>(settings_.silent));
  unit.setText(forms::htmlviewer::kUrl, settings_.url);
  return forms::writeUnitData(unit);
}

// ---- Events -----------------------------------------------------------------------------------

Raised HtmlViewerWindow::raise(int event, std::initializer_list<std::uint32_t> args) {
  // The event record is filled and its address handed to the runtime, which runs the handler and
  // may set a result in it.
  forms::EventRecord record;
  record.formId = formId_;
  record.itemId = controlId_;
  record.event = event;
  record.argCount = static_cast<std::int32_t>(args.size());
  int i = 0;
  for (std::uint32_t a : args) record.args[i++] = a;
  record.hasResult = 0;
  record.result = 0;
  // Copied before notifying, because the handler may destroy the control and this copy outlives
  // the instance.
  std::shared_ptr<bool> alive = alive_;
  std::intptr_t handled = runtimeNotify(forms::notifycode::kRaiseEvent, reinterpret_cast<std::intptr_t>(&record), 0);
  // Refused only when the runtime handled the event and the handler returned 0; a handler
  // returning nothing lets the action go on.
  return {*alive, handled != 0 && record.hasResult == 1 && record.result == 0};
}

// Events that carry an address: `url` reads it while the handler runs.
Raised HtmlViewerWindow::raiseWithAddress(int event, std::string address) {
  urlOverride_ = true;
  eventUrl_ = std::move(address);
  Raised r = raise(event);
  // If the handler destroyed the control, the instance is gone and its fields must not be touched.
  if (r.alive) {
    urlOverride_ = false;
    eventUrl_.clear();
  }
  return r;
}

bool HtmlViewerWindow::decideNavigation(WebKitNavigationPolicyDecision* decision) {
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(decision);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  Raised r = raiseWithAddress(kNavigateStarting, toGbk(uri));
  if (!r.alive) {
    // The form is gone with the control: nothing more is loaded for it.
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    return false;
  }
  if (r.refused) {
    // The handler's refusal drops the navigation.
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    return false;
  }
  // Any other answer lets WebKit go ahead.
  webkit_policy_decision_use(WEBKIT_POLICY_DECISION(decision));
  return true;
}

gboolean HtmlViewerWindow::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                          WebKitPolicyDecisionType type, gpointer data) {
  BrowserCallbackScope scope;
  auto* self = static_cast<HtmlViewerWindow*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      // Taken before deciding, because the raised event may delete the instance.
      std::shared_ptr<bool> alive = self->alive_;
      // A navigation going ahead replaces an error page still loading.
      if (self->decideNavigation(WEBKIT_NAVIGATION_POLICY_DECISION(decision)) && *alive) self->errorPage_ = false;
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      // The window itself is asked for in `create`.
      webkit_policy_decision_use(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      // A response the view cannot show would turn into a download.
      if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
        webkit_policy_decision_ignore(decision);  // downloads are refused quietly
        return TRUE;
      }
      // FALSE leaves a showable response, and any unlisted decision type, to WebKit's default
      // handling.
      return FALSE;
    }
    default:
      return FALSE;
  }
}

void HtmlViewerWindow::onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  BrowserCallbackScope scope;
  auto* self = static_cast<HtmlViewerWindow*>(data);
  // While an error or message page loads, its load events are not raised; that page's finish ends
  // this state.
  if (self->errorPage_) {
    if (event == WEBKIT_LOAD_FINISHED) self->errorPage_ = false;
    return;
  }
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      self->raise(kLoadStarted);
      break;
    case WEBKIT_LOAD_COMMITTED:
      // NavigateDone carries the committed address as what url answers.
      self->raiseWithAddress(kNavigateDone, toGbk(webkit_web_view_get_uri(view)));
      break;
    case WEBKIT_LOAD_FINISHED: {
      if (self->skipFinish_) {
        self->skipFinish_ = false;
        break;
      }
      // A failed load reports the address that failed rather than the view's current one.
      std::string address = self->failedUrl_ ? *self->failedUrl_ : toUtf8Copy(webkit_web_view_get_uri(view));
      bool failed = self->failedUrl_.has_value();
      self->failedUrl_.reset();
      // The failed load's error page follows; it is the view's, not a document of the page.
      if (failed) self->errorPage_ = true;
      // DocumentReady follows only if the control survived LoadDone.
      if (!self->raise(kLoadDone).alive) return;
      self->raiseWithAddress(kDocumentReady, toGbk(address.c_str()));
      break;
    }
    default:
      break;
  }
}

gboolean HtmlViewerWindow::onLoadFailed(WebKitWebView* view, WebKitLoadEvent, gchar* uri, GError* error,
                                        gpointer data) {
  BrowserCallbackScope scope;
  auto* self = static_cast<HtmlViewerWindow*>(data);
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
      g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
    // Replaced by another navigation or refused: the page shown stays; no error page follows.
    self->skipFinish_ = true;
    return TRUE;
  }
  // Kept for the FINISHED that follows, which reports this address and marks the error page coming
  // after it.
  self->failedUrl_ = uri ? uri : "";
  if (!self->settings_.silent) return FALSE;  // the view's own error page
  // With Silent set, the control shows its own message page with the address and WebKit's error
  // text.
  std::string page = browserMessagePage("无法打开网页 " + std::string(uri ? uri : "") + "\n" + error->message);
  // Loaded as the content of the failed address, and TRUE keeps WebKit's own error page from
  // showing.
  webkit_web_view_load_alternate_html(view, page.c_str(), uri, nullptr);
  return TRUE;
}

void HtmlViewerWindow::onProgress(WebKitWebView* view, GParamSpec*, gpointer data) {
  BrowserCallbackScope scope;
  auto* self = static_cast<HtmlViewerWindow*>(data);
  if (self->errorPage_) return;
  constexpr std::int32_t kMaximum = 10000;
  // Scaled to 0..10000 and rounded, so an estimate of 0.4567 gives 4567, which is passed with that
  // maximum to browserProgressPercent.
  auto progress = static_cast<std::int32_t>(webkit_web_view_get_estimated_load_progress(view) * kMaximum + 0.5);
  self->raise(kLoadProgress, {static_cast<std::uint32_t>(browserProgressPercent(progress, kMaximum))});
}

void HtmlViewerWindow::onTitle(WebKitWebView* view, GParamSpec*, gpointer data) {
  BrowserCallbackScope scope;
  auto* self = static_cast<HtmlViewerWindow*>(data);
  if (self->errorPage_) return;
  const char* t = webkit_web_view_get_title(view);
  // While TitleChanged runs, Caption answers this title instead of asking the view.
  self->titleOverride_ = true;
  self->title_ = t && *t ? toGbk(t) : toGbk(webkit_web_view_get_uri(view));
  std::shared_ptr<bool> alive = self->alive_;
  self->raise(kTitleChanged);
  // Cleared only if the control survived the handler.
  if (*alive) self->titleOverride_ = false;
}

void HtmlViewerWindow::onMouseTarget(WebKitWebView*, WebKitHitTestResult* hit, guint, gpointer data) {
  BrowserCallbackScope scope;
  auto* self = static_cast<HtmlViewerWindow*>(data);
  // Only a link under the pointer gives status text; anything else clears it.
  std::string text = webkit_hit_test_result_context_is_link(hit) ? toGbk(webkit_hit_test_result_get_link_uri(hit))
                                                                 : std::string();
  // Unchanged text raises nothing, so moving within one link raises the event once.
  if (text == self->statusText_) return;
  self->statusText_ = std::move(text);
  self->raise(kStatusTextChanged);
}

void HtmlViewerWindow::onHistory(WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer, gpointer data) {
  BrowserCallbackScope scope;
  auto* self = static_cast<HtmlViewerWindow*>(data);
  if (!self->view_) return;
  bool forward = webkit_web_view_can_go_forward(self->view_), back = webkit_web_view_can_go_back(self->view_);
  // The command argument: 0 forward, 1 back.
  if (forward != self->canGoForward_) {
    self->canGoForward_ = forward;
    // Each changed state is raised on its own, forward before back; if the first event destroys
    // the control, the second is not raised.
    if (!self->raise(kCommandStateChanged, {0, forward ? 1u : 0u}).alive) return;
  }
  if (back != self->canGoBack_) {
    self->canGoBack_ = back;
    self->raise(kCommandStateChanged, {1, back ? 1u : 0u});
  }
}

bool HtmlViewerWindow::askJavascriptAddress(const std::string& codeUtf8) {
  // A javascript: address is put to the NavigateStarting handler like any navigation, so the
  // handler can refuse it.
  Raised r = raiseWithAddress(kNavigateStarting, toGbk(("javascript:" + codeUtf8).c_str()));
  return r.alive && !r.refused;
}

GtkWidget* HtmlViewerWindow::onCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  BrowserCallbackScope scope;
  auto* self = static_cast<HtmlViewerWindow*>(data);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string address = uri ? uri : "";
  std::shared_ptr<bool> alive = self->alive_;
  // 11 is the length of the javascript: prefix, compared without regard to case.
  if (g_ascii_strncasecmp(address.c_str(), "javascript:", 11) == 0) {
    // window.open of a `javascript:` address: asked like any other navigation to one.
    Raised r = self->raiseWithAddress(kNavigateStarting, toGbk(uri));
    if (!r.alive || r.refused) return nullptr;
  }
  // A null answer tells WebKit that no window was made, so either refusal drops the popup.
  Raised r = self->raise(kNewWindowStarting);
  if (!r.alive || r.refused) return nullptr;
  return GTK_WIDGET(openBrowserPopup(self->view_, action));
}

gboolean HtmlViewerWindow::onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  BrowserCallbackScope scope;
  auto* self = static_cast<HtmlViewerWindow*>(data);
  WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
    const char* defaultText = webkit_script_dialog_prompt_get_default_text(dialog);
    // Only a prompt that browserAddressQuestion recognises is answered here, with the allow or the
    // veto answer text.
    if (auto code = browserAddressQuestion(webkit_script_dialog_get_message(dialog), defaultText ? defaultText : "")) {
      bool allowed = self->askJavascriptAddress(*code);
      webkit_script_dialog_prompt_set_text(dialog, allowed ? kBrowserAllowAnswer : kBrowserVetoAnswer);
      return TRUE;
    }
  }
  if (!self->settings_.silent) return FALSE;  // the view's own dialog
  switch (type) {
    // With Silent set, confirmations are answered as cancelled.
    case WEBKIT_SCRIPT_DIALOG_CONFIRM: webkit_script_dialog_confirm_set_confirmed(dialog, FALSE); break;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      // Nobody can be asked: the page is left, as the user's navigation wanted.
      webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
      break;
    default: break;  // alerts dismissed, prompts answered with nothing
  }
  return TRUE;
}

gboolean HtmlViewerWindow::onAuthenticate(WebKitWebView*, WebKitAuthenticationRequest* request, gpointer data) {
  auto* self = static_cast<HtmlViewerWindow*>(data);
  // Without Silent, WebKit asks for the credentials itself.
  if (!self->settings_.silent) return FALSE;
  // As a user's Cancel: the server's own answer without credentials is shown.
  webkit_authentication_request_authenticate(request, nullptr);
  return TRUE;
}

gboolean HtmlViewerWindow::onContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                                         gpointer) {
  // No entry opens a window, downloads or inspects the page.
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  for (GList* l = items; l; l = l->next) {
    auto* item = static_cast<WebKitContextMenuItem*>(l->data);
    switch (webkit_context_menu_item_get_stock_action(item)) {
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW:
      case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
      case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
      case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK:
      case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK:
      case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
        webkit_context_menu_remove(menu, item);
        break;
      default:
        break;
    }
  }
  g_list_free(items);
  // FALSE lets WebKit show the trimmed menu.
  return FALSE;
}

void HtmlViewerWindow::onProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  BrowserCallbackScope scope;
  // An end asked for through the API is not treated as a crash.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  static_cast<HtmlViewerWindow*>(data)->recoverFromCrash();
}

void HtmlViewerWindow::recoverFromCrash() {
  if (!view_) return;
  const char* uri = webkit_web_view_get_uri(view_);
  std::string address = uri ? uri : "";
  auto now = std::chrono::steady_clock::now();
  // Measured from the previous crash and updated on every one, so crashes 20 s apart show the
  // message while crashes 45 s apart reload each time.
  bool again = lastCrash_ && now - *lastCrash_ < kCrashWindow;
  lastCrash_ = now;
  // A pending failure or skipped finish belonged to the page that crashed and is dropped.
  failedUrl_.reset();
  skipFinish_ = false;
  // Only a first crash of a page with an address reloads it; a page with no address always gets
  // the message.
  if (!again && !address.empty()) {
    webkit_web_view_load_uri(view_, address.c_str());
    return;
  }
  // Crashing again: the page stays down until the user asks for it.
  errorPage_ = true;
  std::string page = browserMessagePage("网页进程意外终止。", "重新载入", address);
  // Shown under the lost address when there is one.
  webkit_web_view_load_alternate_html(view_, page.c_str(), address.empty() ? nullptr : address.c_str(), nullptr);
}

// ---- The interface ------------------------------------------------------------------------------

ControlWindow createControl(const forms::CreateControlParams& p) { return HtmlViewerWindow::create(p); }

int setControlProperty(ControlWindow w, int own, const PropertyValue& value, int* out) {
  // The engine gets 0 both in out and as the answer, whatever the property and even for a window
  // of another class.
  if (out) *out = 0;
  if (HtmlViewerWindow* self = HtmlViewerWindow::fromWindow(w)) self->setProperty(own, value);
  return 0;
}

forms::Bytes getAllProperties(ControlWindow w) {
  HtmlViewerWindow* self = HtmlViewerWindow::fromWindow(w);
  // A window of another class gives an empty block.
  return self ? self->allProperties() : forms::Bytes{};
}

bool getControlProperty(ControlWindow w, int own, PropertyValue* out) {
  HtmlViewerWindow* self = HtmlViewerWindow::fromWindow(w);
  // False for a window of another class, a null out, or a property that getProperty does not read.
  return self && out && self->getProperty(own, out);
}

}  // namespace

ControlOperation htmlViewerInterface(std::int32_t number) {
  // Answers, for an operation number, the matching one of the four functions above.
  return forms::ControlOperations{createControl, setControlProperty, getAllProperties, getControlProperty}(number);
}

void registerHtmlViewer() {
  // The browser engine is prepared before the interface is installed, so it is ready before any
  // control of this type is created.
  prepareBrowserEngine();
  forms::setControlInterface(forms::kHtmlViewerType, htmlViewerInterface);
}

}  // namespace qelto::controls
