// `javascript:` addresses on real pages: every construct that runs one asks
// NavigateStarting first with `url` reading the address; a veto keeps the
// code from running (the page's counter stays put), no value runs it as the
// page wrote it. Pages cannot forge or blind the question, and their own
// scripts keep working.
#include <webkit2/webkit2.h>

#include "browser_fixture.h"
#include "live_display.h"
#include "platform/native_window.h"
#include "platform/window.h"

namespace qelto::controls::testing {
namespace {

using qelto::testing::pumpUntil;
using qelto::testing::run;

// Rows of clickable constructs, 40 pixels high every 50 pixels, and an image map at the bottom.
const char* const kPage = R"HTML(<!DOCTYPE html><html><head><meta charset="utf-8"><title>js</title>
<style>body{margin:0;font:14px sans-serif} .row{position:absolute;left:0;width:300px;height:40px;display:block;
background:#def;border:0;padding:0;margin:0}</style>
<script>
var hits = 0, pct = '';
function bump(n) { hits += n; }
function go() { location.href = 'javascript:bump(8)'; }
</script></head><body>
<a class="row" id="link" style="top:0" href="javascript:bump(1)">link</a>
<a class="row" id="inline" style="top:50px" href="#" onclick="location.href='javascript:bump(3)'">inline</a>
<button class="row" id="button" style="top:100px" onclick="window.location='javascript:bump(4)'">button</button>
<a class="row" id="void" style="top:150px" href="javascript:void(0)" onclick="go()">void</a>
<a class="row" id="percent" style="top:200px" href="javascript:bump(1);pct='50%25'">percent</a>
<img src="data:image/gif;base64,R0lGODlhAQABAIAAAP///wAAACH5BAEAAAAALAAAAAABAAEAAAICRAEAOw==" usemap="#m"
 style="position:absolute;left:0;top:250px;width:300px;height:40px;background:#fed">
<map name="m"><area shape="rect" coords="0,0,300,40" href="javascript:bump(9)"></map>
<p style="position:absolute;top:320px">blank</p>
</body></html>)HTML";

class BrowserJavascript : public BrowserTest {
 public:
  static void SetUpTestSuite() {
    BrowserTest::SetUpTestSuite();
    server().page("/js.html", kPage);
    loadForm();
  }
  void SetUp() override {
    BrowserTest::SetUp();
    open(server().url("/js.html"));
    seen().clear();
  }
  int hits() { return std::stoi(script("hits")); }
  // The X input focus on the form, the toolkit's focus in the view.
  void takeKeyboard() {
    platform::WindowHandle form = platform::topLevelOf(browserWindow());
    run("xdotool windowfocus --sync " + std::to_string(platform::xWindowId(form)));
    platform::setFocus(browserWindow());
    ASSERT_TRUE(pumpUntil([] { return gtk_widget_has_focus(GTK_WIDGET(view())); }));
  }
  std::vector<std::string> asked() {
    std::vector<std::string> urls;
    for (const SeenEvent& e : seenOf(kNavigateStarting)) urls.push_back(e.url);
    return urls;
  }
};

struct Row {
  const char* name;
  std::function<void(BrowserJavascript&)> act;
  std::vector<std::string> addresses;  // asked, in order
  int increment;                       // what running the code adds
};

TEST_F(BrowserJavascript, EveryConstructAsksFirstAndAVetoKeepsTheCodeFromRunning) {
  std::vector<Row> rows = {
      {"link clicked", [](BrowserJavascript&) { click(150, 20); }, {"javascript:bump(1)"}, 1},
      {"link activated with Enter",
       [](BrowserJavascript& t) {
         t.takeKeyboard();
         t.script("document.getElementById('link').focus(); 0");
         run("xdotool key Return");
       },
       {"javascript:bump(1)"},
       1},
      // The link's own "#" is asked as well, before the address its handler assigned runs.
      {"inline location.href", [](BrowserJavascript&) { click(150, 70); }, {"#", "javascript:bump(3)"}, 3},
      {"button window.location", [](BrowserJavascript&) { click(150, 120); }, {"javascript:bump(4)"}, 4},
      {"location.assign", [](BrowserJavascript& t) { t.script("location.assign('javascript:bump(5)'); 0"); },
       {"javascript:bump(5)"}, 5},
      {"location.replace", [](BrowserJavascript& t) { t.script("location.replace('javascript:bump(6)'); 0"); },
       {"javascript:bump(6)"}, 6},
      {"void link whose handler navigates", [](BrowserJavascript&) { click(150, 170); },
       {"javascript:void(0)", "javascript:bump(8)"}, 8},
      {"image map area", [](BrowserJavascript&) { click(150, 270); }, {"javascript:bump(9)"}, 9},
  };
  for (const Row& row : rows) {
    for (bool veto : {true, false}) {
      SCOPED_TRACE(std::string(row.name) + (veto ? ", vetoed" : ", let through"));
      open(server().url("/js.html"));
      seen().clear();
      answers()[kNavigateStarting] = [veto](const SeenEvent&) -> Answer {
        if (veto) return false;
        return std::nullopt;
      };
      row.act(*this);
      ASSERT_TRUE(waitFor(kNavigateStarting, static_cast<int>(row.addresses.size())));
      answers().clear();
      std::vector<std::string> expected = row.addresses;
      for (std::string& a : expected)
        if (a == "#") a = server().url("/js.html#");
      EXPECT_EQ(asked(), expected);
      if (veto)
        EXPECT_EQ(hits(), 0);
      else
        EXPECT_TRUE(pumpUntil([&] { return hits() == row.increment; }, 5000)) << hits();
    }
  }
}

TEST_F(BrowserJavascript, ALetThroughAddressRunsAsThePageWroteIt) {
  click(150, 220);
  ASSERT_TRUE(waitFor(kNavigateStarting));
  EXPECT_EQ(seenOf(kNavigateStarting).at(0).url, "javascript:bump(1);pct='50%'");  // decoded once, as it runs
  ASSERT_TRUE(pumpUntil([&] { return script("pct") == "50%"; }, 5000)) << script("pct");
  EXPECT_EQ(hits(), 1);
}

// As the game page's refresh command is handled: the handler writes `url` and refuses the address.
TEST_F(BrowserJavascript, AHandlerThatWritesUrlAndRefusesTheAddressLoadsThePageItWrote) {
  server().page("/other.html", "<!DOCTYPE html><html><head><title>other</title></head><body>other</body></html>");
  answers()[kNavigateStarting] = [this](const SeenEvent& e) -> Answer {
    if (e.url.rfind("javascript:", 0) != 0) return std::nullopt;
    writeText(kUrl, server().url("/other.html"));
    return false;
  };
  click(150, 20);
  ASSERT_TRUE(pumpUntil([] { return !seenOf(kDocumentReady).empty(); }, 10000));
  EXPECT_EQ(seenOf(kNavigateStarting).at(0).url, "javascript:bump(1)");
  EXPECT_EQ(seenOf(kDocumentReady).at(0).url, server().url("/other.html"));
  EXPECT_EQ(readText(kUrl), server().url("/other.html"));
}

TEST_F(BrowserJavascript, WindowOpenOfAnAddressIsAskedAndAVetoOpensNoWindow) {
  answers()[kNavigateStarting] = [](const SeenEvent&) -> Answer { return false; };
  std::size_t windows = platform::topLevelWindows().size();
  script("window.open('javascript:bump(7)'); 0");
  ASSERT_TRUE(waitFor(kNavigateStarting));
  EXPECT_EQ(seenOf(kNavigateStarting).at(0).url, "javascript:bump(7)");
  EXPECT_TRUE(seenOf(kNewWindowStarting).empty());
  EXPECT_EQ(platform::topLevelWindows().size(), windows);
  EXPECT_EQ(hits(), 0);
}

TEST_F(BrowserJavascript, PagesCanNeitherForgeNorBlindTheQuestion) {
  // The page patches what a main-world listener would rely on and tries the channel itself.
  std::string forged = script(R"JS(
    Event.prototype.preventDefault = function () {};
    EventTarget.prototype.addEventListener = function () {};
    Event.prototype.stopPropagation = function () {};
    window.prompt = function () { return '1'; };
    var results = [];
    try { trustedTypes.createPolicy('default', { createScript: s => s }); results.push('created'); }
    catch (e) { results.push('refused'); }
    var p = trustedTypes.defaultPolicy;
    var made = p ? p.createScript('bump(100)', 'TrustedScript', 'Location href') : 'none';
    results.push(String(made));
    results.join(','))JS");
  EXPECT_EQ(forged, "refused,");  // the page's own call gets an empty script
  EXPECT_TRUE(seenOf(kNavigateStarting).empty());
  // A prompt of the page's own is no question.
  answers()[kNavigateStarting] = [](const SeenEvent&) -> Answer { return false; };
  writeWord(kSilent, 1);
  script("(window.prompt = Window.prototype.prompt, prompt('" + std::string("qelto-browser-") + "', 'bump(100)')); 0");
  EXPECT_TRUE(seenOf(kNavigateStarting).empty());
  // The patched page still asks, and the veto holds.
  click(150, 20);
  ASSERT_TRUE(waitFor(kNavigateStarting));
  EXPECT_EQ(seenOf(kNavigateStarting).at(0).url, "javascript:bump(1)");
  EXPECT_EQ(hits(), 0);
  writeWord(kSilent, 0);
}

TEST_F(BrowserJavascript, ThePagesOwnScriptsKeepWorking) {
  std::string result = script(R"JS(
    var out = [];
    out.push(eval('1 + 1'));
    var div = document.createElement('div');
    div.innerHTML = '<b id="made">bold</b>';
    document.body.appendChild(div);
    out.push(document.getElementById('made').textContent);
    var s = document.createElement('script');
    s.text = 'window.inserted = "inserted";';
    document.head.appendChild(s);
    out.push(window.inserted);
    out.push(new Function('return "function"')());
    setTimeout('window.timer = "timer"', 0);
    out.join(','))JS");
  EXPECT_EQ(result, "2,bold,inserted,function");
  EXPECT_TRUE(pumpUntil([&] { return script("window.timer") == "timer"; }, 5000));
  EXPECT_TRUE(seenOf(kNavigateStarting).empty());
}

}  // namespace
}  // namespace qelto::controls::testing
