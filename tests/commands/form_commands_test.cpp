// WindowHandle, MoveControl, DestroyForm and SetShapePicture on real forms
// (Xvfb with a window manager), built by the form engine from the forms in
// forms/forms.src, driven by real clicks and checked on the X server.
#include "commands/form_commands.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "commands/message_box_command.h"
#include "forms/engine.h"
#include "forms/frame_binding.h"
#include "frame/runtime.h"
#include "frame/values.h"
#include "watchdog.h"
#include "platform/gbk.h"
#include "platform/message_queue.h"
#include "platform/native_window.h"
#include "platform/screen_metrics.h"
#include "platform/screenshot.h"
#include "platform/window.h"
#include "platform/window_shape.h"
#include "live_display.h"
#include "test_dirs.h"
#include "test_control.h"
#include "x_probe.h"

namespace qelto::forms {

namespace {

// Keeps the name of each handler that ran, in call order, for the whole process; tests read it
// through count and indexOf, and SetUp empties it before every test.
std::vector<std::string>& journal() {
  static std::vector<std::string> j;
  return j;
}
// Callbacks keyed by handler name, run from inside that handler, so a test can act during an event
// (for example call DestroyForm from OnButton). SetUp and TearDown clear them so no closure
// holding a finished test's locals can run later.
std::map<std::string, std::function<void()>>& hooks() {
  static std::map<std::string, std::function<void()>> h;
  return h;
}

// Records the name before running the hook, so anything the hook pushes (such as "handler end")
// always lands after the handler's own entry; the default HandlerResult is returned either way.
HandlerResult handle(const char* name) {
  journal().push_back(name);
  if (auto it = hooks().find(name); it != hooks().end()) it->second();
  return {};
}

}  // namespace

// Defines one handler per name listed in command_handlers.inc; each ignores its arguments and
// reports its own name, spelled by the stringized macro argument, to handle.
#define QELTO_HANDLER(name) \
  HandlerResult name(std::span<const std::uint64_t>) { return handle(#name); }
#include "command_handlers.inc"
#undef QELTO_HANDLER

namespace {

// Includes the same list a second time to take each handler's address, so the table holds the
// handlers in the same order they were defined; it is passed with its length to loadDescription.
const void* const kHandlers[] = {
#define QELTO_HANDLER(name) reinterpret_cast<const void*>(&name),
#include "command_handlers.inc"
#undef QELTO_HANDLER
};

namespace pw = qelto::platform;
namespace cmd = qelto::commands;

// Form ids from the loaded description; no test here loads kNeverLoaded, so it stands for a form
// that exists but has no window.
constexpr std::uint32_t kMain = 0x52010001, kDialog = 0x52010002, kFramed = 0x52010003, kNeverLoaded = 0x52010004;
// kMainWindowItem names the main form's own window record, which WindowHandle and DestroyForm
// treat like item 0; the others are controls on the main form and on the dialog.
constexpr std::uint32_t kMainWindowItem = 0x06010000, kButton = 0x16010001, kLabel = 0x16010002,
                        kDialogButton = 0x16010011;
constexpr std::uint32_t kBlue = 0x0000FF;   // the main form's BackColour, as 0xRRGGBB
constexpr std::uint32_t kGrey = 0xC8C8C8;   // the test control's Button face

using qelto::testing::pumpFor;
using qelto::testing::pumpUntil;
using qelto::testing::run;
using qelto::testing::settleInput;

// Counts how many times a name was recorded, so a repeated event shows as a number above 1.
int count(const std::string& name) { return static_cast<int>(std::count(journal().begin(), journal().end(), name)); }
// Position of the first entry with that name, or -1 when it was never recorded; used to check the
// order in which handlers ran.
int indexOf(const std::string& name) {
  auto it = std::find(journal().begin(), journal().end(), name);
  return it == journal().end() ? -1 : static_cast<int>(it - journal().begin());
}

Engine& engine() { return Engine::instance(); }

// A command call with its arguments; texts and byte sets are freed afterwards.
struct Call {
  std::vector<TypedValue> args;
  TypedValue result{};
  // The routine runs in the constructor, so result is filled in as soon as the Call exists; the
  // argument count and array come from the copied vector.
  Call(CommandRoutine routine, std::vector<TypedValue> a) : args(std::move(a)) {
    routine(&result, static_cast<int>(args.size()), args.data());
  }
  // Releases every argument on destruction, so the texts and byte sets made by textValue and
  // bytesValue belong to the call and must not be reused afterwards.
  ~Call() {
    for (auto& v : args) releaseValue(v);
  }
};

// WindowHandle must answer with an int even when there is no window; the handle is read from the
// low word.
int windowHandleOf(const TypedValue& reference) {
  Call c(cmd::WindowHandle, {reference});
  EXPECT_EQ(c.result.type, type::kInt);
  return static_cast<int>(c.result.low);
}
// A default TypedValue is what the commands receive for an argument left out.
TypedValue omitted() { return TypedValue{}; }

using qelto::testing::xFrameGeometry;
using qelto::testing::xGeometry;
using qelto::testing::xViewable;

// A window's shape as the X server holds it, in its pixels.
pw::Region xShape(unsigned long xid) { return pw::Region::fromRects(qelto::testing::xShapeRectangles(xid)); }
// A logical point, rectangle or region in the X server's pixels.
pw::Point toDevice(pw::Point p) { return {qelto::testing::toDevice(p.x), qelto::testing::toDevice(p.y)}; }
// Converts each edge on its own, so a logical rectangle (100, 100)-(400, 300) becomes the same
// edges scaled by the device factor.
pw::Rect toDevice(const pw::Rect& r) {
  using qelto::testing::toDevice;
  return {toDevice(r.left), toDevice(r.top), toDevice(r.right), toDevice(r.bottom)};
}
// Converts rectangle by rectangle and rebuilds the region, so it can be compared with xShape's
// rectangles in device pixels.
pw::Region toDevice(const pw::Region& r) {
  std::vector<pw::Rect> rects = r.rects();
  for (pw::Rect& one : rects) one = toDevice(one);
  return pw::Region::fromRects(rects);
}
using qelto::testing::screenPixel;
// Pumps events until the pixel has the colour or 2000 passes; a false result therefore takes the
// whole wait, which is why the negative checks are slow.
bool screenShows(int x, int y, std::uint32_t colour) {
  return pumpUntil([&] { return screenPixel(x, y) == colour; }, 2000);
}

// Moves the real pointer with xdotool to the point in device pixels and clicks button 1, so the
// click goes through the X server and window manager like a user's.
void clickAt(pw::Point p) {
  run("xdotool mousemove " + qelto::testing::devicePoint(p.x, p.y) + " click 1");
}

// Screenshots go into test-output under the build directory, created on first use.
std::filesystem::path outputDir() {
  std::filesystem::path dir = qelto::testing::binaryDir() / "test-output";
  std::filesystem::create_directories(dir);
  return dir;
}

class FormCommands : public ::testing::Test {
 protected:
  // Runs once for the suite: the engine, runtime and test controls are set up before the form
  // description is read, and the whole file is read as bytes; an empty vector means the file was
  // missing or unreadable.
  static void SetUpTestSuite() {
    registerEngineWithFrame();
    initRuntime();
    testing::installTestControls();
    std::filesystem::path file =
        qelto::testing::binaryDir() / "tests/commands" / COMMAND_FORMS_FILE;
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty()) << file;
    ASSERT_TRUE(engine().loadDescription(bytes, {kHandlers, static_cast<std::uint32_t>(std::size(kHandlers))}));
  }
  // Drains every queued message by peeking with removal until none is left, so nothing posted
  // during an earlier test is dispatched in this one; the temporary directory is named by process
  // id.
  void SetUp() override {
    journal().clear();
    hooks().clear();
    pw::Message m;
    while (pw::peekMessage(m, true)) {
    }
    dir_ = std::filesystem::temp_directory_path() / ("form-commands-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }
  // Hooks are cleared before destroyAllForms, so destroy handlers fired now find no closure from
  // the ended test; the short pump lets the destruction's messages be handled before the next test
  // starts.
  void TearDown() override {
    hooks().clear();
    engine().destroyAllForms();
    pumpFor(50);
    std::filesystem::remove_all(dir_);
  }

  // Loads a form (not modal, no owner) and waits until the X server shows it.
  pw::WindowHandle load(std::uint32_t form) {
    // runtimeNotify is expected to answer 0 for a successful load; the form's window is then
    // fetched from the engine.
    LoadFormRequest r{form, 0, 0};
    EXPECT_EQ(runtimeNotify(notifycode::kLoadForm, reinterpret_cast<std::intptr_t>(&r), 0), 0);
    pw::WindowHandle w = engine().formWindow(form);
    // Waits until the X server reports the window viewable, then pumps a further 150 so pending
    // events are handled before the caller measures or clicks.
    EXPECT_TRUE(pumpUntil([&] { return xViewable(pw::xWindowId(w)); })) << "form not mapped";
    pumpFor(150);
    return w;
  }

  // A picture made by ImageMagick from its arguments; the file's bytes. BMP
  // pictures are written as 24-bit uncompressed files (ImageMagick's own
  // choice may be a bit-field one, which the reader rejects).
  std::vector<std::uint8_t> picture(const std::string& name, const std::string& arguments) {
    // Only .bmp files get the TrueColor BMP3 output; every other format is chosen by ImageMagick
    // from the file's extension.
    std::filesystem::path file = dir_ / name;
    bool bmp = file.extension() == ".bmp";
    // convert takes the drawing arguments followed by the output file; if it fails, the file is
    // absent and the returned vector is empty.
    run("/usr/bin/convert " + arguments + (bmp ? " -type TrueColor BMP3:" : " ") + file.string());
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Per-process scratch directory, made in SetUp and removed with its contents in TearDown.
  std::filesystem::path dir_;
};

// ---- WindowHandle ----------------------------------------------------------------------

TEST_F(FormCommands, WindowHandleNamesTheLiveWindowOfAFormOrControlAndZeroOtherwise) {
  // Nothing is loaded yet.
  EXPECT_EQ(windowHandleOf(makeItemRef(kMain, 0)), 0);
  // Before any load both the form and a control on it answer 0.
  EXPECT_EQ(windowHandleOf(makeItemRef(kMain, kButton)), 0);

  pw::WindowHandle main = load(kMain);
  ASSERT_TRUE(main);
  // The form's window, by item id 0 and by its window record.
  EXPECT_EQ(windowHandleOf(makeItemRef(kMain, 0)), main);
  EXPECT_EQ(windowHandleOf(makeItemRef(kMain, kMainWindowItem)), main);
  // It is the X window the server shows at the form's place.
  unsigned long xid = pw::xWindowId(static_cast<pw::WindowHandle>(windowHandleOf(makeItemRef(kMain, 0))));
  ASSERT_NE(xid, 0u);
  // The main form's client area is designed at (100, 100) with size 300 × 200 in logical units;
  // the X server reports it in device pixels.
  EXPECT_EQ(xGeometry(xid), toDevice(pw::Rect::fromSize(100, 100, 300, 200)));
  // Cross-checks with xwininfo that the X server itself marks the window viewable, not just the
  // toolkit.
  std::string info = run("xwininfo -id " + std::to_string(xid));
  EXPECT_NE(info.find("Map State: IsViewable"), std::string::npos) << info;

  // A control's handle is the window under its place on the screen: a real click there reaches it.
  auto button = static_cast<pw::WindowHandle>(windowHandleOf(makeItemRef(kMain, kButton)));
  ASSERT_TRUE(button);
  // The control's window is a child of the form's window, and the point (50, 15) inside it, on
  // screen, must hit exactly that window.
  EXPECT_EQ(pw::parentWindow(button), main);
  pw::Point centre = pw::clientToScreen(button, {50, 15});
  EXPECT_EQ(pw::windowFromPoint(centre), button);
  // A real click there must run OnButton exactly once, proving the handle is the window that takes
  // input.
  clickAt(centre);
  EXPECT_TRUE(pumpUntil([] { return count("OnButton") == 1; })) << "the click did not reach the control";
  // The label has a window of its own, distinct from the button's.
  EXPECT_NE(windowHandleOf(makeItemRef(kMain, kLabel)), 0);
  EXPECT_NE(windowHandleOf(makeItemRef(kMain, kLabel)), static_cast<int>(button));

  // What has no window.
  EXPECT_EQ(windowHandleOf(makeItemRef(kMain, 0x16019999)), 0) << "an item the form lacks";
  EXPECT_EQ(windowHandleOf(makeItemRef(kNeverLoaded, 0)), 0) << "a form not loaded";
  EXPECT_EQ(windowHandleOf(makeItemRef(0x52019999, 0)), 0) << "a form that does not exist";
  EXPECT_EQ(windowHandleOf(makeInt(static_cast<std::int32_t>(main))), 0) << "not a reference";
  EXPECT_EQ(windowHandleOf(omitted()), 0);
  // With no arguments at all the result is still an int, and it is 0.
  Call none(cmd::WindowHandle, {});
  EXPECT_EQ(none.result.type, type::kInt);
  EXPECT_EQ(none.result.low, 0u);

  // Once the form is destroyed, both the form and its controls answer 0 again.
  engine().destroyForm(kMain);
  EXPECT_EQ(windowHandleOf(makeItemRef(kMain, 0)), 0);
  EXPECT_EQ(windowHandleOf(makeItemRef(kMain, kButton)), 0);
}

// ---- MoveControl -----------------------------------------------------------------------

TEST(MoveControlRect, PassedArgumentsMoveEdgesAndSizes) {
  // Start rectangle (20, 30) with size 100 × 50; each case passes only some of left, top, width
  // and height.
  const pw::Rect old = pw::Rect::fromSize(20, 30, 100, 50);
  // A missing value keeps that edge or size; width or height -1 keeps the old size; any other
  // negative size becomes 0, so -30 × -2 gives 0 × 0 at (20, 30).
  struct Case {
    const char* what;
    std::optional<int> left, top, width, height;
    pw::Rect expected;
  } cases[] = {
      {"nothing passed", {}, {}, {}, {}, old},
      {"left keeps the width", 70, {}, {}, {}, pw::Rect::fromSize(70, 30, 100, 50)},
      {"top keeps the height", {}, -5, {}, {}, pw::Rect::fromSize(20, -5, 100, 50)},
      {"width from the left edge", {}, {}, 40, {}, pw::Rect::fromSize(20, 30, 40, 50)},
      {"height from the top edge", {}, {}, {}, 7, pw::Rect::fromSize(20, 30, 100, 7)},
      {"width and height -1 keep the size", 1, 2, -1, -1, pw::Rect::fromSize(1, 2, 100, 50)},
      {"all four", 0, 0, 1600, 1200, pw::Rect::fromSize(0, 0, 1600, 1200)},
      {"width 0", {}, {}, 0, {}, pw::Rect::fromSize(20, 30, 0, 50)},
      {"a negative size is 0", {}, {}, -30, -2, pw::Rect::fromSize(20, 30, 0, 0)},
  };
  // Left 70 alone gives (70, 30, 100 × 50): the rectangle moves and keeps its width, it is not
  // stretched to a new left edge.
  for (const Case& c : cases)
    EXPECT_EQ(cmd::movedRect(old, c.left, c.top, c.width, c.height), c.expected) << c.what;
}

TEST_F(FormCommands, MoveControlMovesAndSizesAControlOnScreen) {
  pw::WindowHandle main = load(kMain);
  ASSERT_TRUE(main);
  pw::WindowHandle button = engine().itemWindow(kMain, kButton);
  const TypedValue ref = makeItemRef(kMain, kButton);
  // The cases run in order and each starts from where the previous left the button: the design
  // rectangle is (20, 20, 100 × 30), "left only" moves it to x 150, and "width -1" keeps the 60
  // set by the case before.
  struct Case {
    const char* what;
    std::vector<TypedValue> args;  // after the reference
    pw::Rect expected;             // in the form's client area
  } cases[] = {
      {"left only: sideways, same size", {makeInt(150)}, pw::Rect::fromSize(150, 20, 100, 30)},
      {"top only", {omitted(), makeInt(120)}, pw::Rect::fromSize(150, 120, 100, 30)},
      {"width and height", {omitted(), omitted(), makeInt(60), makeInt(50)}, pw::Rect::fromSize(150, 120, 60, 50)},
      {"width -1 keeps the width", {makeInt(10), makeInt(10), makeInt(-1), makeInt(40)},
       pw::Rect::fromSize(10, 10, 60, 40)},
      {"all four", {makeInt(200), makeInt(100), makeInt(80), makeInt(90)}, pw::Rect::fromSize(200, 100, 80, 90)},
  };
  // Tracks the previous rectangle so the place the control left can be checked for the form's
  // colour.
  pw::Rect before = pw::rectInParent(button);
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TypedValue> args{ref};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Call call(cmd::MoveControl, args);
    // A result type of 0 means MoveControl gives no value.
    EXPECT_EQ(call.result.type, 0u) << "no result";
    EXPECT_EQ(pw::rectInParent(button), c.expected);
    // The screen shows the control at its new place and the form where it was.
    pw::Rect client = pw::clientScreenRect(main);
    // Samples 3 pixels inside the new top-left and bottom-right corners in screen coordinates, the
    // form's client origin plus the rectangle, where the grey button face must now show.
    EXPECT_TRUE(screenShows(client.left + c.expected.left + 3, client.top + c.expected.top + 3, kGrey));
    EXPECT_TRUE(screenShows(client.left + c.expected.right - 3, client.top + c.expected.bottom - 3, kGrey));
    pw::Rect gone = before;
    // The old corner is checked for the form's blue only when old and new rectangles do not
    // overlap; otherwise the button may still cover it.
    if (gone.intersect(c.expected).isEmpty()) {
      EXPECT_TRUE(screenShows(client.left + gone.left + 3, client.top + gone.top + 3, kBlue));
    }
    before = c.expected;
  }
  // Keeps a screenshot of the final layout among the test outputs.
  pw::saveScreenScreenshot((outputDir() / "move_control.png").string());
  // A reference to nothing moves nothing.
  Call nothing(cmd::MoveControl, {makeItemRef(kNeverLoaded, 0), makeInt(0), makeInt(0)});
  Call noReference(cmd::MoveControl, {});
  EXPECT_EQ(pw::rectInParent(button), before);
}

// Item 0 moves the form's window on the screen; the form starts at (100, 100) with size 300 × 200.
TEST_F(FormCommands, MoveControlOnFormsRaisesMovedAndResizedOnlyForWhatChanged) {
  pw::WindowHandle main = load(kMain);
  ASSERT_TRUE(main);
  unsigned long xid = pw::xWindowId(main);
  const TypedValue ref = makeItemRef(kMain, 0);

  // Cleared before each step so the counts belong to that step alone.
  journal().clear();
  { Call c(cmd::MoveControl, {ref, makeInt(240)}); }
  EXPECT_EQ(pw::screenRect(main), pw::Rect::fromSize(240, 100, 300, 200));
  EXPECT_TRUE(pumpUntil([&] { return xGeometry(xid) == toDevice(pw::Rect::fromSize(240, 100, 300, 200)); }))
      << "X: " << xGeometry(xid).left << "," << xGeometry(xid).top;
  EXPECT_EQ(count("OnMainMoved"), 1);
  EXPECT_EQ(count("OnMainResized"), 0);

  journal().clear();
  { Call c(cmd::MoveControl, {ref, omitted(), omitted(), makeInt(420), makeInt(-1)}); }
  EXPECT_TRUE(pumpUntil([&] { return xGeometry(xid) == toDevice(pw::Rect::fromSize(240, 100, 420, 200)); }));
  EXPECT_EQ(count("OnMainMoved"), 0);
  EXPECT_EQ(count("OnMainResized"), 1);

  // The rectangle it has already: nothing happens, no event.
  journal().clear();
  { Call c(cmd::MoveControl, {ref, makeInt(240), makeInt(100), makeInt(420), makeInt(200)}); }
  { Call c(cmd::MoveControl, {ref}); }
  // Pumps a while so any late event would have been recorded before the counts are read.
  pumpFor(200);
  EXPECT_EQ(count("OnMainMoved") + count("OnMainResized"), 0);
  EXPECT_EQ(xGeometry(xid), toDevice(pw::Rect::fromSize(240, 100, 420, 200)));

  // Covering the screen, as the game window does for full screen.
  journal().clear();
  // Covering the whole screen changes both place and size, so each event runs once.
  pw::Size screen = pw::screenSize();
  { Call c(cmd::MoveControl, {ref, makeInt(0), makeInt(0), makeInt(screen.width), makeInt(screen.height)}); }
  EXPECT_TRUE(pumpUntil([&] { return xGeometry(xid) == toDevice(pw::Rect::fromSize(0, 0, screen.width, screen.height)); }));
  EXPECT_EQ(count("OnMainMoved"), 1);
  EXPECT_EQ(count("OnMainResized"), 1);

  // A form with a frame: the frame's corner goes to the place, the size is kept.
  pw::WindowHandle framed = load(kFramed);
  ASSERT_TRUE(framed);
  unsigned long framedX = pw::xWindowId(framed);
  pw::Rect outer = pw::screenRect(framed);
  pw::Rect frameBefore = xFrameGeometry(framedX);
  journal().clear();
  { Call c(cmd::MoveControl, {makeItemRef(kFramed, 0), makeInt(300)}); }
  EXPECT_EQ(pw::screenRect(framed), pw::Rect::fromSize(300, outer.top, outer.width(), outer.height()));
  EXPECT_TRUE(pumpUntil([&] {
    pw::Rect f = xFrameGeometry(framedX);
    return f.left == qelto::testing::toDevice(300) && f.top == frameBefore.top && f.width() == frameBefore.width() &&
           f.height() == frameBefore.height();
  })) << "frame " << xFrameGeometry(framedX).left << "," << xFrameGeometry(framedX).top;
  EXPECT_EQ(count("OnFramedMoved"), 1);
  EXPECT_EQ(count("OnFramedResized"), 0);
}

// ---- DestroyForm -----------------------------------------------------------------------

TEST_F(FormCommands, DestroyFormFromAHandlerDestroysAfterItReturnsWithoutTheCloseEvents) {
  pw::WindowHandle main = load(kMain);
  ASSERT_TRUE(main);
  bool usableInside = false;
  // The hook runs inside OnButton, so DestroyForm is called while a handler of that very form is
  // on the stack.
  hooks()["OnButton"] = [&] {
    Call c(cmd::DestroyForm, {makeItemRef(kMain, 0)});
    // Marked, not yet destroyed: the form stays usable until the message arrives.
    usableInside = pw::isWindow(main) && windowHandleOf(makeItemRef(kMain, kLabel)) != 0 &&
                   engine().formWindow(kMain) == main;
    Call move(cmd::MoveControl, {makeItemRef(kMain, kLabel), makeInt(5)});
    usableInside = usableInside && pw::rectInParent(engine().itemWindow(kMain, kLabel)).left == 5;
    // Marks the end of the handler so the destroyed event can be shown to come later.
    journal().push_back("handler end");
  };
  clickAt(pw::clientToScreen(engine().itemWindow(kMain, kButton), {50, 15}));
  // Destruction comes from a later message, so the test pumps until the window is gone.
  ASSERT_TRUE(pumpUntil([&] { return !pw::isWindow(main); })) << "not destroyed";
  EXPECT_TRUE(usableInside);
  // OnMainDestroyed runs after the handler returned, exactly once, and neither close event is
  // raised.
  EXPECT_LT(indexOf("handler end"), indexOf("OnMainDestroyed"));
  EXPECT_EQ(count("OnMainDestroyed"), 1);
  EXPECT_EQ(count("OnMainCloseRequested") + count("OnMainCanClose"), 0);
  EXPECT_FALSE(engine().isLoaded(kMain));
  // Loaded again, it starts from its design values.
  ASSERT_TRUE(load(kMain));
  EXPECT_EQ(pw::rectInParent(engine().itemWindow(kMain, kLabel)).left, 20);
}

TEST_F(FormCommands, DestroyFormAtOnceAndOnControlsAndOnNothing) {
  pw::WindowHandle main = load(kMain);
  ASSERT_TRUE(main);
  // A control reference removes that control; the form stays.
  pw::WindowHandle label = engine().itemWindow(kMain, kLabel);
  { Call c(cmd::DestroyForm, {makeItemRef(kMain, kLabel)}); }
  EXPECT_FALSE(pw::isWindow(label));
  EXPECT_EQ(windowHandleOf(makeItemRef(kMain, kLabel)), 0);
  EXPECT_TRUE(pw::isWindow(main));
  // After every posted message is handled the form must still exist, so removing a control posts
  // nothing that ends the form.
  settleInput();  // every message posted meanwhile is dispatched
  EXPECT_TRUE(pw::isWindow(main));
  // At once (a bool, or any flag value).
  { Call c(cmd::DestroyForm, {makeItemRef(kMain, kMainWindowItem), makeBool(true)}); }
  EXPECT_FALSE(pw::isWindow(main));
  EXPECT_EQ(count("OnMainDestroyed"), 1);
  EXPECT_EQ(count("OnMainCloseRequested") + count("OnMainCanClose"), 0);
  // An explicit false posts like an omitted one.
  main = load(kMain);
  { Call c(cmd::DestroyForm, {makeItemRef(kMain, 0), makeBool(false)}); }
  EXPECT_TRUE(pw::isWindow(main));
  EXPECT_TRUE(pumpUntil([&] { return !pw::isWindow(main); }));
  // Forms that are not loaded, references to nothing: no effect.
  { Call c(cmd::DestroyForm, {makeItemRef(kNeverLoaded, 0), makeBool(true)}); }
  { Call c(cmd::DestroyForm, {makeItemRef(kMain, 0)}); }
  { Call c(cmd::DestroyForm, {makeInt(1)}); }
  { Call c(cmd::DestroyForm, {}); }
  pumpFor(50);
}

TEST_F(FormCommands, MarkedFormLoadedAgainIsRebuiltAndTheLateMessageSparesTheNewWindow) {
  pw::WindowHandle first = load(kMain);
  ASSERT_TRUE(first);
  { Call c(cmd::DestroyForm, {makeItemRef(kMain, 0)}); }
  // Loading before the message arrives destroys the marked window and builds a new one.
  LoadFormRequest r{kMain, 0, 0};
  ASSERT_EQ(runtimeNotify(notifycode::kLoadForm, reinterpret_cast<std::intptr_t>(&r), 0), 0);
  pw::WindowHandle second = engine().formWindow(kMain);
  // Loading destroys the marked window at once and builds a new one with a different handle.
  EXPECT_FALSE(pw::isWindow(first));
  ASSERT_TRUE(pw::isWindow(second));
  EXPECT_NE(second, first);
  // When the old posted message is finally handled, it must not destroy the new window, and the
  // destroyed event has run only once, for the first window.
  settleInput();  // the late message is dispatched
  EXPECT_TRUE(pw::isWindow(second)) << "the posted message was for the old window";
  EXPECT_EQ(count("OnMainDestroyed"), 1);
}

TEST_F(FormCommands, DestroyFormEndsAModalDialogAfterItsButtonHandlerAndTheLoaderGoesOn) {
  pw::WindowHandle main = load(kMain);
  ASSERT_TRUE(main);
  bool dialogAliveInHandler = false, mainDisabledMeanwhile = false;
  // Static because the timer callback below is a plain function with no captures; it is reset to
  // false on every run.
  static bool buttonHandled;
  buttonHandled = false;
  // The handler asks to destroy the dialog while the modal loop is still running; the dialog must
  // stay loaded and the main form disabled until the handler ends.
  hooks()["OnDialogButton"] = [&] {
    buttonHandled = true;
    Call c(cmd::DestroyForm, {makeItemRef(kDialog, 0)});
    dialogAliveInHandler = engine().isLoaded(kDialog);
    mainDisabledMeanwhile = !pw::isEnabled(main);
    journal().push_back("handler end");
  };
  // Once the dialog shows, click its button for real; a click the window
  // manager's late placing made miss is made again where the button is now.
  guint timer = g_timeout_add(50, [](gpointer) -> gboolean {
    // Static for the same reason; it spaces the clicks at least two seconds apart.
    static gint64 lastClick = 0;
    pw::WindowHandle button = Engine::instance().itemWindow(kDialog, kDialogButton);
    // Keeps polling until the dialog's button exists and its form is viewable, and stops clicking
    // once the handler ran.
    if (buttonHandled || !button || !xViewable(pw::xWindowId(Engine::instance().formWindow(kDialog))))
      return G_SOURCE_CONTINUE;
    if (g_get_monotonic_time() - lastClick < 2 * G_USEC_PER_SEC) return G_SOURCE_CONTINUE;
    lastClick = g_get_monotonic_time();
    // The click is spawned in the background after a 0.3 second sleep, so the callback returns at
    // once and the modal loop keeps handling events while xdotool moves the pointer.
    pw::Point p = pw::clientToScreen(button, {50, 15});
    std::string command = "sh -c 'sleep 0.3; xdotool mousemove " + qelto::testing::devicePoint(p.x, p.y) + " click 1'";
    g_spawn_command_line_async(command.c_str(), nullptr);
    return G_SOURCE_CONTINUE;
  }, nullptr);
  // This request differs from load's {form, 0, 0} in its last field, and here runtimeNotify does
  // not return until the dialog's modal loop ends.
  LoadFormRequest r{kDialog, 0, 1};
  int loaded = 0;
  {
    // The watchdog bounds the modal loop to 30 seconds in case no click ever reaches the button.
    qelto::testing::Watchdog dog("the modal dialog closed by a real click", std::chrono::seconds(30));
    loaded = static_cast<int>(runtimeNotify(notifycode::kLoadForm, reinterpret_cast<std::intptr_t>(&r), 0));
  }
  // Recorded only after runtimeNotify returns, so its place in the journal marks the end of the
  // modal loop.
  journal().push_back("after load");  // the modal loop has ended
  // The callback always asks to continue, so it has to be removed here.
  g_source_remove(timer);
  EXPECT_EQ(loaded, 0);
  ASSERT_EQ(count("OnDialogButton"), 1) << "the dialog's button was not clicked";
  EXPECT_TRUE(dialogAliveInHandler);
  EXPECT_TRUE(mainDisabledMeanwhile);
  // Order required: handler end, then the dialog's destroyed event, then the return from the load.
  EXPECT_LT(indexOf("handler end"), indexOf("OnDialogDestroyed"));
  EXPECT_LT(indexOf("OnDialogDestroyed"), indexOf("after load"));
  EXPECT_EQ(count("OnDialogCloseRequested"), 0);
  EXPECT_FALSE(engine().isLoaded(kDialog));
  // The main form, disabled while the dialog was up, must be enabled again and no modal form is
  // left.
  EXPECT_TRUE(pw::isEnabled(main)) << "the windows the dialog disabled are enabled again";
  EXPECT_EQ(currentModalForm(), 0u);
}

// ---- SetShapePicture -------------------------------------------------------------------

bool setShape(const TypedValue& ref, TypedValue picture, std::optional<int> key = {}) {
  // The key colour is appended only when given, so the command sees either two arguments or three.
  std::vector<TypedValue> args{ref, picture};
  if (key) args.push_back(makeInt(*key));
  Call c(cmd::SetShapePicture, args);
  // SetShapePicture always answers with a bool; its low word is true when the shape was set.
  EXPECT_EQ(c.result.type, type::kBool);
  return c.result.low != 0;
}
// Wraps a copy of the bytes as a byte set, and a GBK string as text; the Call that takes them
// releases them.
TypedValue bytesValue(const std::vector<std::uint8_t>& bytes) { return makeBinary(newBinary(bytes.data(), bytes.size())); }
TypedValue textValue(std::string_view gbk) { return makeText(newText(gbk)); }

TEST_F(FormCommands, SetShapePictureCutsTheWindowToTheMaskInEveryPictureFormat) {
  pw::WindowHandle main = load(kMain);
  ASSERT_TRUE(main);
  unsigned long xid = pw::xWindowId(main);
  const TypedValue ref = makeItemRef(kMain, 0);
  // A black rectangle on white, 64 × 48: the window keeps (8, 8)-(56, 40).
  const std::string mask = "-size 64x48 xc:white -fill black -draw 'rectangle 8,8 55,39'";
  const std::string redMask = "-size 64x48 xc:white -fill '#c02020' -draw 'rectangle 8,8 55,39' -type Palette";
  const pw::Region expected(pw::Rect{8, 8, 56, 40});
  for (const char* format : {"bmp", "gif", "png", "pcx", "ico", "cur", "jpg"}) {
    SCOPED_TRACE(format);
    // Rectangular again between formats.
    ASSERT_TRUE(pw::setWindowRegion(main, nullptr));
    // ImageMagick writes a black-and-white PCX with three planes, which the reader does not
    // take; a red rectangle makes it an 8-bit palette picture.
    std::string arguments = std::string(format) == "pcx" ? redMask : mask;
    auto bytes = picture(std::string("mask.") + format, arguments);
    ASSERT_FALSE(bytes.empty());
    ASSERT_TRUE(setShape(ref, bytesValue(bytes)));
    // Waits for the X server to process the shape request before reading the shape back.
    gdk_display_sync(gdk_display_get_default());
    pw::Region shape = xShape(xid);
    if (std::string(format) == "jpg") {
      // Lossy: near-white pixels at the edges stay, exactly white ones go.
      pw::Rect around = toDevice(pw::Rect{4, 4, 60, 44});
      // For the lossy format the bounds must lie within (4, 4)-(60, 44): uniting them with that
      // rectangle leaves it unchanged.
      EXPECT_TRUE(shape.bounds().unite(around) == around);
      EXPECT_TRUE(shape.contains(toDevice(pw::Point{9, 9})) && shape.contains(toDevice(pw::Point{54, 38})));
      EXPECT_FALSE(shape.contains(toDevice(pw::Point{1, 1})) || shape.contains(toDevice(pw::Point{62, 46})) ||
                   shape.contains(toDevice(pw::Point{200, 150})));
    } else {
      // For every lossless format the X shape equals the expected region in device pixels, and the
      // window's stored region equals it in logical pixels.
      EXPECT_TRUE(shape == toDevice(expected)) << "bounds " << shape.bounds().left << "," << shape.bounds().top << " "
                                     << shape.bounds().right << "," << shape.bounds().bottom;
      EXPECT_TRUE(*pw::windowRegion(main) == expected);
    }
  }
  // Through the hole: the form's blue inside, what lies beneath outside.
  EXPECT_TRUE(screenShows(100 + 12, 100 + 12, kBlue));
  // Client (30, 30) is inside both the shape and the button, which spans 20..120 by 20..50.
  EXPECT_TRUE(screenShows(100 + 30, 100 + 30, kGrey)) << "the button, where it lies inside the shape";
  // Client (150, 100) is outside the shape, so the form's blue must not show there.
  EXPECT_FALSE(screenShows(100 + 150, 100 + 100, kBlue));
  pw::saveScreenScreenshot((outputDir() / "shape_picture.png").string());
  // A click in the hole does not reach the form's button (it lies at 20..120, 20..50 outside the shape).
  clickAt({100 + 100, 100 + 45});
  settleInput();
  EXPECT_EQ(count("OnButton"), 0);
}

TEST_F(FormCommands, ShapeGivenInCreatedHoldsOnceTheFormShows) {
  // A black circle centred at (150, 100) with radius 90, the size of the whole form, on white.
  auto mask = picture("skin.png", "-size 300x200 xc:white -fill black -draw 'circle 150,100 150,10'");
  bool shaped = false;
  hooks()["OnMainCreated"] = [&] {
    // Before the window is shown, as a start-up form shapes itself.
    shaped = setShape(makeItemRef(kMain, 0), bytesValue(mask)) && !pw::isVisible(engine().formWindow(kMain));
  };
  pw::WindowHandle main = load(kMain);
  ASSERT_TRUE(main);
  EXPECT_TRUE(shaped);
  pw::Region shape = xShape(pw::xWindowId(main));
  // Once the form shows, the X server holds the same shape that was set before mapping.
  EXPECT_TRUE(shape == toDevice(*pw::windowRegion(main)));
  // (150, 12) lies 2 pixels inside the top of the circle and (60, 100) on its left edge; (150, 8)
  // lies just above it and the corners are far outside.
  for (pw::Point in : {pw::Point{150, 100}, pw::Point{150, 12}, pw::Point{60, 100}})
    EXPECT_TRUE(shape.contains(toDevice(in))) << in.x << "," << in.y;
  for (pw::Point out : {pw::Point{2, 2}, pw::Point{297, 197}, pw::Point{150, 8}})
    EXPECT_FALSE(shape.contains(toDevice(out))) << out.x << "," << out.y;
  // Client (150, 150) is 50 from the centre, inside the circle; (5, 195) is a corner outside it.
  EXPECT_TRUE(screenShows(100 + 150, 100 + 150, kBlue));
  EXPECT_FALSE(screenShows(100 + 5, 100 + 195, kBlue)) << "a corner outside the circle";
  pw::saveScreenScreenshot((outputDir() / "shape_in_created.png").string());
}

TEST_F(FormCommands, SetShapePictureKeyColoursTransparencyAndNearWhite) {
  pw::WindowHandle main = load(kMain);
  ASSERT_TRUE(main);
  unsigned long xid = pw::xWindowId(main);
  const TypedValue ref = makeItemRef(kMain, 0);
  // A given key colour: magenta cut away, white kept.
  auto magenta = picture("magenta.bmp", "-size 40x30 xc:'#FF00FF' -fill white -draw 'rectangle 0,0 19,29'");
  EXPECT_TRUE(setShape(ref, bytesValue(magenta), 0xFF00FF));
  gdk_display_sync(gdk_display_get_default());
  EXPECT_TRUE(xShape(xid) == toDevice(pw::Region(pw::Rect{0, 0, 20, 30})));
  // Transparent PNG parts count as the key colour.
  auto transparent = picture("alpha.png", "-size 40x30 xc:none -fill red -draw 'rectangle 10,5 29,24'");
  EXPECT_TRUE(setShape(ref, bytesValue(transparent)));
  gdk_display_sync(gdk_display_get_default());
  EXPECT_TRUE(xShape(xid) == toDevice(pw::Region(pw::Rect{10, 5, 30, 25})));
  // Near-white stays part of the window; only exactly white is cut.
  auto nearWhite = picture("near.bmp", "-size 40x30 xc:white -fill '#FEFFFF' -draw 'rectangle 0,0 9,29' "
                                       "-fill '#FFFFFE' -draw 'rectangle 30,0 39,29'");
  EXPECT_TRUE(setShape(ref, bytesValue(nearWhite)));
  gdk_display_sync(gdk_display_get_default());
  pw::Region both(pw::Rect{0, 0, 10, 30});
  // Combining with Or gives the union of the two kept strips.
  both.combine(both, pw::Region(pw::Rect{30, 0, 40, 30}), pw::RegionOp::Or);
  EXPECT_TRUE(xShape(xid) == toDevice(both));
  // A picture that is all key colour leaves an empty shape: nothing of the window shows.
  auto white = picture("white.png", "-size 40x30 xc:white");
  EXPECT_TRUE(setShape(ref, bytesValue(white)));
  gdk_display_sync(gdk_display_get_default());
  EXPECT_TRUE(xShape(xid).isEmpty());
  EXPECT_FALSE(screenShows(100 + 5, 100 + 5, kBlue));
}

TEST_F(FormCommands, SetShapePictureFromAFileNamedWithGbkAndBackslashes) {
  pw::WindowHandle main = load(kMain);
  ASSERT_TRUE(main);
  // The directory and file names are not ASCII, so the GBK conversion matters for finding the
  // file.
  std::filesystem::create_directories(dir_ / "皮肤");
  auto bytes = picture("皮肤/外形.gif", "-size 50x40 xc:white -fill black -draw 'rectangle 0,0 24,19'");
  ASSERT_FALSE(bytes.empty());
  // The path reaches the command as GBK text with a backslash before the file name, where the file
  // system uses a slash.
  std::string gbkPath = gbk::fromUtf8((dir_ / "皮肤").string()) + "\\" + gbk::fromUtf8("外形.gif");
  EXPECT_TRUE(setShape(makeItemRef(kMain, 0), textValue(gbkPath)));
  gdk_display_sync(gdk_display_get_default());
  // The black rectangle 0,0 to 24,19 becomes the shape (0, 0)-(25, 20).
  EXPECT_TRUE(xShape(pw::xWindowId(main)) == toDevice(pw::Region(pw::Rect{0, 0, 25, 20})));
}

TEST_F(FormCommands, SetShapePictureWithoutAUsablePictureIsFalseAndChangesNothing) {
  pw::WindowHandle main = load(kMain);
  ASSERT_TRUE(main);
  const TypedValue ref = makeItemRef(kMain, 0);
  auto good = picture("good.png", "-size 40x30 xc:white -fill black -draw 'rectangle 0,0 19,14'");
  // A first valid picture sets a shape, and every failing case below must leave exactly this
  // region.
  ASSERT_TRUE(setShape(ref, bytesValue(good)));
  const pw::Region held = *pw::windowRegion(main);

  auto truncated = good;
  // A BMP whose header claims 100000 × 100000 pixels over four pixels of data.
  auto huge = picture("big.bmp", "-size 4x4 xc:black");
  // The BMP header's width and height lie at offsets 18 and 22, so the file must reach at least
  // byte 26 for both to be overwritten.
  ASSERT_GE(huge.size(), 26u);
  // Both dimensions are set to 100000 while the pixel data stays that of a 4 × 4 picture.
  for (std::size_t offset : {18u, 22u}) {
    std::uint32_t v = 100000;
    std::memcpy(huge.data() + offset, &v, 4);
  }
  // Half of the valid PNG, so its header reads but its data ends early.
  truncated.resize(good.size() / 2);
  std::filesystem::create_directories(dir_ / "folder");
  // Creates a zero-length file to be named by path.
  std::ofstream(dir_ / "empty.bmp").close();
  struct Case {
    const char* what;
    TypedValue picture;
  } cases[] = {
      {"empty byte set", makeBinary(newBinary(nullptr, 0))},
      {"null byte set", makeBinary(nullptr)},
      {"five bytes", bytesValue({'B', 'M', 0, 0, 0})},
      {"not a picture", bytesValue(std::vector<std::uint8_t>(400, 0x5A))},
      {"truncated PNG", bytesValue(truncated)},
      {"BMP header claiming a huge picture", bytesValue(huge)},
      {"empty file name", textValue("")},
      {"missing file", textValue(gbk::fromUtf8((dir_ / "没有.png").string()))},
      {"a folder", textValue(gbk::fromUtf8((dir_ / "folder").string()))},
      {"an empty file", textValue(gbk::fromUtf8((dir_ / "empty.bmp").string()))},
      {"a device that never ends", textValue("/dev/zero")},
      {"omitted", omitted()},
      {"an int", makeInt(5)},
  };
  // Each case must answer false and leave the stored region equal to the one held.
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(setShape(ref, c.picture));
    ASSERT_TRUE(pw::windowRegion(main).has_value());
    EXPECT_TRUE(*pw::windowRegion(main) == held);
  }
  // No window to shape.
  EXPECT_FALSE(setShape(makeItemRef(kNeverLoaded, 0), bytesValue(good)));
  EXPECT_FALSE(setShape(makeInt(static_cast<std::int32_t>(main)), bytesValue(good)));
  // With no arguments the answer is still a bool, and it is false.
  Call none(cmd::SetShapePicture, {});
  EXPECT_EQ(none.result.type, type::kBool);
  EXPECT_EQ(none.result.low, 0u);
}

// ---- MessageBoxCommand with a loaded form as owner -------------------------------------

GtkWidget* visibleMessageDialog() {
  // Scans GTK's toplevel windows for a visible message dialog, keeping the last one found; the
  // list is freed, not the windows in it.
  GList* all = gtk_window_list_toplevels();
  GtkWidget* found = nullptr;
  for (GList* l = all; l; l = l->next)
    if (GTK_IS_MESSAGE_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data))) found = GTK_WIDGET(l->data);
  g_list_free(all);
  return found;
}

// Filled in by the timer callback while the box is up, so the test can check afterwards what held
// at that moment.
struct BoxSeen {
  GtkWindow* transientFor = nullptr;
  bool modal = false;
  bool ownerEnabled = true;
  bool answered = false;
  pw::WindowHandle owner = 0;
};
// Reaches the callback, which cannot capture; it points at the current case's BoxSeen and is reset
// after it.
BoxSeen* g_box = nullptr;

TEST_F(FormCommands, MessageBoxOwnedByAReferenceToALoadedFormIsTransientAndModalForIt) {
  pw::WindowHandle main = load(kMain);
  ASSERT_TRUE(main);
  // The owner is given once as the form and once as one of its controls; both must lead to the
  // main form's window.
  for (TypedValue owner : {makeItemRef(kMain, 0), makeItemRef(kMain, kButton)}) {
    SCOPED_TRACE(owner.high);
    BoxSeen seen;
    seen.owner = main;
    g_box = &seen;
    // Waits until the dialog holds the focus, records its transient parent, modality and the
    // owner's state, then sends Return and removes itself.
    guint timer = g_timeout_add(50, [](gpointer) -> gboolean {
      GtkWidget* dialog = visibleMessageDialog();
      if (!dialog || !gtk_window_has_toplevel_focus(GTK_WINDOW(dialog))) return G_SOURCE_CONTINUE;
      g_box->transientFor = gtk_window_get_transient_for(GTK_WINDOW(dialog));
      g_box->modal = gtk_window_get_modal(GTK_WINDOW(dialog));
      g_box->ownerEnabled = pw::isEnabled(g_box->owner);
      g_spawn_command_line_async("xdotool key --delay 100 Return", nullptr);
      g_box->answered = true;
      return G_SOURCE_REMOVE;
    }, nullptr);
    // System-modal style: only the owner is disabled, so the owner is what the box names.
    std::optional<Call> call;
    {
      qelto::testing::Watchdog dog("a box over a form answered by Return", std::chrono::seconds(30));
      // The box runs until answered, so the watchdog bounds the wait to 30 seconds.
      call.emplace(cmd::MessageBoxCommand,
                   std::vector<TypedValue>{textValue("确认"), makeInt(4096 + 1), textValue("提示"), owner});
    }
    // The timer removed itself after answering; it is removed here only when it never did.
    if (!seen.answered) g_source_remove(timer);
    g_box = nullptr;
    ASSERT_TRUE(seen.answered) << "the box never got the focus";
    EXPECT_EQ(static_cast<int>(call->result.low), 0) << "Enter answers OK";
    // The dialog's transient parent is the GTK toplevel behind the main form, for either owner
    // reference.
    EXPECT_EQ(seen.transientFor, GTK_WINDOW(pw::toplevelWidget(main)));
    EXPECT_TRUE(seen.modal);
    // The owner was disabled while the box was open and is enabled again once it has closed.
    EXPECT_FALSE(seen.ownerEnabled) << "the form takes no input while its box is up";
    EXPECT_TRUE(pw::isEnabled(main));
  }
}

}  // namespace
}  // namespace qelto::forms
