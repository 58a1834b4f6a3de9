/*
 * Implements the shared browser fixture. Suite setup registers the engine, the runtime and the
 * HTML viewer, loads the form description from browser_forms.bin together with the handler table,
 * and starts one test server for the whole process. Every event handler funnels into handle(),
 * which records the event into g_seen along with what url, StatusText and Caption read at that
 * moment, then asks g_answers for a reply. Test methods drive the browser by writing properties
 * through the engine, and they pump the main loop until the awaited events or script results
 * arrive.
 */
#include "browser_fixture.h"

#include <dirent.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "controls/html_viewer.h"
#include "forms/engine.h"
#include "forms/frame_binding.h"
#include "forms/property_values.h"
#include "frame/runtime.h"
#include "frame/values.h"
#include "live_display.h"
#include "platform/foreign_widget_host.h"
#include "platform/message_queue.h"
#include "platform/window.h"
#include "test_dirs.h"

namespace qelto::controls::testing {

namespace {

namespace pw = qelto::platform;
using forms::Engine;
using forms::HandlerResult;

// Events recorded since the last clear; SetUp and open both empty it.
std::vector<SeenEvent> g_seen;
// Replies keyed by event index; they are cleared before and after each test so that one test's
// replies never answer another's events.
std::map<int, std::function<Answer(const SeenEvent&)>> g_answers;
// Created by the first suite setup and kept for the rest of the process.
std::unique_ptr<BrowserTestServer> g_server;

// The engine hands a text back as a pointer packed into a 64-bit word; this copies the text, frees
// it with runtimeFree, and turns a null word into "".
std::string takeText(std::uint64_t words) {
  auto* text = reinterpret_cast<char*>(static_cast<std::uintptr_t>(words));
  std::string s = text ? text : "";
  if (text) runtimeFree(text);
  return s;
}

HandlerResult handle(int event, std::span<const std::uint64_t> args) {
  SeenEvent e{event, {args.begin(), args.end()}, {}, {}, {}};
  Engine& engine = Engine::instance();
  // The properties are read inside the handler, so the record shows what they held while the event
  // was being handled, not afterwards.
  e.url = takeText(engine.readProperty(kForm, kBrowser, kUrl, 0));
  e.statusText = takeText(engine.readProperty(kForm, kBrowser, kStatusText, 0));
  e.caption = takeText(engine.readProperty(kForm, kBrowser, kCaption, 0));
  g_seen.push_back(e);
  auto it = g_answers.find(event);
  // With no reply registered, or a reply of nullopt, the handler answers nothing; a boolean reply
  // becomes {true, 1} or {true, 0}.
  if (it == g_answers.end()) return {};
  Answer a = it->second(g_seen.back());
  if (!a) return {};
  return {true, *a ? 1u : 0u};
}

}  // namespace

// Defines one free function per event that forwards the arguments together with that event's index
// to handle.
#define EVENT_HANDLER(name, index) \
  HandlerResult name(std::span<const std::uint64_t> args) { return handle(index, args); }
EVENT_HANDLER(OnNavigateStarting, kNavigateStarting)
EVENT_HANDLER(OnNavigateDone, kNavigateDone)
EVENT_HANDLER(OnLoadStarted, kLoadStarted)
EVENT_HANDLER(OnLoadProgress, kLoadProgress)
EVENT_HANDLER(OnLoadDone, kLoadDone)
EVENT_HANDLER(OnDocumentReady, kDocumentReady)
EVENT_HANDLER(OnStatusTextChanged, kStatusTextChanged)
EVENT_HANDLER(OnTitleChanged, kTitleChanged)
EVENT_HANDLER(OnCommandStateChanged, kCommandStateChanged)
EVENT_HANDLER(OnNewWindowStarting, kNewWindowStarting)
#undef EVENT_HANDLER

namespace {

// The handler addresses, in the order browser_handlers.inc lists them, are passed with their count
// to loadDescription.
const void* const kHandlers[] = {
#define QELTO_HANDLER(name) reinterpret_cast<const void*>(&name),
#include "browser_handlers.inc"
#undef QELTO_HANDLER
};

}  // namespace

void BrowserTest::SetUpTestSuite() {
  // Derived suites call this from their own SetUpTestSuite, so the flag keeps registration,
  // loading and server start to once per process.
  static bool once = false;
  if (once) return;
  once = true;
  forms::registerEngineWithFrame();
  initRuntime();
  registerHtmlViewer();
  std::filesystem::path file = qelto::testing::binaryDir() / "tests/controls/browser_forms.bin";
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A missing or unreadable description file yields no bytes and stops the suite here.
  ASSERT_FALSE(bytes.empty()) << file;
  ASSERT_TRUE(Engine::instance().loadDescription(bytes, {kHandlers, static_cast<std::uint32_t>(std::size(kHandlers))}));
  g_server = std::make_unique<BrowserTestServer>();
}

// Left empty, so the engine, the loaded form and the server carry over into later suites.
void BrowserTest::TearDownTestSuite() {}

void BrowserTest::SetUp() {
  g_seen.clear();
  g_answers.clear();
  server().clearRequests();
}

void BrowserTest::TearDown() { g_answers.clear(); }

BrowserTestServer& BrowserTest::server() { return *g_server; }

pw::WindowHandle BrowserTest::loadForm() {
  Engine& engine = Engine::instance();
  // Loads the form only on the first call, through a kLoadForm notification, then pumps for up to
  // 5000 ms until the web view exists and is mapped.
  if (!engine.isLoaded(kForm)) {
    forms::LoadFormRequest r{kForm, 0, 0};
    EXPECT_EQ(runtimeNotify(forms::notifycode::kLoadForm, reinterpret_cast<std::intptr_t>(&r), 0), 0);
    EXPECT_TRUE(qelto::testing::pumpUntil([&] { return view() && gtk_widget_get_mapped(GTK_WIDGET(view())); }, 5000));
  }
  return browserWindow();
}

pw::WindowHandle BrowserTest::browserWindow() { return Engine::instance().itemWindow(kForm, kBrowser); }

WebKitWebView* BrowserTest::view() {
  pw::WindowHandle w = browserWindow();
  GtkWidget* widget = w ? pw::hostedWidget(w) : nullptr;
  return widget ? WEBKIT_WEB_VIEW(widget) : nullptr;
}

std::string BrowserTest::readText(int property) {
  return takeText(Engine::instance().readProperty(kForm, kBrowser, property, 0));
}

std::uint32_t BrowserTest::readWord(int property) {
  // Keeps the low 32 bits of the word the engine answers.
  return static_cast<std::uint32_t>(Engine::instance().readProperty(kForm, kBrowser, property, 0));
}

void BrowserTest::writeText(int property, const std::string& text) {
  Text t = newText(text);
  // The text's pointer is split into low and high 32-bit halves for writeProperty, and the text is
  // freed right after the write.
  std::uint64_t words = forms::pointerWords(t);
  Engine::instance().writeProperty(kForm, kBrowser, property, 0, static_cast<std::uint32_t>(words),
                                   static_cast<std::uint32_t>(words >> 32));
  runtimeFree(t);
}

void BrowserTest::writeWord(int property, std::uint32_t value) {
  Engine::instance().writeProperty(kForm, kBrowser, property, 0, value, 0);
}

std::vector<SeenEvent>& BrowserTest::seen() { return g_seen; }

std::vector<SeenEvent> BrowserTest::seenOf(int event) {
  std::vector<SeenEvent> out;
  for (const SeenEvent& e : g_seen)
    if (e.event == event) out.push_back(e);
  return out;
}

std::map<int, std::function<Answer(const SeenEvent&)>>& BrowserTest::answers() { return g_answers; }

bool BrowserTest::waitFor(int event, int count, int timeoutMs) {
  // Counts every event of that index recorded since the last clear, so a count of 2 waits for a
  // second occurrence.
  return qelto::testing::pumpUntil([&] { return static_cast<int>(seenOf(event).size()) >= count; }, timeoutMs);
}

void BrowserTest::open(const std::string& address) {
  // Clears first, so the wait below counts only the DocumentReady of this load.
  g_seen.clear();
  writeText(kUrl, address);
  ASSERT_TRUE(waitFor(kDocumentReady)) << "no DocumentReady for " << address;
}

std::string BrowserTest::script(const std::string& code) {
  struct Result {
    bool done = false;
    std::string value;
  } result;
  // Evaluation is asynchronous: the callback stores the value as a string, or "error: " followed
  // by the message, and then sets done, which the pump below waits for for up to 10 s.
  webkit_web_view_evaluate_javascript(
      view(), code.c_str(), -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* res, gpointer data) {
        auto* r = static_cast<Result*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), res, &error);
        if (value) {
          char* s = jsc_value_to_string(value);
          r->value = s ? s : "";
          g_free(s);
          g_object_unref(value);
        } else {
          r->value = std::string("error: ") + (error ? error->message : "?");
          if (error) g_error_free(error);
        }
        r->done = true;
      },
      &result);
  EXPECT_TRUE(qelto::testing::pumpUntil([&] { return result.done; }, 10000)) << "script did not finish: " << code;
  return result.value;
}

