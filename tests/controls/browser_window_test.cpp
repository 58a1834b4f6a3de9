// Windows a page opens, the view's own dialogs, text size, and a web process
// that dies: what the form's handlers and the user see.
#include <arpa/inet.h>
#include <algorithm>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include "browser_fixture.h"
#include "forms/engine.h"
#include "live_display.h"
#include "platform/foreign_widget_host.h"
#include "platform/gbk.h"
#include "platform/message_queue.h"
#include "platform/native_window.h"
#include "platform/window.h"

namespace qelto::controls::testing {
namespace {

using qelto::testing::pumpUntil;
using qelto::testing::run;
namespace pw = qelto::platform;

// A loopback port nobody listens on.
int closedPort() {
  // Binding to port 0 lets the kernel pick a free loopback port. The port is read back with
  // getsockname, and the socket is closed without listening, so connections to it are refused.
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  close(s);
  return ntohs(a.sin_port);
}

// The _blank link is a 300×40 block at the page's top-left, so (150, 20) is its centre; the
// paragraph at 300 px lies off the link.
const char* const kOpener = R"HTML(<!DOCTYPE html><html><head><meta charset="utf-8"><title>opener</title>
<style>body{margin:0} a{position:absolute;left:0;width:300px;height:40px;display:block;background:#def}</style>
</head><body>
<a id="blank" style="top:0" href="/popup.html?blank" target="_blank">blank</a>
<p style="position:absolute;top:300px">text</p>
</body></html>)HTML";

class BrowserWindows : public BrowserTest {
 protected:
  static void SetUpTestSuite() {
    BrowserTest::SetUpTestSuite();
    server().page("/opener.html", kOpener);
    // The popup's title is the text the new window's caption is later checked against.
    server().page("/popup.html", "<!DOCTYPE html><html><head><title>弹出窗口</title></head><body>"
                                 "<script>var opened = 1;</script>popup</body></html>");
    server().page("/text.html", "<!DOCTYPE html><html><head><title>text</title></head><body style='margin:0'>"
                                "<span id=t style='font:16px sans-serif'>Measure this text</span></body></html>");
    loadForm();
  }
  // Each test gets a newly loaded form that shows the opener, with no events recorded. It also
  // gets a snapshot of the top-level windows, against which newWindows() tells which windows the
  // test opened.
  void SetUp() override {
    BrowserTest::SetUp();
    loadForm();
    open(server().url("/opener.html"));
    seen().clear();
    windowsBefore_ = pw::topLevelWindows();
  }
  void TearDown() override {
    // Windows the test opened are destroyed so they do not outlive it.
    for (pw::WindowHandle w : newWindows()) pw::destroyWindow(w);
    BrowserTest::TearDown();
  }
  std::vector<pw::WindowHandle> newWindows() {
    std::vector<pw::WindowHandle> out;
    for (pw::WindowHandle w : pw::topLevelWindows())
      if (std::find(windowsBefore_.begin(), windowsBefore_.end(), w) == windowsBefore_.end()) out.push_back(w);
    return out;
  }
  // Hovering before the click sets the status text to the link's target, which NewWindowStarting
  // then reports. The wait makes sure the text is set before any click.
  void hoverLink() {
    pw::Point p = onScreen(150, 20);
    run("xdotool mousemove " + qelto::testing::devicePoint(p.x, p.y));
    ASSERT_TRUE(pumpUntil([] { return readText(kStatusText) == server().url("/popup.html?blank"); }));
  }
  std::vector<pw::WindowHandle> windowsBefore_;
};

TEST_F(BrowserWindows, AnswersToNewWindowStartingDecideWhetherAWindowOpens) {
  struct Case {
    const char* name;
    Answer answer;
    bool opens;
  } cases[] = {{"false", false, false}, {"no value", std::nullopt, true}, {"true", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Windows from the previous case are closed, so each case counts new windows from zero.
    for (pw::WindowHandle w : newWindows()) pw::destroyWindow(w);
    server().clearRequests();
    seen().clear();
    answers()[kNewWindowStarting] = [&](const SeenEvent&) { return c.answer; };
    hoverLink();
    run("xdotool click 1");
    ASSERT_TRUE(waitFor(kNewWindowStarting));
    // StatusText inside the handler: the link under the pointer.
    EXPECT_EQ(seenOf(kNewWindowStarting).at(0).statusText, server().url("/popup.html?blank"));
    if (c.opens) {
      ASSERT_TRUE(pumpUntil([&] {
        auto w = newWindows();
        // The caption is compared through the _gbk literal, the encoding in which windowText
        // returns it.
        return w.size() == 1 && pw::isVisible(w[0]) && pw::windowText(w[0]) == "弹出窗口"_gbk;
      }, 10000));
      EXPECT_TRUE(pumpUntil([] { return server().count("/popup.html?blank") == 1; }));
    } else {
      // The opener's next load shows that the refused window asked for nothing.
      open(server().url("/opener.html"));
      EXPECT_TRUE(newWindows().empty());
      EXPECT_EQ(server().count("/popup.html?blank"), 0);
    }
    EXPECT_EQ(readText(kUrl), server().url("/opener.html"));  // the opener stays
  }
}

TEST_F(BrowserWindows, ScriptWindowsAreAskedTooAndARefusalRequestsNothing) {
  answers()[kNewWindowStarting] = [](const SeenEvent&) -> Answer { return false; };
  // A refused window.open returns null to the script.
  EXPECT_EQ(script("String(window.open('/popup.html?script'))"), "null");
  ASSERT_TRUE(waitFor(kNewWindowStarting));
  // A window opened by script has no link behind it, so the event's status text is just what the
  // control shows at that moment.
  EXPECT_EQ(seenOf(kNewWindowStarting).at(0).statusText, readText(kStatusText));
  open(server().url("/opener.html"));
  EXPECT_EQ(server().count("/popup.html?script"), 0);
  EXPECT_TRUE(newWindows().empty());

  // Let through: the window opens on the page, related to the opener.
  answers().clear();
  // The window is opened under a name and with a width, so it can be found again and its size
  // checked; the trailing 0 gives the script a plain result.
  script("window.open('/popup.html?script', 'named', 'width=320,height=200'); 0");
  ASSERT_TRUE(pumpUntil([&] { return newWindows().size() == 1 && pw::isVisible(newWindows()[0]); }, 10000));
  EXPECT_TRUE(pumpUntil([] { return server().count("/popup.html?script") == 1; }));
  pw::WindowHandle w = newWindows()[0];
  // The client area takes the width the page asked for.
  EXPECT_EQ(pw::clientRect(w).width(), 320);
  // The page closes its own window.
  script("window.open('', 'named').close(); 0");
  EXPECT_TRUE(pumpUntil([&] { return !pw::isWindow(w); }, 5000));
}

TEST_F(BrowserWindows, AJavascriptAddressLetThroughInWindowOpenRunsInTheNewWindow) {
  // Running twice would show "ran 2".
  std::string code = "window.runs = (window.runs || 0) + 1; document.title = 'ran ' + runs";
  script("window.open(\"javascript:" + code + "\"); 0");
  ASSERT_TRUE(waitFor(kNewWindowStarting));
  // The javascript: address is asked about once, like any other navigation.
  ASSERT_EQ(seenOf(kNavigateStarting).size(), 1u);
  EXPECT_EQ(seenOf(kNavigateStarting).at(0).url, "javascript:" + code);
  ASSERT_TRUE(pumpUntil([&] { return newWindows().size() == 1 && pw::windowText(newWindows()[0]) == "ran 1"; }, 10000));
  // Waits a little longer, so a second run of the code, if any, would have turned the title into
  // "ran 2".
  qelto::testing::pumpFor(300);
  EXPECT_EQ(pw::windowText(newWindows()[0]), "ran 1");
}

TEST_F(BrowserWindows, FontSizeIsClampedToItsStepsAndScalesTheText) {
  open(server().url("/text.html"));
  // The width of the measured span in CSS pixels, read from the page.
  auto width = [&] { return std::stod(script("document.getElementById('t').getBoundingClientRect().width")); };
  double normal = width();
  // 7 is above the largest step, so it is stored as 4.
  writeWord(kFontSize, 7);
  EXPECT_EQ(readWord(kFontSize), 4u);
  // At the largest step the span is more than 30% wider than at the starting size, which step 2
  // later restores.
  ASSERT_TRUE(pumpUntil([&] { return width() > normal * 1.3; })) << width() << " vs " << normal;
  double largest = width();
  // -3 reaches the control as a 32-bit word; the engine reads it as negative, and the control
  // stores 0.
  writeWord(kFontSize, static_cast<std::uint32_t>(-3));  // the engine makes a negative choice 0
  EXPECT_EQ(readWord(kFontSize), 0u);
  ASSERT_TRUE(pumpUntil([&] { return width() < normal * 0.85; })) << width() << " vs " << normal;
  EXPECT_LT(width(), largest);
  writeWord(kFontSize, 2);
  // Step 2 brings the width back to within half a pixel of the first measure.
  EXPECT_TRUE(pumpUntil([&] { return std::abs(width() - normal) < 0.5; }));
}

TEST_F(BrowserWindows, SilentAndOfflineAreStoredAndReadBack) {
  for (int property : {kSilent, kOffline}) {
    // Both properties start off on the freshly loaded form.
    EXPECT_EQ(readWord(property), 0u);
    writeWord(property, 1);
    EXPECT_EQ(readWord(property), 1u);
    writeWord(property, 0);
    EXPECT_EQ(readWord(property), 0u);
  }
}

TEST_F(BrowserWindows, SilentDismissesTheDialogsOfThePage) {
  writeWord(kSilent, 1);
  // Alerts return at once, confirmations answer Cancel, prompts get an empty answer.
  EXPECT_EQ(script("alert('a'); [confirm('c'), prompt('p', 'd')].join(',')"), "false,");
  writeWord(kSilent, 0);
}

TEST_F(BrowserWindows, AFailedLoadEndsWithDocumentReadyForItsAddress) {
  writeWord(kSilent, 1);
  // Nothing listens on the port, so the connection is refused and the load fails.
  std::string address = "http://127.0.0.1:" + std::to_string(closedPort()) + "/nothing.html";
  open(address);
  // DocumentReady carries the address that failed to load.
  EXPECT_EQ(seenOf(kDocumentReady).at(0).url, address);
  // The control then shows its own error page text in the view.
  EXPECT_TRUE(pumpUntil([&] { return script("document.body.textContent").find("无法打开网页") != std::string::npos; }));
  EXPECT_EQ(seenOf(kDocumentReady).size(), 1u);  // the error page is no document of the page's
  writeWord(kSilent, 0);
}

TEST_F(BrowserWindows, TheViewsOwnDialogLetsPostedMessagesFlowWhileItIsOpen) {
  // A window of ours counting a private message posted to it.
  static int posted = 0;
  // The class is registered only if it is not yet registered, so repeated runs in one process
  // reuse it.
  if (!pw::isClassRegistered("BrowserTestCounter"))
    pw::registerClass({"BrowserTestCounter", [](pw::WindowHandle w, std::uint32_t id, pw::MessageParam a,
                                               pw::MessageParam b) -> pw::MessageResult {
                         // Only this private message is counted, and every message goes on to the
                         // default procedure.
                         if (id == 0x8123) ++posted;
                         return pw::defaultProcedure(w, id, a, b);
                       }, 0});
  pw::CreateParams cp;
  cp.className = "BrowserTestCounter";
  cp.rect = pw::Rect::fromSize(0, 0, 10, 10);
  pw::WindowHandle counter = pw::createWindow(cp);
  bool open = false;
  // Records that the view is about to show a dialog; returning FALSE leaves the view to show its
  // own.
  gulong id = g_signal_connect(view(), "script-dialog", G_CALLBACK(+[](WebKitWebView*, WebKitScriptDialog*, gpointer p) {
                                 *static_cast<bool*>(p) = true;
                                 return FALSE;  // the view shows its own
                               }),
                               &open);
  bool returned = false;
  // The completion callback runs only once the script, and with it the alert, has returned.
  webkit_web_view_evaluate_javascript(view(), "alert('hello'); 1", -1, nullptr, nullptr, nullptr,
                                      [](GObject*, GAsyncResult*, gpointer r) { *static_cast<bool*>(r) = true; },
                                      &returned);
  ASSERT_TRUE(pumpUntil([&] { return open; }));
  // The counter is reset after the dialog is up, so only a message handled while the dialog is
  // open counts.
  posted = 0;
  pw::postMessage(counter, 0x8123);
  EXPECT_TRUE(pumpUntil([] { return posted == 1; }));
  EXPECT_FALSE(returned);  // the page still waits for its alert
  // The user answers it.
  run("xdotool windowfocus --sync " + std::to_string(pw::xWindowId(pw::topLevelOf(browserWindow()))));
  pw::setFocus(browserWindow());
  run("xdotool key Return");
  EXPECT_TRUE(pumpUntil([&] { return returned; }));
  g_signal_handler_disconnect(view(), id);
  pw::destroyWindow(counter);
}

TEST_F(BrowserWindows, DownloadsAreRefusedQuietlyAndTheContextMenuOpensNoWindow) {
  // An octet-stream response is one the view would otherwise start as a download.
  server().page("/file.bin", {std::string(1000, 'x'), "application/octet-stream", 200, {}});
  server().page("/download.html", "<!DOCTYPE html><html><body style='margin:0'><a href='/file.bin' "
                                  "style='display:block;width:300px;height:40px;background:#def'>file</a></body></html>");
  open(server().url("/download.html"));
  bool started = false;
  // download-started is a signal of the web context, so it is watched there rather than on the
  // view.
  gulong id = g_signal_connect(webkit_web_view_get_context(view()), "download-started",
                               G_CALLBACK(+[](WebKitWebContext*, WebKitDownload*, gpointer s) { *static_cast<bool*>(s) = true; }),
                               &started);
  seen().clear();
  click(150, 20);
  ASSERT_TRUE(waitFor(kNavigateStarting));
  EXPECT_EQ(seenOf(kNavigateStarting).at(0).url, server().url("/file.bin"));
  // The file is requested, so the refusal comes with the response and not before the request.
  ASSERT_TRUE(pumpUntil([] { return server().count("/file.bin") == 1; })) << ::testing::PrintToString(server().requests());
  // Loading the page again gives any download or window from the refused response time to show
  // before the checks.
  open(server().url("/download.html"));  // the refused response changed nothing meanwhile
  EXPECT_FALSE(started);
  EXPECT_TRUE(newWindows().empty());
  g_signal_handler_disconnect(webkit_web_view_get_context(view()), id);

  // The context menu of a link: no entry that opens a window, downloads or inspects.
  std::vector<WebKitContextMenuAction> actions;
  bool shown = false;
  // The signal carries one pointer of user data, so both results travel through this struct.
  struct Seen {
    std::vector<WebKitContextMenuAction>* actions;
    bool* shown;
  } seenMenu{&actions, &shown};
  id = g_signal_connect(view(), "context-menu",
                        G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer p) {
                          auto* s = static_cast<Seen*>(p);
                          // Records the stock action of every item in the menu the view built.
                          for (GList* l = webkit_context_menu_get_items(menu); l; l = l->next)
                            s->actions->push_back(webkit_context_menu_item_get_stock_action(
                                static_cast<WebKitContextMenuItem*>(l->data)));
                          *s->shown = true;
                          return TRUE;  // not shown on the screen
                        }),
                        &seenMenu);
  pw::Point p = onScreen(150, 20);
  // Moving and right-clicking in one xdotool call opens the menu over the link.
  run("xdotool mousemove " + qelto::testing::devicePoint(p.x, p.y) + " click 3");
  ASSERT_TRUE(pumpUntil([&] { return shown; }));
  EXPECT_FALSE(actions.empty());
  for (WebKitContextMenuAction a : {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
                                    WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK,
                                    WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT})
    EXPECT_EQ(std::count(actions.begin(), actions.end(), a), 0) << a;
  g_signal_handler_disconnect(view(), id);
}

// A web process killed under the page: the page comes back once; killed again
// within half a minute, the page offers a reload link instead of loading again.
TEST_F(BrowserWindows, ZAKilledWebProcessIsRecoveredOnceThenAMessageIsShown) {
  forms::Engine::instance().destroyForm(kForm);  // a control of its own, with no crash behind it
  loadForm();
  open(server().url("/text.html"));
  server().clearRequests();
  // Kills every web process below the test at once.
  auto kill = [] {
    std::vector<int> pids = webProcesses();
    ASSERT_FALSE(pids.empty());
    for (int pid : pids) ::kill(pid, SIGKILL);
  };
  kill();
  // After the first kill the control loads the page again, which shows as one request.
  ASSERT_TRUE(pumpUntil([] { return server().count("/text.html") == 1; }, 10000));
  ASSERT_TRUE(pumpUntil([&] { return script("document.title") == "text"; }, 10000));
  kill();
  // A second kill soon after makes the control show its message page instead of loading again.
  ASSERT_TRUE(pumpUntil([&] { return script("document.body.textContent").find("网页进程意外终止") != std::string::npos; },
                        10000));
  // The message page's first link points at the page that was shown.
  EXPECT_EQ(script("document.links[0].href"), server().url("/text.html"));
  EXPECT_EQ(server().count("/text.html"), 1);  // no third load
  forms::Engine::instance().destroyForm(kForm);
}

}  // namespace
}  // namespace qelto::controls::testing
