// The browser control on real pages under Xvfb: the events a form's handlers
// get for loads, links, titles, status text and history, with their answers
// applied (the server's log shows what a veto kept from being requested).
#include <webkit2/webkit2.h>

#include "browser_fixture.h"
#include "forms/component_types.h"
#include "forms/control_interface.h"
#include "forms/engine.h"
#include "forms/unit_data.h"
#include "frame/runtime.h"
#include "frame/values.h"
#include "live_display.h"
#include "platform/screenshot.h"
#include "platform/window.h"
#include "test_dirs.h"

#include <filesystem>

namespace qelto::controls::testing {
namespace {

using qelto::testing::pumpUntil;
using qelto::testing::run;
namespace pw = qelto::platform;

// Wraps a title and body in a full document. Every link is an absolutely placed 300×60 block, so
// the point (150, 30) is the centre of a link placed at left 0, top 0. The title is inserted
// unescaped.
std::string page(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html><html><head><meta charset='utf-8'><title>" + title +
         "</title><style>body{margin:0;font:16px sans-serif} a{display:block;position:absolute;width:300px;"
         "height:60px;background:#cde}</style></head><body>" + body + "</body></html>";
}

class BrowserEvents : public BrowserTest {
 protected:
  static void SetUpTestSuite() {
    BrowserTest::SetUpTestSuite();
    server().page("/first.html", page("First", "<p>first</p>"));
    server().page("/second.html", page("Second", "<p>second</p>"));
    // Has no title element, for the case where the caption falls back to the address.
    server().page("/untitled.html", "<!DOCTYPE html><html><body>no title</body></html>");
    server().page("/links.html", page("Links", "<a id=l href='/target.html' style='left:0;top:0'>go</a>"
                                               "<p style='position:absolute;top:200px'>away</p>"));
    server().page("/target.html", page("Target", "<p>target</p>"));
    loadForm();
  }
};

TEST_F(BrowserEvents, AWrittenSchemeLessAddressRaisesTheLoadEventsInOrder) {
  std::string address = server().url("/first.html");
  open("127.0.0.1:" + std::to_string(server().port()) + "/first.html");
  ASSERT_TRUE(waitFor(kTitleChanged));
  std::vector<int> order;
  // Progress, title, command-state and status-text events come in varying numbers and places, so
  // only the remaining events are compared in order.
  for (const SeenEvent& e : seen())
    if (e.event != kLoadProgress && e.event != kTitleChanged && e.event != kCommandStateChanged &&
        e.event != kStatusTextChanged)
      order.push_back(e.event);
  EXPECT_EQ(order, (std::vector<int>{kNavigateStarting, kLoadStarted, kNavigateDone, kLoadDone, kDocumentReady}));
  EXPECT_EQ(seenOf(kNavigateStarting).at(0).url, address);  // the target, with the scheme added
  EXPECT_EQ(seenOf(kNavigateDone).at(0).url, address);
  EXPECT_EQ(seenOf(kDocumentReady).at(0).url, address);
  // Progress: one argument, percentages up to 100.
  std::vector<SeenEvent> progress = seenOf(kLoadProgress);
  ASSERT_FALSE(progress.empty());
  for (const SeenEvent& p : progress) {
    ASSERT_EQ(p.args.size(), 1u);
    EXPECT_LE(p.args[0], 100u);
  }
  // The last progress event reports completion as 100.
  EXPECT_EQ(progress.back().args[0], 100u);
  // The title may change more than once while loading, so the wait is for the latest change to
  // read "First".
  ASSERT_TRUE(pumpUntil([] { return !seenOf(kTitleChanged).empty() && seenOf(kTitleChanged).back().caption == "First"; }));
  EXPECT_EQ(readText(kCaption), "First");
  EXPECT_EQ(readText(kUrl), address);
  // A single request shows the page was fetched once and not loaded again.
  EXPECT_EQ(server().count("/first.html"), 1);

  // A page without a title is named by its address.
  open(server().url("/untitled.html"));
  ASSERT_TRUE(pumpUntil([] { return readText(kCaption) == server().url("/untitled.html"); }));
}

TEST_F(BrowserEvents, NavigateStartingAnswersDecideWhetherALinkIsFollowed) {
  struct Case {
    const char* name;
    Answer answer;
    bool followed;
  } cases[] = {{"no value", std::nullopt, true}, {"true", true, true}, {"false", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(server().url("/links.html"));
    // Requests and events from opening the link page are cleared, so the checks below cover only
    // the click.
    server().clearRequests();
    seen().clear();
    // The handler captures the case by reference, which is valid while this iteration runs.
    // Answers are cleared right after the event so the later loads in this case are not vetoed.
    answers()[kNavigateStarting] = [&](const SeenEvent&) { return c.answer; };
    // The centre of the link placed at the page's top-left corner.
    click(150, 30);
    ASSERT_TRUE(waitFor(kNavigateStarting));
    EXPECT_EQ(seenOf(kNavigateStarting).at(0).url, server().url("/target.html"));  // the target, inside the handler
    answers().clear();
    if (c.followed) {
      ASSERT_TRUE(waitFor(kDocumentReady));
      EXPECT_EQ(readText(kUrl), server().url("/target.html"));
      EXPECT_EQ(server().count("/target.html"), 1);
    } else {
      // After the handler `url` reads the page still shown; the next load shows that nothing was asked for.
      EXPECT_EQ(readText(kUrl), server().url("/links.html"));
      // A complete later load gives any request for the vetoed link time to reach the server, so a
      // zero count afterwards means it was never sent.
      open(server().url("/second.html"));
      EXPECT_EQ(server().count("/target.html"), 0);
      // The single NavigateDone is that of the second page; the vetoed link produced none.
      EXPECT_EQ(seenOf(kNavigateDone).size(), 1u);
    }
  }
}

TEST_F(BrowserEvents, AVetoedWrittenAddressIsNotRequested) {
  open(server().url("/first.html"));
  // Lets every address through except one that contains "second".
  answers()[kNavigateStarting] = [](const SeenEvent& e) -> Answer { return e.url.find("second") == std::string::npos; };
  seen().clear();
  // A written `url` goes through NavigateStarting too, not only links inside the page.
  writeText(kUrl, server().url("/second.html"));
  ASSERT_TRUE(waitFor(kNavigateStarting));
  EXPECT_EQ(seenOf(kNavigateStarting).at(0).url, server().url("/second.html"));
  open(server().url("/target.html"));
  EXPECT_EQ(server().count("/second.html"), 0);
}

TEST_F(BrowserEvents, FramesAreAskedForTooAndAVetoedFrameIsNotRequested) {
  server().page("/frames.html", page("Frames", "<iframe src='/framed.html?a'></iframe><iframe src='/framed.html?b'></iframe>"));
  answers()[kNavigateStarting] = [](const SeenEvent& e) -> Answer {
    if (e.url.find("?b") != std::string::npos) return false;
    return std::nullopt;
  };
  open(server().url("/frames.html"));
  // Three asks are awaited: the page itself, then each frame in document order, as the comparison
  // below expects.
  ASSERT_TRUE(waitFor(kNavigateStarting, 3));
  std::vector<std::string> asked;
  for (const SeenEvent& e : seenOf(kNavigateStarting)) asked.push_back(e.url);
  EXPECT_EQ(asked, (std::vector<std::string>{server().url("/frames.html"), server().url("/framed.html?a"),
                                             server().url("/framed.html?b")}));
  // The frame answered with no value is fetched. The frame answered false is checked only after a
  // later full load.
  EXPECT_TRUE(pumpUntil([] { return server().count("/framed.html?a") == 1; }));
  open(server().url("/first.html"));
  EXPECT_EQ(server().count("/framed.html?b"), 0);
}

TEST_F(BrowserEvents, SilentAnswersAuthenticationRequestsWithoutCredentials) {
  // The page answers with 401 and a Basic challenge; its body carries the title "Denied".
  server().page("/auth.html", {page("Denied", "denied"), "text/html", 401, {{"WWW-Authenticate", "Basic realm=\"test\""}}});
  writeWord(kSilent, 1);
  // With Silent on, nobody is asked for credentials, so the 401 body is what gets shown and
  // titled.
  open(server().url("/auth.html"));  // DocumentReady: nobody was asked for a password
  EXPECT_TRUE(pumpUntil([] { return readText(kCaption) == "Denied"; }));
  // Silent is turned off again so it does not stay on for what follows.
  writeWord(kSilent, 0);
}

TEST_F(BrowserEvents, WritingTheCurrentAddressLoadsItAgain) {
  open(server().url("/first.html"));
  // Writing the address that is already shown is not ignored; the second write fetches the page
  // again.
  open(server().url("/first.html"));
  EXPECT_EQ(server().count("/first.html"), 2);
}

TEST_F(BrowserEvents, StatusTextFollowsTheLinkUnderThePointer) {
  open(server().url("/links.html"));
  // A point well below the link. The pointer starts here so the status text is empty before events
  // are recorded.
  pw::Point away = onScreen(150, 300);
  run("xdotool mousemove " + qelto::testing::devicePoint(away.x, away.y));
  // Not asserted, because if the status text was already empty nothing changes.
  pumpUntil([] { return readText(kStatusText).empty(); });
  seen().clear();
  pw::Point link = onScreen(150, 30);
  run("xdotool mousemove " + qelto::testing::devicePoint(link.x, link.y));
  ASSERT_TRUE(waitFor(kStatusTextChanged));
  // Over a link, the status text is the link's full address.
  EXPECT_EQ(seenOf(kStatusTextChanged).back().statusText, server().url("/target.html"));
  EXPECT_EQ(readText(kStatusText), server().url("/target.html"));  // kept after the event
  std::filesystem::create_directories(qelto::testing::binaryDir() / "test-output");
  // Saves the screen with the pointer on the link, to look at after the run.
  pw::saveScreenScreenshot((qelto::testing::binaryDir() / "test-output/browser-links.png").string());
  run("xdotool mousemove " + qelto::testing::devicePoint(away.x, away.y));
  // Two StatusTextChanged events have arrived since the clear: one onto the link and one off it.
  ASSERT_TRUE(waitFor(kStatusTextChanged, 2));
  EXPECT_EQ(seenOf(kStatusTextChanged).back().statusText, "");
  // Writing the read-only texts changes nothing.
  writeText(kStatusText, "written");
  writeText(kCaption, "written");
  EXPECT_EQ(readText(kStatusText), "");
  EXPECT_EQ(readText(kCaption), "Links");
}

TEST_F(BrowserEvents, CommandStateFollowsTheHistory) {
  open(server().url("/first.html"));
  open(server().url("/second.html"));
  // Going back is only possible once the second page is in the history.
  ASSERT_TRUE(pumpUntil([] { return webkit_web_view_can_go_back(view()); }));
  seen().clear();
  webkit_web_view_go_back(view());
  // Back: forward becomes possible (command 0, enabled 1).
  ASSERT_TRUE(pumpUntil([] {
    // Each CommandStateChanged carries a command and its state; going back must at some point
    // report {0, 1}.
    for (const SeenEvent& e : seenOf(kCommandStateChanged))
      if (e.args == std::vector<std::uint64_t>{0, 1}) return true;
    return false;
  }, 10000));
  // The back navigation then finishes on the first page.
  ASSERT_TRUE(waitFor(kDocumentReady));
  EXPECT_EQ(readText(kUrl), server().url("/first.html"));
}

TEST_F(BrowserEvents, StoredValuesComeFromUnitDataAndGoBackIntoIt) {
  // Ids of a form and its browser item. Their stored unit data is checked below: font size 3,
  // Offline and Silent on, and a data address.
  constexpr std::uint32_t kStoredForm = 0x52010002, kStoredBrowser = 0x16010011;
  forms::Engine& engine = forms::Engine::instance();
  forms::LoadFormRequest r{kStoredForm, 0, 0};
  // The form is loaded through the runtime's notification entry, which reports success as 0.
  ASSERT_EQ(runtimeNotify(forms::notifycode::kLoadForm, reinterpret_cast<std::intptr_t>(&r), 0), 0);
  auto word = [&](int property) { return engine.readProperty(kStoredForm, kStoredBrowser, property, 0); };
  auto text = [&](int property) {
    // A text property comes back as a pointer held in the integer result. A null pointer reads as
    // empty, and the buffer is handed back through runtimeFree.
    auto* t = reinterpret_cast<char*>(static_cast<std::uintptr_t>(engine.readProperty(kStoredForm, kStoredBrowser, property, 0)));
    std::string s = t ? t : "";
    runtimeFree(t);
    return s;
  };
  EXPECT_EQ(word(kFontSize), 3u);
  EXPECT_EQ(word(kOffline), 1u);
  EXPECT_EQ(word(kSilent), 1u);
  EXPECT_EQ(text(kStatusText), "");  // empty before any status text
  // The stored address is opened at creation.
  EXPECT_TRUE(pumpUntil([&] { return text(kCaption) == "from unit"; }, 10000)) << text(kCaption);

  // GetAllProperties: version 1 and the values as they are now.
  pw::WindowHandle w = engine.itemWindow(kStoredForm, kStoredBrowser);
  // Fetches the control type's operation that writes all properties back as a unit data block. The
  // block is then parsed with the same schema the control is created from.
  auto all = forms::controlOperation<forms::GetAllPropertiesOp>(forms::findComponentType(forms::kHtmlViewerType),
                                                                forms::op::kGetAllProperties);
  ASSERT_TRUE(all);
  std::optional<forms::UnitData> unit =
      forms::readUnitData(*forms::unitDataSchema(forms::kHtmlViewerType), all(w));
  ASSERT_TRUE(unit);
  EXPECT_EQ(unit->version, 1u);
  EXPECT_EQ(unit->integer(forms::htmlviewer::kFontSize), 3);
  EXPECT_EQ(unit->integer(forms::htmlviewer::kOffline), 1);
  EXPECT_EQ(unit->integer(forms::htmlviewer::kSilent), 1);
  EXPECT_EQ(unit->text(forms::htmlviewer::kUrl), "data:text/html,<title>from unit</title>");
  engine.destroyForm(kStoredForm);

  // A block of a later version makes creation fail, with no window left behind.
  auto create = forms::controlOperation<forms::CreateControlOp>(forms::findComponentType(forms::kHtmlViewerType),
                                                                forms::op::kCreate);
  // A block the control must refuse; creation then returns 0.
  const std::uint8_t later[] = {2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  forms::CreateControlParams p;
  p.unitData = later;
  p.style = forms::createstyle::kChild | forms::createstyle::kVisible;
  p.parent = pw::topLevelOf(browserWindow());
  p.width = 100;
  p.height = 100;
  p.formId = kForm;
  p.itemId = 0x16019999;
  // Counted before creating, so a window left behind by the failed creation would show as one
  // extra child.
  std::size_t children = pw::childWindows(p.parent).size();
  EXPECT_EQ(create(p), 0);
  EXPECT_EQ(pw::childWindows(p.parent).size(), children);
}

// A second of 8 kHz mono 16-bit silence as a WAV file: it has an audio track.
std::string silentWav() {
  // 8000 samples of two bytes each gives 16000 data bytes, which is one second.
  const std::uint32_t rate = 8000, dataBytes = rate * 2;
  std::string wav;
  auto put = [&](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) wav += static_cast<char>((v >> (8 * i)) & 0xff);
  };
  wav += "RIFF";
  // The RIFF size counts everything after this field: 4 bytes for "WAVE", 24 for the fmt chunk, 8
  // for the data header, plus the samples, so 36 + 16000.
  put(36 + dataBytes, 4);
  wav += "WAVEfmt ";
  // The fmt chunk: size 16, format 1 (PCM), 1 channel, 8000 samples per second, 16000 bytes per
  // second, 2 bytes per frame, 16 bits per sample.
  put(16, 4), put(1, 2), put(1, 2), put(rate, 4), put(rate * 2, 4), put(2, 2), put(16, 2);
  wav += "data";
  put(dataBytes, 4);
  // Samples of zero are silence.
  wav.append(dataBytes, '\0');
  return wav;
}

TEST_F(BrowserEvents, AGamePagePlaysItsSoundWithoutAClick) {
  server().page("/sound.wav", {silentWav(), "audio/wav"});
  // The page reports through its title: "playing" once playback starts, or "error" with the media
  // error code. The failure message then shows whichever title it got.
  server().page("/sound.html",
                page("Sound", "<audio id=a autoplay loop src='/sound.wav'></audio><script>"
                              "a.onplaying=()=>{document.title='playing'};"
                              "a.onerror=()=>{document.title='error '+a.error.code};</script>"));
  // The page is opened by writing its address, with no click or key press on it before playback.
  writeText(kUrl, server().url("/sound.html"));
  EXPECT_TRUE(pumpUntil([] { return readText(kCaption) == "playing"; }, 10000)) << readText(kCaption);
  // Playback is still running, not stopped right after it started.
  EXPECT_EQ(script("String(!a.paused)"), "true");
}

// Last: the form goes with it.
TEST_F(BrowserEvents, ZAHandlerDestroyingTheFormInDocumentReadyLeavesTheControlAlone) {
  open(server().url("/first.html"));
  bool finalized = false;
  // The weak reference sets `finalized` when the view's object is finalized, which shows the
  // control has let go of it.
  g_object_weak_ref(G_OBJECT(view()), [](gpointer flag, GObject*) { *static_cast<bool*>(flag) = true; }, &finalized);
  bool destroyed = false;
  // The handler destroys the whole form while the control is still delivering DocumentReady; the
  // control has to outlast the event until it returns.
  answers()[kDocumentReady] = [&](const SeenEvent&) -> Answer {
    forms::Engine::instance().destroyForm(kForm);
    destroyed = true;
    return std::nullopt;
  };
  writeText(kUrl, server().url("/second.html"));
  ASSERT_TRUE(pumpUntil([&] { return destroyed; }, 10000));
  answers().clear();
  // Once the form is gone, the browser window handle reads 0.
  EXPECT_EQ(browserWindow(), 0);
  EXPECT_FALSE(forms::Engine::instance().isLoaded(kForm));
  // The view and its web process are released once the event has returned.
  EXPECT_TRUE(pumpUntil([&] { return finalized; }));
  // No web process is left under the test once the view has been released.
  EXPECT_TRUE(pumpUntil([] { return webProcesses().empty(); }, 10000)) << webProcesses().size();
  // The form loads again with a fresh control.
  loadForm();
  open(server().url("/first.html"));
  EXPECT_EQ(readText(kUrl), server().url("/first.html"));
}

}  // namespace
}  // namespace qelto::controls::testing