pw::Point BrowserTest::onScreen(int x, int y) {
  // Adds the client area's screen origin to the given point.
  pw::Rect r = pw::clientScreenRect(browserWindow());
  return {r.left + x, r.top + y};
}

void BrowserTest::click(int x, int y) {
  pw::Point p = onScreen(x, y);
  qelto::testing::run("xdotool mousemove " + qelto::testing::devicePoint(p.x, p.y) + " click 1");
}

std::vector<int> webProcesses() {
  // Every descendant of this process named like WebKit's web process.
  std::map<int, int> parent;
  std::map<int, std::string> name;
  if (DIR* d = opendir("/proc")) {
    while (dirent* e = readdir(d)) {
      int pid = std::atoi(e->d_name);
      if (pid <= 0) continue;
      std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
      std::string line;
      std::getline(stat, line);
      // A stat line looks like "123 (name) S 100 ...": the name is taken between the first "(" and
      // the last ")", and close+4 skips ") S " to reach the parent id, 100.
      std::size_t open = line.find('('), close = line.rfind(')');
      if (open == std::string::npos || close == std::string::npos) continue;
      name[pid] = line.substr(open + 1, close - open - 1);
      parent[pid] = std::atoi(line.c_str() + close + 4);
    }
    closedir(d);
  }
  std::vector<int> out;
  int self = getpid();
  for (const auto& [pid, n] : name) {
    // The kernel keeps at most 15 characters of a process name, so the prefix is matched in that
    // truncated form.
    if (n.rfind("WebKitWebProces", 0) != 0) continue;
    // Walks up through the recorded parents, stopping at pid 1 or at a parent not seen in /proc,
    // and keeps the process if this process is among its ancestors.
    for (int p = parent[pid]; p > 1; p = parent.count(p) ? parent[p] : 0)
      if (p == self) {
        out.push_back(pid);
        break;
      }
  }
  return out;
}

}  // namespace qelto::controls::testing
