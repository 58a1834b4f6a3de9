// What the browser control's display tests share: the test form with its
// browser built by the form engine, handlers that note every event with what
// `url`, `StatusText` and `Caption` read inside it and answer as a test asks,
// one web server on loopback, and ways to act on the page like a user
// (xdotool) and to look into it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "browser_test_server.h"
#include "forms/event_dispatch.h"
#include "platform/geometry.h"
#include "platform/message.h"

typedef struct _WebKitWebView WebKitWebView;

namespace qelto::controls::testing {

using qelto::testing::BrowserTestServer;

constexpr std::uint32_t kForm = 0x52010001, kBrowser = 0x16010001;

enum Event : int {
  kNavigateStarting, kNavigateDone, kLoadStarted, kLoadProgress, kLoadDone, kDocumentReady,
  kStatusTextChanged, kTitleChanged, kCommandStateChanged, kNewWindowStarting,
};
// Own property indexes as the form reads them (global index).
enum Property : int { kFontSize = 8, kOffline, kSilent, kUrl, kStatusText, kCaption, kPreview };

struct SeenEvent {
  int event;
  std::vector<std::uint64_t> args;
  std::string url, statusText, caption;  // read inside the handler
};

// A handler's answer: nothing, or a boolean.
using Answer = std::optional<bool>;

class BrowserTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  static BrowserTestServer& server();

  // Loads the form (if not loaded) and answers the browser's window.
  static platform::WindowHandle loadForm();
  static platform::WindowHandle browserWindow();
  static WebKitWebView* view();

  // Property access through the engine, as the shell does it.
  static std::string readText(int property);
  static std::uint32_t readWord(int property);
  static void writeText(int property, const std::string& text);
  static void writeWord(int property, std::uint32_t value);

  // Events seen since the last clear, and handler answers by event.
  static std::vector<SeenEvent>& seen();
  static std::vector<SeenEvent> seenOf(int event);
  static std::map<int, std::function<Answer(const SeenEvent&)>>& answers();

  // Writes `url` and waits for DocumentReady of that address (the events of the load are kept).
  static void open(const std::string& address);
  // Waits until an event with this index has been seen (count times in all).
  static bool waitFor(int event, int count = 1, int timeoutMs = 10000);
  // Runs script in the page and answers its result as a text.
  static std::string script(const std::string& code);
  // The screen point of a point in the browser's client area.
  static platform::Point onScreen(int x, int y);
  static void click(int x, int y);
};

// Process ids of the web processes this process started.
std::vector<int> webProcesses();

}  // namespace qelto::controls::testing
