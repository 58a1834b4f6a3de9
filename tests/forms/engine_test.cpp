// The form engine on real windows (Xvfb with a window manager), driven by the
// test forms compiled from engine/forms.src and real key presses and clicks.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cairo.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "forms/engine.h"
#include "forms/component_types.h"
#include "forms/frame_binding.h"
#include "forms/unit_data.h"
#include "forms/property_values.h"
#include "frame/runtime.h"
#include "frame/values.h"
#include "platform/gbk.h"
#include "platform/message_loop.h"
#include "platform/message_queue.h"
#include "platform/screen_metrics.h"
#include "platform/screenshot.h"
#include "platform/session.h"
#include "platform/window.h"
#include "platform/window_menu.h"
#include "platform/window_shape.h"
#include "platform/region.h"
#include "platform/keycodes.h"
#include "live_display.h"
#include "test_dirs.h"
#include "test_control.h"

// X headers last: their macros (Complex, None, ...) would clash with names above.
#include <gdk/gdkx.h>
#include <X11/extensions/Xfixes.h>
#include "window_manager_sync.h"

namespace qelto::forms {

// ---- Handlers ------------------------------------------------------------------------

namespace {

std::vector<std::string>& journal() {
  static std::vector<std::string> j;
  return j;
}
// What a handler answers (none: no value); also a hook run inside it.
std::map<std::string, std::function<HandlerResult(std::span<const std::uint64_t>)>>& behaviour() {
  static std::map<std::string, std::function<HandlerResult(std::span<const std::uint64_t>)>> b;
  return b;
}
std::vector<std::uint64_t> g_lastArgs;

HandlerResult handle(const char* name, std::span<const std::uint64_t> args) {
  journal().push_back(name);
  g_lastArgs.assign(args.begin(), args.end());
  auto it = behaviour().find(name);
  return it == behaviour().end() ? HandlerResult{} : it->second(args);
}

}  // namespace

#define QELTO_HANDLER(name) \
  HandlerResult name(std::span<const std::uint64_t> args) { return handle(#name, args); }
#include "engine_handlers.inc"
#undef QELTO_HANDLER

namespace {

const void* const kHandlers[] = {
#define QELTO_HANDLER(name) reinterpret_cast<const void*>(&name),
#include "engine_handlers.inc"
#undef QELTO_HANDLER
};

namespace pw = qelto::platform;

constexpr std::uint32_t kMain = 0x52010001, kModal = 0x52010073, kSelfClosing = 0x520100DB, kHidden = 0x52010126;
constexpr std::uint32_t kButton1 = 0x16010001, kButton2 = 0x16010002, kButton3 = 0x16010006, kLabel = 0x16010003,
                        kVolume = 0x16010004, kBox = 0x16010005;

HandlerResult refuse(std::span<const std::uint64_t>) { return {true, 0}; }

using qelto::testing::devicePoint;
using qelto::testing::displayScale;
using qelto::testing::pumpFor;
using qelto::testing::pumpUntil;
using qelto::testing::run;
using qelto::testing::settleInput;

int count(const std::string& name) {
  return static_cast<int>(std::count(journal().begin(), journal().end(), name));
}
int indexOf(const std::string& name) {
  auto it = std::find(journal().begin(), journal().end(), name);
  return it == journal().end() ? -1 : static_cast<int>(it - journal().begin());
}

Engine& engine() { return Engine::instance(); }

std::uint32_t lo(std::uint64_t v) { return static_cast<std::uint32_t>(v); }
std::uint32_t hi(std::uint64_t v) { return static_cast<std::uint32_t>(v >> 32); }
std::int32_t readInt(std::uint32_t form, std::uint32_t item, int index) {
  return static_cast<std::int32_t>(readProperty(form, item, index, -1));
}
std::string readText(std::uint32_t form, std::uint32_t item, int index, int sub = -1) {
  std::uint64_t v = readProperty(form, item, index, sub);
  auto* t = static_cast<char*>(const_cast<void*>(wordsPointer(lo(v), hi(v))));
  std::string s = t ? std::string(t) : "<none>";
  runtimeFree(t);
  return s;
}
void writeText(std::uint32_t form, std::uint32_t item, int index, std::string_view text, int sub = -1) {
  Text t = text.empty() ? nullptr : newText(text);
  std::uint64_t w = pointerWords(t);
  writeProperty(form, item, index, sub, lo(w), hi(w));
  runtimeFree(t);
}

// Screen position of a point of a window's client area.
pw::Point onScreen(pw::WindowHandle w, int x, int y) { return pw::clientToScreen(w, {x, y}); }
void xdo(const std::string& args) { run("xdotool " + args); }
// xdotool's mousemove to a logical screen point (it counts the X server's pixels).
std::string moveTo(pw::Point p) { return "mousemove " + devicePoint(p.x, p.y); }
void clickAt(pw::Point p) { xdo(moveTo(p) + " click 1"); }

class EngineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    registerEngineWithFrame();
    initRuntime();
    testing::installTestControls();
    std::filesystem::path file = qelto::testing::binaryDir() / "tests/forms" / ENGINE_FORMS_FILE;
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty()) << file;
    ASSERT_TRUE(engine().loadDescription(bytes, {kHandlers, static_cast<std::uint32_t>(std::size(kHandlers))}));
  }
  void SetUp() override {
    journal().clear();
    behaviour().clear();
    // A quit posted when an earlier test destroyed its last form stays queued; take it.
    pw::Message m;
    while (pw::peekMessage(m, true)) {
    }
  }
  void TearDown() override {
    engine().destroyAllForms();
    pumpFor(50);
    while (errorDepth() > 0) lowerErrorDepth();
  }

  pw::WindowHandle load(std::uint32_t form, bool modal = false, pw::WindowHandle owner = 0) {
    LoadFormRequest r{form, owner, modal ? 1u : 0u};
    EXPECT_EQ(runtimeNotify(notifycode::kLoadForm, reinterpret_cast<std::intptr_t>(&r), 0), 0);
    return engine().formWindow(form);
  }
  pw::WindowHandle item(std::uint32_t form, std::uint32_t id) { return engine().itemWindow(form, id); }
  // Activates a form and waits until the window manager agrees.
  void activate(pw::WindowHandle w) {
    pumpFor(100);
    pw::activateWindow(w);
    ASSERT_TRUE(pumpUntil([&] { return pw::activeWindow() == w; })) << "form not activated";
    pumpFor(100);
  }
};

// ---- Loading ---------------------------------------------------------------------------

TEST_F(EngineTest, LoadBuildsTheItemsCentresAndRaisesCreatedMovedResizedOnce) {
  pw::WindowHandle w = load(kMain);
  ASSERT_TRUE(w);
  EXPECT_TRUE(pw::isVisible(w));
  // No Moved or Resized while the items were created: the first three events are these.
  ASSERT_GE(journal().size(), 3u);
  EXPECT_EQ(std::vector<std::string>(journal().begin(), journal().begin() + 3),
            (std::vector<std::string>{"OnMainCreated", "OnMainMoved", "OnMainResized"}));
  // Centred, and Position reads 0 for a centred normal window.
  GdkRectangle screen;
  gdk_monitor_get_geometry(gdk_display_get_primary_monitor(gdk_display_get_default()), &screen);
  pw::Rect r = pw::screenRect(w);
  EXPECT_EQ(r.left, (screen.width - 400) / 2);
  EXPECT_EQ(r.top, (screen.height - 300) / 2);
  EXPECT_EQ(readInt(kMain, 0, 8 + 10), 0);
  EXPECT_EQ(pw::windowText(w), "主窗口"_gbk);
  // Created last to first: child ids from 100 in creation order; stacked first on top.
  const std::uint32_t order[] = {kButton1, kButton2, kButton3, kLabel, kVolume, kBox};
  std::vector<pw::WindowHandle> expectedStack;
  for (std::size_t i = 0; i < std::size(order); ++i) {
    pw::WindowHandle c = item(kMain, order[i]);
    ASSERT_TRUE(c) << i;
    EXPECT_EQ(pw::childId(c), 100 + 10 * static_cast<int>(std::size(order) - 1 - i)) << i;
    expectedStack.push_back(c);
  }
  EXPECT_EQ(pw::childWindows(w), expectedStack);
  // The never-shown type stays hidden although its record is visible.
  EXPECT_FALSE(pw::isVisible(item(kMain, kVolume)));
  EXPECT_TRUE(pw::isVisible(item(kMain, kLabel)));
  // Loading again only activates it.
  journal().clear();
  EXPECT_EQ(load(kMain), w);
  EXPECT_EQ(count("OnMainCreated"), 0);
}

TEST_F(EngineTest, CreatedHandlerThatDestroysTheFormStopsTheLoadWhichStillSucceeds) {
  const std::vector<pw::WindowHandle> before = pw::topLevelWindows();
  behaviour()["OnSelfClosingCreated"] = [](std::span<const std::uint64_t>) {
    engine().destroyForm(kSelfClosing);
    return HandlerResult{};
  };
  LoadFormRequest r{kSelfClosing, 0, 0};
  EXPECT_EQ(runtimeNotify(notifycode::kLoadForm, reinterpret_cast<std::intptr_t>(&r), 0), 0);
  EXPECT_EQ(count("OnSelfClosingCreated"), 1);
  EXPECT_EQ(count("OnSelfClosingMoved"), 0);
  EXPECT_FALSE(engine().isLoaded(kSelfClosing));
  pumpFor(50);
  EXPECT_EQ(pw::topLevelWindows(), before) << "a window outlives its form";
}

// A window that helps a test run code from inside a dispatched message.
class MessageHook {
 public:
  explicit MessageHook(std::function<void()> action) : action_(std::move(action)) {
    if (!pw::isClassRegistered("EngineTestHook"))
      pw::registerClass({"EngineTestHook", [](pw::WindowHandle w, std::uint32_t id, pw::MessageParam a,
                                              pw::MessageParam b) -> pw::MessageResult {
                           if (id == kRun) (*reinterpret_cast<std::function<void()>*>(pw::windowData(w)))();
                           return pw::defaultProcedure(w, id, a, b);
                         },
                         0});
    pw::CreateParams p;
    p.className = "EngineTestHook";
    p.userData = reinterpret_cast<std::intptr_t>(&action_);
    window_ = pw::createWindow(p);
  }
  MessageHook(const MessageHook&) = delete;
  MessageHook& operator=(const MessageHook&) = delete;
  ~MessageHook() { pw::destroyWindow(window_); }
  pw::WindowHandle window() const { return window_; }
  void post() const { pw::postMessage(window_, kRun); }

  static constexpr std::uint32_t kRun = pw::msg::kFirstPrivateMessage + 0x700;

 private:
  std::function<void()> action_;
  pw::WindowHandle window_ = 0;
};

TEST_F(EngineTest, LoadsOfTheFormBeingLoadedLeaveOneWindow) {
  struct Case {
    const char* name;
    std::function<void()> arrange;  // sets up what happens while the outer load runs
    int created;                    // Created events in all
  };
  auto loadAgain = [] {
    LoadFormRequest r{kSelfClosing, 0, 0};
    runtimeNotify(notifycode::kLoadForm, reinterpret_cast<std::intptr_t>(&r), 0);
  };
  MessageHook hook(loadAgain);
  const Case cases[] = {
      {"a waiting message's handler loads it", [&] { hook.post(); }, 1},
      {"Created destroys it and loads it again", [&] {
         behaviour()["OnSelfClosingCreated"] = [&, first = true](std::span<const std::uint64_t>) mutable {
           if (std::exchange(first, false)) {
             engine().destroyForm(kSelfClosing);
             loadAgain();
           }
           return HandlerResult{};
         };
       }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    journal().clear();
    behaviour().clear();
    const std::vector<pw::WindowHandle> before = pw::topLevelWindows();
    c.arrange();
    LoadFormRequest r{kSelfClosing, 0, 0};
    EXPECT_EQ(runtimeNotify(notifycode::kLoadForm, reinterpret_cast<std::intptr_t>(&r), 0), 0);
    pumpFor(50);
    EXPECT_EQ(count("OnSelfClosingCreated"), c.created);
    pw::WindowHandle w = engine().formWindow(kSelfClosing);
    ASSERT_TRUE(w);
    std::vector<pw::WindowHandle> expected = before;
    expected.push_back(w);
    EXPECT_EQ(pw::topLevelWindows(), expected) << "an orphan window stands beside the form's";
    EXPECT_EQ(pw::childWindows(w).size(), engine().liveItems(kSelfClosing)->size() - 1);
    engine().destroyForm(kSelfClosing);
    EXPECT_EQ(pw::topLevelWindows(), before);
    EXPECT_EQ(errorDepth(), 0);
  }
}

TEST_F(EngineTest, HiddenFormStaysHiddenUntilVisibleIsWritten) {
  pw::WindowHandle w = load(kHidden);
  ASSERT_TRUE(w);
  EXPECT_FALSE(pw::isVisible(w));
  EXPECT_EQ(readInt(kHidden, 0, kVisible), 0);
  writeProperty(kHidden, 0, kVisible, -1, 1, 0);
  EXPECT_TRUE(pw::isVisible(w));
  pw::Rect r = pw::screenRect(w);
  EXPECT_EQ(r.left, 30);  // Position 0: the stored place
  writeProperty(kHidden, 0, kVisible, -1, 0, 0);
  EXPECT_FALSE(pw::isVisible(w));
}

TEST_F(EngineTest, ControlThatCannotBeCreatedFailsTheLoadAndLeavesNothingBehind) {
  std::vector<pw::WindowHandle> before = pw::topLevelWindows();
  LoadFormRequest r{0x52010200, 0, 0};
  EXPECT_EQ(runtimeNotify(notifycode::kLoadForm, reinterpret_cast<std::intptr_t>(&r), 0), -1);
  EXPECT_FALSE(engine().isLoaded(0x52010200));
  EXPECT_EQ(pw::topLevelWindows(), before);
  EXPECT_EQ(errorDepth(), 0);
  // An unknown form fails too.
  LoadFormRequest unknown{0x52019999, 0, 0};
  EXPECT_EQ(runtimeNotify(notifycode::kLoadForm, reinterpret_cast<std::intptr_t>(&unknown), 0), -1);
}

// ---- Properties ------------------------------------------------------------------------

TEST_F(EngineTest, CommonPropertiesClampAndActOnTheWindows) {
  ASSERT_TRUE(load(kMain));
  pw::WindowHandle label = item(kMain, kLabel);
  writeProperty(kMain, kLabel, kWidth, -1, 40000, 0);
  EXPECT_EQ(readInt(kMain, kLabel, kWidth), 32627);
  EXPECT_EQ(pw::rectInParent(label).width(), 32627);
  writeProperty(kMain, kLabel, kLeft, -1, static_cast<std::uint32_t>(-40000), 0);
  EXPECT_EQ(readInt(kMain, kLabel, kLeft), -32627);
  writeProperty(kMain, kLabel, kHeight, -1, static_cast<std::uint32_t>(-5), 0);
  EXPECT_EQ(readInt(kMain, kLabel, kHeight), 0);
  writeProperty(kMain, kLabel, kTop, -1, 33, 0);
  EXPECT_EQ(pw::rectInParent(label).top, 33);
  EXPECT_EQ(pw::rectInParent(label).left, -32627);  // the other coordinate stays
  // tag: the stored text; empty reads as no text.
  EXPECT_EQ(readText(kMain, kLabel, kTag), std::string("标记"_gbk));
  writeText(kMain, kLabel, kTag, "");
  EXPECT_EQ(readText(kMain, kLabel, kTag), "<none>");
  // visible true on a never-shown type leaves it hidden.
  writeProperty(kMain, kVolume, kVisible, -1, 1, 0);
  EXPECT_FALSE(pw::isVisible(item(kMain, kVolume)));
  EXPECT_EQ(readInt(kMain, kVolume, kVisible), 0);
  writeProperty(kMain, kLabel, kVisible, -1, 0, 0);
  EXPECT_FALSE(pw::isVisible(label));
  writeProperty(kMain, kLabel, kDisable, -1, 1, 0);
  EXPECT_FALSE(pw::isEnabled(label));
  EXPECT_EQ(readInt(kMain, kLabel, kDisable), 1);
  // Mouse pointer: public choices in, public choices out.
  std::uint8_t* block = newBinary(Bytes{3, 0, 0, 0});
  std::uint64_t bw = pointerWords(block);
  writeProperty(kMain, kLabel, kMousePointer, -1, lo(bw), hi(bw));
  runtimeFree(block);
  std::uint64_t pointer = readProperty(kMain, kLabel, kMousePointer, -1);
  auto* got = const_cast<void*>(wordsPointer(lo(pointer), hi(pointer)));
  ASSERT_EQ(binaryBytes(got).size(), 4u);
  EXPECT_EQ(binaryBytes(got)[0], 3);
  runtimeFree(got);
}

// The pointer shape the X server shows now: size, hot spot and pixels.
std::vector<unsigned long> shownPointer() {
  std::vector<unsigned long> out;
  if (XFixesCursorImage* image = XFixesGetCursorImage(gdk_x11_get_default_xdisplay())) {
    out = {image->width, image->height, image->xhot, image->yhot};
    out.insert(out.end(), image->pixels, image->pixels + image->width * image->height);
    XFree(image);
  }
  return out;
}

void writePointer(std::uint32_t form, std::uint32_t item, std::uint32_t publicChoice) {
  std::uint8_t* block = newBinary(Bytes{static_cast<std::uint8_t>(publicChoice), 0, 0, 0});
  std::uint64_t bw = pointerWords(block);
  writeProperty(form, item, kMousePointer, -1, lo(bw), hi(bw));
  runtimeFree(block);
}

TEST_F(EngineTest, MousePointerWriteShowsTheNewShapeWithoutAMove) {
  pw::WindowHandle w = load(kMain);
  ASSERT_TRUE(w);
  activate(w);
  pw::Point p = onScreen(item(kMain, kLabel), 10, 10);
  xdo(moveTo(p));
  // The server changed the shape as it moved the pointer; reading it is a round trip.
  ASSERT_TRUE(pumpUntil([&] { return pw::cursorPosition() == p; })) << "the pointer did not reach the label";
  std::vector<unsigned long> before = shownPointer();
  ASSERT_FALSE(before.empty());
  writePointer(kMain, kLabel, 2);  // the cross
  std::vector<unsigned long> cross;
  EXPECT_TRUE(pumpUntil([&] { return (cross = shownPointer()) != before; })) << "the cross never showed";
  writePointer(kMain, kLabel, 4);  // the hand
  EXPECT_TRUE(pumpUntil([&] {
    std::vector<unsigned long> now = shownPointer();
    return now != cross && now != before;
  })) << "the hand never showed";
  writePointer(kMain, kLabel, 0);  // the default again
  EXPECT_TRUE(pumpUntil([&] { return shownPointer() == before; })) << "the default shape did not come back";
}

TEST_F(EngineTest, OwnPropertiesGoThroughTheControlAndTheFontBySubIndex) {
  ASSERT_TRUE(load(kMain));
  EXPECT_EQ(readText(kMain, kButton1, 8 + button::kCaption), std::string("确定"_gbk));
  writeText(kMain, kButton1, 8 + button::kCaption, "好"_gbk);
  EXPECT_EQ(readText(kMain, kButton1, 8 + button::kCaption), std::string("好"_gbk));
  const int font = 8 + button::kFont;
  EXPECT_EQ(static_cast<std::int32_t>(readProperty(kMain, kButton1, font, 5)), 9);  // the default GUI font
  writeText(kMain, kButton1, font, std::string(40, 'x'), 6);
  EXPECT_EQ(readText(kMain, kButton1, font, 6), std::string("宋体"_gbk));
  writeText(kMain, kButton1, font, std::string(31, 'y'), 6);
  EXPECT_EQ(readText(kMain, kButton1, font, 6), std::string(31, 'y'));
  writeProperty(kMain, kButton1, font, 1, 1, 0);  // bold keeps the face
  EXPECT_EQ(readProperty(kMain, kButton1, font, 1), 1u);
  EXPECT_EQ(readText(kMain, kButton1, font, 6), std::string(31, 'y'));
  // Window properties: Caption sets the title; clamps.
  writeText(kMain, 0, 8 + window::kCaption, "新标题"_gbk);
  EXPECT_EQ(pw::windowText(engine().formWindow(kMain)), "新标题"_gbk);
  writeProperty(kMain, 0, 8 + window::kBorder, -1, 9, 0);
  EXPECT_EQ(readInt(kMain, 0, 8 + window::kBorder), 6);
  writeProperty(kMain, 0, 8 + window::kBorder, -1, 0, 0);
}

TEST_F(EngineTest, ControlAskingForRebuildIsReplacedInPlace) {
  pw::WindowHandle w = load(kMain);
  ASSERT_TRUE(w);
  pw::WindowHandle old = item(kMain, kBox);
  pw::Rect place = pw::rectInParent(old);
  int created = testing::testControlsCreated();
  writeProperty(kMain, kBox, 8 + picbox::kBorder, -1, 1, 0);
  pw::WindowHandle fresh = item(kMain, kBox);
  EXPECT_EQ(testing::testControlsCreated(), created + 1);
  EXPECT_NE(fresh, old);
  EXPECT_FALSE(pw::isWindow(old));
  EXPECT_EQ(pw::rectInParent(fresh), place);
  EXPECT_TRUE(pw::isVisible(fresh));
  EXPECT_EQ(pw::childWindows(w).back(), fresh);  // its place in the z-order
  EXPECT_EQ(readInt(kMain, kBox, 8 + picbox::kBorder), 1);
  // The rebuilt control still raises its events.
  behaviour().clear();
}

TEST_F(EngineTest, FormReloadedWhileAControlIsRebuiltKeepsOnlyTheNewForm) {
  ASSERT_TRUE(load(kMain));
  // While the rebuild lets waiting messages run, one of them destroys the
  // form and loads it again: the item list the write started on is gone.
  pw::WindowHandle reloadedBox = 0;
  MessageHook hook([&] {
    engine().destroyForm(kMain);
    load(kMain);
    reloadedBox = item(kMain, kBox);
  });
  testing::setOnPropertySet([&] { hook.post(); });
  writeProperty(kMain, kBox, 8 + picbox::kBorder, -1, 1, 0);
  testing::setOnPropertySet({});
  pumpFor(50);
  pw::WindowHandle w = engine().formWindow(kMain);
  ASSERT_TRUE(w);
  ASSERT_TRUE(reloadedBox);
  EXPECT_EQ(item(kMain, kBox), reloadedBox) << "the new form's control was rebuilt for a write to the old one";
  std::vector<pw::WindowHandle> children = pw::childWindows(w);
  ASSERT_EQ(children.size(), 6u);
  EXPECT_EQ(children.back(), item(kMain, kBox));
  EXPECT_EQ(readInt(kMain, kBox, 8 + picbox::kBorder), 0) << "the fresh form starts from the design values";
  EXPECT_EQ(errorDepth(), 0);
}

// ---- Events ----------------------------------------------------------------------------

TEST_F(EngineTest, RaisingEventsThroughRuntimeNotify) {
  ASSERT_TRUE(load(kMain));
  // No binding: not handled, the result untouched.
  EventRecord none{kMain, kVolume, 0, 0, {}, 0, 77};
  EXPECT_EQ(runtimeNotify(notifycode::kRaiseEvent, reinterpret_cast<std::intptr_t>(&none), 0), 0);
  EXPECT_EQ(none.hasResult, 0u);
  EXPECT_EQ(none.result, 77u);
  // A handler with a result; the copy of button 1 uses its bindings.
  behaviour()["OnButton1"] = [](std::span<const std::uint64_t> a) { return HandlerResult{true, a.size() + 40}; };
  EventRecord e{kMain, kButton3, 0, 2, {5, 6}, 0, 0};
  EXPECT_EQ(runtimeNotify(notifycode::kRaiseEvent, reinterpret_cast<std::intptr_t>(&e), 0), 1);
  EXPECT_EQ(e.hasResult, 1u);
  EXPECT_EQ(e.result, 42u);
  EXPECT_EQ(g_lastArgs, (std::vector<std::uint64_t>{5, 6}));
  // A handler without a result leaves the flag clear; the event source is set only while it runs.
  std::uint32_t sourceSeen = 0;
  behaviour()["OnButton2"] = [&](std::span<const std::uint64_t>) {
    sourceSeen = eventSourceItem();
    return HandlerResult{};
  };
  TypedEventRecord t;
  t.formId = kMain;
  t.itemId = kButton2;
  t.argCount = 1;
  double d = 2.5;
  std::memcpy(t.args[0].value, &d, 8);
  t.args[0].type = type::kDouble;
  t.args[0].flags = typedarg::kEightBytes;
  EXPECT_EQ(runtimeNotify(notifycode::kRaiseTypedEvent, reinterpret_cast<std::intptr_t>(&t), 0), 1);
  EXPECT_EQ(t.hasResult, 0u);
  EXPECT_EQ(sourceSeen, kButton2);
  EXPECT_EQ(eventSourceItem(), 0u);
  ASSERT_EQ(g_lastArgs.size(), 1u);
  double got;
  std::memcpy(&got, &g_lastArgs[0], 8);
  EXPECT_EQ(got, 2.5);
  // While the error depth is raised (an error box, an exit) no handler runs.
  raiseErrorDepth();
  EventRecord quiet{kMain, kButton2, 0, 0, {}, 0, 0};
  EXPECT_EQ(runtimeNotify(notifycode::kRaiseEvent, reinterpret_cast<std::intptr_t>(&quiet), 0), 0);
  lowerErrorDepth();
  EXPECT_EQ(count("OnButton2"), 1);
}

TEST_F(EngineTest, MenuCommandsReachTheHiddenMenuItems) {
  pw::WindowHandle w = load(kMain);
  ASSERT_TRUE(w);
  journal().clear();
  for (std::uint32_t id : {20001u, 20002u, 20003u, 20000u}) pw::sendMessage(w, pw::msg::kCommand, id, 0);
  EXPECT_EQ(journal(), (std::vector<std::string>{"OnMenu1", "OnMenu2", "OnMenu3"}));
}

// ---- The menu bar ----------------------------------------------------------------------

constexpr std::uint32_t kMenuForm = 0x52010300;
constexpr std::uint32_t kMenuFile = 0x26010310, kMenuOpen = 0x26010311, kMenuAutoSave = 0x26010313,
                        kMenuPrint = 0x26010314, kMenuTray = 0x26010317, kMenuHelp = 0x26010319;

pw::MenuEntry menuEntry(std::string_view text, std::uint32_t command, std::vector<pw::MenuEntry> entries = {}) {
  pw::MenuEntry e;
  e.text = std::string(text);
  e.command = command;
  e.entries = std::move(entries);
  return e;
}
pw::MenuEntry withShortcut(pw::MenuEntry e, char letter) {
  e.shortcutKey = letter;
  e.shortcutKeyState = pw::keystate::kControl;
  return e;
}

// The toolkit window of a form (inside the window manager's frame): its screen
// top and height in logical pixels (the X server's divided by the scale).
struct XGeometry {
  int top = 0, height = 0;
};
XGeometry xGeometry(std::string_view title) {
  std::string xid = run("xdotool search --name '^" + std::string(title) + "$' | head -n1");
  std::string info = run("xwininfo -id " + xid.substr(0, xid.find('\n')));
  auto field = [&](const std::string& name) {
    auto at = info.find(name);
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + name.size());
  };
  return {field("Absolute upper-left Y:") / displayScale(), field("Height:") / displayScale()};
}

// Opens the bar's popup at index, waiting until it shows.
void openMenu(pw::WindowHandle w, int index);

void clickMenu(pw::WindowHandle w, std::initializer_list<int> path) {
  std::vector<int> p(path);
  pw::Rect r;
  ASSERT_TRUE(pumpUntil([&] { return !(r = pw::menuEntryScreenRect(w, p)).isEmpty(); })) << "entry not on screen";
  clickAt({r.left + r.width() / 2, r.top + r.height() / 2});
}

void openMenu(pw::WindowHandle w, int index) {
  clickMenu(w, {index});
  ASSERT_TRUE(pumpUntil([&] { return pw::menuOpen(w); })) << "menu not open";
}

TEST_F(EngineTest, MenuBarShowsTheFirstRunOfMenuItemsAboveTheClientArea) {
  pw::WindowHandle w = load(kMenuForm);
  ASSERT_TRUE(w);
  activate(w);
  pw::MenuEntry separator;
  separator.separator = true;
  pw::MenuEntry autoSave = menuEntry("自动保存"_gbk, 20003);
  autoSave.checked = true;
  pw::MenuEntry print = withShortcut(menuEntry("打印"_gbk, 20004), 'P');
  print.disabled = true;
  // Mnemonic marks are gone from the texts shown; the hidden entry, its
  // entry and the second run of menu items are not on the bar.
  std::vector<pw::MenuEntry> expected = {
      menuEntry("文件(F)"_gbk, 20000,
                {withShortcut(menuEntry("打开(O)"_gbk, 20001), 'O'), separator, autoSave, print,
                 menuEntry("最近"_gbk, 20005, {menuEntry("甲.txt"_gbk, 20006)})}),
      menuEntry("帮助"_gbk, 20009)};
  EXPECT_EQ(pw::windowMenu(w), expected);
  // The outer size stays; the client area starts below the bar.
  int bar = pw::menuBarHeight(w);
  EXPECT_GT(bar, 10);
  EXPECT_EQ(pw::screenRect(w).width(), 320);
  EXPECT_EQ(pw::screenRect(w).height(), 240);
  ASSERT_TRUE(pumpUntil([&] { return xGeometry("菜单窗口").height == pw::clientRect(w).height() + bar; }))
      << xGeometry("菜单窗口").height << " " << pw::clientRect(w).height() << " " << bar;
  pw::Rect client = pw::clientScreenRect(w);
  EXPECT_EQ(client.top, xGeometry("菜单窗口").top + bar);
  pw::Rect file = pw::menuEntryScreenRect(w, std::vector<int>{0});
  EXPECT_GE(file.top, client.top - bar);
  EXPECT_LE(file.bottom, client.top);
  // On the screen: the label at the client area's top-left corner, the bar above it.
  auto pixel = [](pw::Point p) { return qelto::testing::screenPixel(p.x, p.y); };
  EXPECT_TRUE(pumpUntil([&] { return pixel(pw::clientToScreen(w, {5, 2})) == 0xFFE080u; })) << "no label";
  EXPECT_NE(pixel(pw::clientToScreen(w, {5, -bar / 2})), 0xFFE080u);
  // A click just below the bar reaches the label.
  EXPECT_EQ(pw::windowFromPoint(pw::clientToScreen(w, {5, 2})), item(kMenuForm, 0x16010301));
  // A new size keeps the bar: the client area follows the outer size.
  int clientHeight = pw::clientRect(w).height();
  writeProperty(kMenuForm, 0, kHeight, -1, 300, 0);
  EXPECT_EQ(pw::clientRect(w).height(), clientHeight + 60);
  EXPECT_TRUE(pumpUntil([&] { return xGeometry("菜单窗口").height == pw::clientRect(w).height() + bar; }));
  EXPECT_EQ(pw::clientScreenRect(w).top, xGeometry("菜单窗口").top + bar);
}

TEST_F(EngineTest, ShapeOfAFormWithAMenuBarIsInOuterCoordinates) {
  pw::WindowHandle w = load(kMenuForm);
  ASSERT_TRUE(w);
  activate(w);
  // The outer rectangle less its top 10 pixels: the bar and the whole client area stay.
  pw::Region shape(pw::Rect{0, 10, 320, 240});
  ASSERT_TRUE(pw::setWindowRegion(w, &shape, true));
  settleInput();  // a round trip: the server has applied the shape
  auto pixel = [](pw::Point p) { return qelto::testing::screenPixel(p.x, p.y); };
  pw::Rect client = pw::clientRect(w);
  pw::Point bottom = pw::clientToScreen(w, {client.width() / 2, client.height() - 2});
  pw::Rect bar = pw::menuEntryScreenRect(w, std::vector<int>{0});
  EXPECT_NE(pixel(bottom), 0u);  // the screen's black would show through a cut
  EXPECT_NE(pixel({bar.left + 2, bar.top + bar.height() / 2}), 0u);
}

TEST_F(EngineTest, ChoosingMenuEntriesWithTheMouseRaisesTheirItemsEvents) {
  pw::WindowHandle w = load(kMenuForm);
  ASSERT_TRUE(w);
  activate(w);
  openMenu(w, 0);
  EXPECT_EQ(pw::activeWindow(), w);  // an open menu leaves the form active
  if (const char* keep = std::getenv("QELTO_KEEP_MENU_SCREENSHOT")) {
    pumpFor(300);
    pw::saveScreenScreenshot(keep);
  }
  clickMenu(w, {0, 0});
  EXPECT_TRUE(pumpUntil([&] { return count("OnMenuOpen") == 1; }));
  EXPECT_TRUE(pumpUntil([&] { return !pw::menuOpen(w); }));
  // A disabled entry does nothing; Esc closes the menu and not the form.
  openMenu(w, 0);
  clickMenu(w, {0, 3});
  settleInput();
  EXPECT_EQ(count("OnMenuPrint"), 0);
  xdo("key Escape");
  EXPECT_TRUE(pumpUntil([&] { return !pw::menuOpen(w); }));
  settleInput();
  EXPECT_TRUE(pw::isWindow(w));
  // An entry of a nested popup.
  openMenu(w, 0);
  clickMenu(w, {0, 4});
  clickMenu(w, {0, 4, 0});
  EXPECT_TRUE(pumpUntil([&] { return count("OnMenuRecent") == 1; }));
  EXPECT_TRUE(pumpUntil([&] { return !pw::menuOpen(w); }));
  // A checked entry stays checked: its state is the item's.
  openMenu(w, 0);
  clickMenu(w, {0, 2});
  EXPECT_TRUE(pumpUntil([&] { return count("OnMenuCheck") == 1; }));
  EXPECT_TRUE(pumpUntil([&] { return !pw::menuOpen(w); }));
  EXPECT_TRUE(pw::windowMenu(w)[0].entries[2].checked);
  // A top-level entry without a popup.
  clickMenu(w, {1});
  EXPECT_TRUE(pumpUntil([&] { return count("OnMenuHelp") == 1; }));
  EXPECT_EQ(count("OnMenuOpen"), 1);
  // The bar of a disabled form (under a modal form) takes no clicks.
  pw::enableWindow(w, false);
  clickMenu(w, {0});
  settleInput();
  EXPECT_FALSE(pw::menuOpen(w));
  clickMenu(w, {1});
  EXPECT_TRUE(pumpUntil([&] { return count("OnMenuHelp") == 1; }));
  pw::enableWindow(w, true);
}

TEST_F(EngineTest, AcceleratorsComeBeforeTheFormsKeys) {
  pw::WindowHandle w = load(kMenuForm);
  ASSERT_TRUE(w);
  activate(w);
  std::vector<std::uint64_t> keysDown;
  behaviour()["OnMenuFormKeyDown"] = [&](std::span<const std::uint64_t> a) {
    keysDown.push_back(a[0]);
    return HandlerResult{};
  };
  xdo("key ctrl+o");
  EXPECT_TRUE(pumpUntil([&] { return count("OnMenuOpen") == 1; }));
  xdo("key F5");  // the entry of the hidden top-level entry
  EXPECT_TRUE(pumpUntil([&] { return count("OnMenuShow") == 1; }));
  xdo("key ctrl+p");  // a disabled entry's key is taken and does nothing
  xdo("key ctrl+shift+o");  // other modifiers: no accelerator
  EXPECT_TRUE(pumpUntil([&] { return std::count(keysDown.begin(), keysDown.end(), 'O') == 1; }));
  settleInput();
  EXPECT_EQ(count("OnMenuOpen"), 1);
  EXPECT_EQ(count("OnMenuPrint"), 0);
  EXPECT_EQ(std::count(keysDown.begin(), keysDown.end(), 'P'), 0);
  EXPECT_EQ(std::count(keysDown.begin(), keysDown.end(), pw::vk::kF5), 0);
  // Alt with a mnemonic opens its popup with the first entry selected.
  xdo("key alt+f");
  ASSERT_TRUE(pumpUntil([&] { return pw::menuOpen(w); }));
  xdo("key Return");
  EXPECT_TRUE(pumpUntil([&] { return count("OnMenuOpen") == 2; }));
  EXPECT_TRUE(pumpUntil([&] { return !pw::menuOpen(w); }));
  // Enabled at run time, its key works.
  writeProperty(kMenuForm, kMenuPrint, 2, -1, 0, 0);
  xdo("key ctrl+p");
  EXPECT_TRUE(pumpUntil([&] { return count("OnMenuPrint") == 1; }));
}

TEST_F(EngineTest, MenuItemPropertiesUpdateTheLiveBar) {
  pw::WindowHandle w = load(kMenuForm);
  ASSERT_TRUE(w);
  writeText(kMenuForm, kMenuOpen, 0, "开启"_gbk);
  EXPECT_EQ(readText(kMenuForm, kMenuOpen, 0), std::string("开启"_gbk));
  writeProperty(kMenuForm, kMenuAutoSave, 1, -1, 0, 0);
  writeProperty(kMenuForm, kMenuPrint, 2, -1, 0, 0);
  EXPECT_EQ(readInt(kMenuForm, kMenuAutoSave, 1), 0);
  EXPECT_EQ(readInt(kMenuForm, kMenuPrint, 2), 0);
  std::vector<pw::MenuEntry> bar = pw::windowMenu(w);
  ASSERT_EQ(bar.size(), 2u);
  ASSERT_EQ(bar[0].entries.size(), 5u);
  EXPECT_EQ(bar[0].entries[0].text, "开启"_gbk);
  EXPECT_FALSE(bar[0].entries[2].checked);
  EXPECT_FALSE(bar[0].entries[3].disabled);
  // Hiding and showing top-level entries; command ids stay with their items.
  writeProperty(kMenuForm, kMenuFile, 3, -1, 0, 0);
  writeProperty(kMenuForm, kMenuTray, 3, -1, 1, 0);
  EXPECT_EQ(readInt(kMenuForm, kMenuTray, 3), 1);
  bar = pw::windowMenu(w);
  ASSERT_EQ(bar.size(), 2u);
  pw::MenuEntry show = menuEntry("显示"_gbk, 20008);
  show.shortcutKey = pw::vk::kF5;
  EXPECT_EQ(bar[0], menuEntry("托盘"_gbk, 20007, {show}));
  EXPECT_EQ(bar[1], menuEntry("帮助"_gbk, 20009));
  // No visible entry: no bar, and the client area takes its place.
  int height = pw::clientRect(w).height(), top = pw::clientScreenRect(w).top, barHeight = pw::menuBarHeight(w);
  writeProperty(kMenuForm, kMenuTray, 3, -1, 0, 0);
  writeProperty(kMenuForm, kMenuHelp, 3, -1, 0, 0);
  EXPECT_TRUE(pw::windowMenu(w).empty());
  EXPECT_EQ(pw::menuBarHeight(w), 0);
  EXPECT_EQ(pw::clientRect(w).height(), height + barHeight);
  EXPECT_EQ(pw::clientScreenRect(w).top, top - barHeight);
  pw::sendMessage(w, pw::msg::kCommand, 20009, 0);
  EXPECT_EQ(count("OnMenuHelp"), 1);
}

// ---- Topmost forms and taskbar entries --------------------------------------------------

constexpr std::uint32_t kTopNoTaskbar = 0x52010400, kTopWithTaskbar = 0x52010410;

std::string xidOf(std::string_view title) {
  std::string xid = run("xdotool search --name '^" + std::string(title) + "$' | head -n1");
  return xid.substr(0, xid.find('\n'));
}
std::string xprop(std::string_view title, const std::string& property) {
  return run("xprop -id " + xidOf(title) + " " + property);
}
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(EngineTest, AlwaysOnTopAndShowInTaskbarOnTheWindowManagersWindows) {
  pw::WindowHandle a = load(kTopNoTaskbar), b = load(kTopWithTaskbar);
  ASSERT_TRUE(a && b);
  const std::string titleA = "置顶无任务栏", titleB = "置顶有任务栏";
  EXPECT_TRUE(pumpUntil([&] { return has(xprop(titleA, "_NET_WM_STATE"), "_NET_WM_STATE_ABOVE"); }));
  // No taskbar entry: no button, and owned by the hidden owner window, which is never shown.
  EXPECT_EQ(pw::ownerWindow(a), hiddenOwnerWindow());
  EXPECT_TRUE(has(xprop(titleA, "_NET_WM_STATE"), "_NET_WM_STATE_SKIP_TASKBAR"));
  std::string transient = xprop(titleA, "WM_TRANSIENT_FOR");
  auto at = transient.find("# ");
  ASSERT_NE(at, std::string::npos) << transient;
  EXPECT_TRUE(has(run("xwininfo -id " + transient.substr(at + 2)), "IsUnMapped"));
  // With a taskbar entry: a button, no owner.
  EXPECT_TRUE(pumpUntil([&] { return has(xprop(titleB, "_NET_WM_STATE"), "_NET_WM_STATE_ABOVE"); }));
  EXPECT_FALSE(has(xprop(titleB, "_NET_WM_STATE"), "_NET_WM_STATE_SKIP_TASKBAR"));
  EXPECT_TRUE(has(xprop(titleB, "WM_TRANSIENT_FOR"), "not found"));
  // Off at run time: at once; the topmost form without a taskbar entry stays
  // topmost and above it.
  writeProperty(kTopWithTaskbar, 0, 8 + window::kAlwaysOnTop, -1, 0, 0);
  EXPECT_TRUE(pumpUntil([&] { return !has(xprop(titleB, "_NET_WM_STATE"), "_NET_WM_STATE_ABOVE"); }));
  EXPECT_TRUE(has(xprop(titleA, "_NET_WM_STATE"), "_NET_WM_STATE_ABOVE"));
  auto hexId = [&](const std::string& title) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%lx", std::stoul(xidOf(title)));
    return std::string(buf);
  };
  std::string stacking = run("xprop -root _NET_CLIENT_LIST_STACKING");  // bottom to top
  stacking = stacking.substr(0, stacking.find_last_not_of("\n") + 1) + ",";
  ASSERT_TRUE(has(stacking, hexId(titleA) + ",") && has(stacking, hexId(titleB) + ",")) << stacking;
  EXPECT_GT(stacking.find(hexId(titleA) + ","), stacking.find(hexId(titleB) + ","));
  // On again, at once.
  writeProperty(kTopWithTaskbar, 0, 8 + window::kAlwaysOnTop, -1, 1, 0);
  EXPECT_TRUE(pumpUntil([&] { return has(xprop(titleB, "_NET_WM_STATE"), "_NET_WM_STATE_ABOVE"); }));
  EXPECT_EQ(readInt(kTopWithTaskbar, 0, 8 + window::kAlwaysOnTop), 1);
}

// ---- Closing, destruction, modal -------------------------------------------------------

TEST_F(EngineTest, CloseSequenceAsksCloseRequestedThenCanClose) {
  pw::WindowHandle w = load(kMain);
  ASSERT_TRUE(w);
  behaviour()["OnMainCloseRequested"] = refuse;
  pw::sendMessage(w, pw::msg::kClose);
  EXPECT_TRUE(pw::isWindow(w));
  EXPECT_EQ(count("OnMainCanClose"), 0);
  behaviour().clear();
  behaviour()["OnMainCanClose"] = refuse;
  pw::sendMessage(w, pw::msg::kClose);
  EXPECT_TRUE(pw::isWindow(w));
  EXPECT_EQ(count("OnMainCanClose"), 1);
  behaviour().clear();
  pw::sendMessage(w, pw::msg::kClose);  // no value: the form closes
  EXPECT_FALSE(pw::isWindow(w));
  EXPECT_EQ(count("OnMainDestroyed"), 1);
  EXPECT_FALSE(engine().isLoaded(kMain));
}

TEST_F(EngineTest, SessionEndAsksOnlyCanClose) {
  pw::WindowHandle main = load(kMain), other = load(kMenuForm);
  ASSERT_TRUE(main && other);
  std::vector<std::pair<pw::WindowHandle, pw::MessageParam>> told;
  for (pw::WindowHandle w : {main, other}) {
    auto previous = pw::windowProcedure(w);
    pw::replaceProcedure(w, [&told, previous](pw::WindowHandle h, std::uint32_t id, pw::MessageParam a,
                                             pw::MessageParam b) {
      if (id == pw::msg::kEndSession) told.emplace_back(h, a);
      return pw::callProcedure(previous, h, id, a, b);
    });
  }
  // Refused: the windows asked so far hear that the session goes on; no form closes.
  behaviour()["OnMainCanClose"] = refuse;
  EXPECT_EQ(pw::sendMessage(main, pw::msg::kQueryEndSession), 0);
  EXPECT_FALSE(pw::queryEndSession());
  EXPECT_EQ(count("OnMainCanClose"), 2);
  EXPECT_EQ(count("OnMainCloseRequested"), 0);
  EXPECT_TRUE(pw::isWindow(main));
  EXPECT_EQ(told, (std::vector<std::pair<pw::WindowHandle, pw::MessageParam>>{{main, 0}}));
  // No value: agreed, and the forms stay until the session really ends.
  behaviour().clear();
  told.clear();
  EXPECT_EQ(pw::sendMessage(main, pw::msg::kQueryEndSession), 1);
  EXPECT_TRUE(pw::queryEndSession());
  EXPECT_TRUE(told.empty());
  EXPECT_TRUE(pw::isWindow(main) && pw::isWindow(other));
  EXPECT_EQ(count("OnMainCloseRequested"), 0);
  // The end: every window hears it and the loop ends.
  pw::endSession(true);
  EXPECT_EQ(told, (std::vector<std::pair<pw::WindowHandle, pw::MessageParam>>{{main, 1}, {other, 1}}));
  pw::Message m;
  bool quit = false;
  while (!quit && pw::peekMessage(m, true)) quit = m.id == pw::msg::kQuit;
  EXPECT_TRUE(quit);
}

TEST_F(EngineTest, DestroyFormSkipsTheCloseEventsAndReloadStartsFromDesignValues) {
  ASSERT_TRUE(load(kMain));
  writeText(kMain, kLabel, kTag, "运行时");
  writeProperty(kMain, kLabel, kLeft, -1, 7, 0);
  engine().destroyForm(kMain);
  EXPECT_FALSE(engine().isLoaded(kMain));
  EXPECT_EQ(count("OnMainCloseRequested") + count("OnMainCanClose"), 0);
  EXPECT_EQ(count("OnMainDestroyed"), 1);
  ASSERT_TRUE(load(kMain));
  EXPECT_EQ(readText(kMain, kLabel, kTag), std::string("标记"_gbk));
  EXPECT_EQ(readInt(kMain, kLabel, kLeft), 20);
}

TEST_F(EngineTest, ModalLoadReturnsOnlyWhenTheModalFormIsGone) {
  pw::WindowHandle main = load(kMain);
  ASSERT_TRUE(main);
  bool mainDisabledMeanwhile = false, mainEnabledAtDestruction = false;
  behaviour()["OnModalDestroyed"] = [&](std::span<const std::uint64_t>) {
    mainEnabledAtDestruction = pw::isEnabled(main);
    return HandlerResult{};
  };
  // While the modal loop runs, look at the main form and close the modal one.
  pw::setTimer(main, 7, 100, [&](pw::WindowHandle, std::uintptr_t) {
    pw::killTimer(main, 7);
    mainDisabledMeanwhile = !pw::isEnabled(main);
    journal().push_back("timer");
    pw::sendMessage(engine().formWindow(kModal), pw::msg::kClose);
  });
  pw::WindowHandle modal = load(kModal, true);  // returns after the modal loop
  journal().push_back("after load");
  EXPECT_EQ(modal, 0);
  EXPECT_TRUE(mainDisabledMeanwhile);
  EXPECT_TRUE(mainEnabledAtDestruction);
  EXPECT_TRUE(pw::isEnabled(main));
  EXPECT_LT(indexOf("timer"), indexOf("OnModalDestroyed"));
  EXPECT_LT(indexOf("OnModalDestroyed"), indexOf("after load"));
  EXPECT_EQ(currentModalForm(), 0u);
}

TEST_F(EngineTest, LastFormWindowEndsTheLoop) {
  pw::WindowHandle main = load(kMain);
  ASSERT_TRUE(main);
  pw::postMessage(main, pw::msg::kClose);
  runMessageLoop();  // returns once the last form window is gone
  EXPECT_FALSE(pw::isWindow(main));
  EXPECT_TRUE(loopEntered());
}

// ---- Pre-translation with real input --------------------------------------------------

TEST_F(EngineTest, TabMovesAmongTabStopsByTabOrder) {
  pw::WindowHandle w = load(kMain);
  ASSERT_TRUE(w);
  activate(w);
  pw::WindowHandle b1 = item(kMain, kButton1), b2 = item(kMain, kButton2), b3 = item(kMain, kButton3);
  // Activation gave the focus to the lowest tab order.
  EXPECT_TRUE(pumpUntil([&] { return pw::focusWindow() == b2; })) << pw::focusWindow();
  clickAt(onScreen(b1, 10, 10));
  ASSERT_TRUE(pumpUntil([&] { return pw::focusWindow() == b1; }));
  xdo("key Tab");
  EXPECT_TRUE(pumpUntil([&] { return pw::focusWindow() == b3; }));
  xdo("key Tab");
  EXPECT_TRUE(pumpUntil([&] { return pw::focusWindow() == b2; }));  // wraps
  xdo("key shift+Tab");
  EXPECT_TRUE(pumpUntil([&] { return pw::focusWindow() == b3; }));
}

TEST_F(EngineTest, EnterClicksTheDefaultButtonAndEscCloses) {
  pw::WindowHandle w = load(kMain);
  ASSERT_TRUE(w);
  activate(w);
  pw::setFocus(item(kMain, kButton2));
  journal().clear();
  xdo("key Return");
  EXPECT_TRUE(pumpUntil([&] { return count("OnButton1") == 1; }));  // the form's default button
  EXPECT_EQ(count("OnButton2"), 0);
  behaviour()["OnMainCanClose"] = refuse;
  xdo("key Escape");
  EXPECT_TRUE(pumpUntil([&] { return count("OnMainCanClose") == 1; }));
  EXPECT_TRUE(pw::isWindow(w));
  behaviour().clear();
  xdo("key Escape");
  EXPECT_TRUE(pumpUntil([&] { return !pw::isWindow(w); }));
}

TEST_F(EngineTest, FocusedControlThatTakesEnterOrEscKeepsThemFromTheForm) {
  pw::WindowHandle w = load(kMain);
  ASSERT_TRUE(w);
  activate(w);
  pw::WindowHandle b2 = item(kMain, kButton2);
  pw::setFocus(b2);
  journal().clear();
  // Taken by the control: no default-button click, no close.
  testing::setKeysTaken(b2, {pw::vk::kEnter, pw::vk::kEscape});
  xdo("key Return Escape");
  settleInput();
  EXPECT_EQ(count("OnButton1"), 0);
  EXPECT_EQ(count("OnMainCloseRequested"), 0);
  EXPECT_TRUE(pw::isWindow(w));
  // Enter taken, Esc not: Esc closes.
  testing::setKeysTaken(b2, {pw::vk::kEnter});
  xdo("key Return");
  settleInput();
  EXPECT_EQ(count("OnButton1"), 0);
  behaviour()["OnMainCloseRequested"] = refuse;
  xdo("key Escape");
  EXPECT_TRUE(pumpUntil([&] { return count("OnMainCloseRequested") == 1; }));
  // Not taken: Enter clicks the form's default button.
  testing::setKeysTaken(b2, {});
  xdo("key Return");
  EXPECT_TRUE(pumpUntil([&] { return count("OnButton1") == 1; }));
}

TEST_F(EngineTest, EnterMovesFocusWhenTheFormAsksForIt) {
  pw::WindowHandle w = load(kHidden);
  writeProperty(kHidden, 0, kVisible, -1, 1, 0);
  activate(w);
  pw::WindowHandle a = item(kHidden, 0x16010127), b = item(kHidden, 0x16010128);
  pw::setFocus(a);
  xdo("key Return");
  EXPECT_TRUE(pumpUntil([&] { return pw::focusWindow() == b; }));
}

TEST_F(EngineTest, PressAnywhereDragsTheFormWithoutCommonEvents) {
  pw::WindowHandle w = load(kMain);
  ASSERT_TRUE(w);
  activate(w);
  journal().clear();
  pw::Rect before = pw::screenRect(w);
  pw::Point start = onScreen(w, 350, 120);  // the background
  xdo(moveTo(start) + " mousedown 1");
  xdo(moveTo({start.x + 30, start.y + 20}));
  xdo(moveTo({start.x + 60, start.y + 40}) + " mouseup 1");
  EXPECT_TRUE(pumpUntil([&] { return pw::screenRect(w).left == before.left + 60; }));
  EXPECT_EQ(pw::screenRect(w).top, before.top + 40);
  EXPECT_EQ(count("OnMainLeftDown"), 0);
  // On a control whose type passes drags the press is consumed.
  before = pw::screenRect(w);
  start = onScreen(item(kMain, kBox), 10, 10);
  xdo(moveTo(start) + " mousedown 1");
  xdo(moveTo({start.x - 25, start.y + 5}) + " mouseup 1");
  EXPECT_TRUE(pumpUntil([&] { return pw::screenRect(w).left == before.left - 25; }));
  EXPECT_EQ(count("OnBoxLeftDown"), 0);
  // A button does not pass drags: the click reaches it.
  before = pw::screenRect(w);
  clickAt(onScreen(item(kMain, kButton2), 5, 5));
  EXPECT_TRUE(pumpUntil([&] { return count("OnButton2") == 1; }));
  EXPECT_EQ(pw::screenRect(w), before);
}

TEST_F(EngineTest, CommonMouseEventCarriesClientCoordinatesAndKeyState) {
  pw::WindowHandle w = load(kMain);
  ASSERT_TRUE(w);
  activate(w);
  writeProperty(kMain, 0, 8 + window::kDragAnywhere, -1, 0, 0);  // no dragging: the press is a common event
  pw::Point p = onScreen(w, 330, 140);
  // At the first and at the last of the X server's pixels that the logical pixel covers.
  const int scale = displayScale();
  for (int within = 0; within < scale; within += std::max(1, scale - 1)) {
    SCOPED_TRACE(within);
    journal().clear();
    xdo("mousemove " + std::to_string(p.x * scale + within) + " " + std::to_string(p.y * scale + within) +
        " keydown ctrl click 1 keyup ctrl");
    ASSERT_TRUE(pumpUntil([&] { return count("OnMainLeftDown") == 1; }));
    // (the arguments of the last handler call: x, y, key state with Ctrl)
    std::vector<std::uint64_t> expected = {330, 140, 1};
    EXPECT_EQ(g_lastArgs, expected);
    // A click elsewhere: the next one is not the second of a double click.
    clickAt(onScreen(w, 350, 120));
    ASSERT_TRUE(pumpUntil([&] { return count("OnMainLeftDown") == 2; }));
  }
}

TEST_F(EngineTest, IdleEventsRunWhileTheHandlerAsksForMore) {
  pw::WindowHandle w = load(kMain);
  ASSERT_TRUE(w);
  int rounds = 0;
  behaviour()["OnMainIdle"] = [&](std::span<const std::uint64_t>) {
    if (++rounds == 3) pw::postMessage(engine().formWindow(kMain), pw::msg::kClose);
    return HandlerResult{true, rounds < 3 ? 1u : 0u};
  };
  runMessageLoop();  // the third idle round closes the last form, which ends the loop
  EXPECT_EQ(rounds, 3);
  EXPECT_FALSE(pw::isWindow(w));
}

// ---- Activation and focus ---------------------------------------------------------------

// The focus events of the journal, in order.
std::vector<std::string> focusEvents() {
  std::vector<std::string> out;
  for (const std::string& e : journal())
    if (e.find("Focus") != std::string::npos) out.push_back(e);
  return out;
}

TEST_F(EngineTest, FirstActivatedComesOnceBeforeActivatedAndTheFocusedChildComesBack) {
  pw::WindowHandle main = load(kMain);
  ASSERT_TRUE(main);
  activate(main);
  EXPECT_EQ(count("OnMainFirstActivated"), 1);
  EXPECT_LT(indexOf("OnMainFirstActivated"), indexOf("OnMainActivated"));
  // Not the first Tab stop (按钮2): the button clicked last.
  pw::WindowHandle b1 = item(kMain, kButton1);
  clickAt(onScreen(b1, 10, 10));
  ASSERT_TRUE(pumpUntil([&] { return pw::focusWindow() == b1; }));
  pw::WindowHandle other = load(kSelfClosing);
  ASSERT_TRUE(other);
  activate(other);
  EXPECT_EQ(count("OnMainDeactivated"), 1);
  EXPECT_NE(pw::focusWindow(), b1);
  activate(main);
  EXPECT_EQ(count("OnMainActivated"), 2);
  EXPECT_EQ(count("OnMainFirstActivated"), 1);
  EXPECT_TRUE(pumpUntil([&] { return pw::focusWindow() == b1; })) << pw::focusWindow();
  // A new window of the form has a first activation of its own.
  engine().destroyForm(kMain);
  journal().clear();
  main = load(kMain);
  activate(main);
  EXPECT_EQ(count("OnMainFirstActivated"), 1);
  EXPECT_LT(indexOf("OnMainFirstActivated"), indexOf("OnMainActivated"));
}

TEST_F(EngineTest, ActivationEventsAreNotRaisedAgainWhileOneIsHandled) {
  pw::WindowHandle other = load(kSelfClosing);
  ASSERT_TRUE(other);
  activate(other);
  // Main's first Activated hands the activation to the other form and waits
  // for it: main is deactivated meanwhile, without a Deactivated event.
  bool handedOver = false;
  behaviour()["OnMainActivated"] = [&](std::span<const std::uint64_t>) {
    if (count("OnMainActivated") == 1) {
      pw::activateWindow(other);
      handedOver = pumpUntil([&] { return pw::activeWindow() == other; });
    }
    return HandlerResult{};
  };
  pw::WindowHandle main = load(kMain);
  ASSERT_TRUE(main);
  ASSERT_TRUE(pumpUntil([&] { return handedOver; }));
  ASSERT_TRUE(qelto::testing::settleWindowManager());  // the window manager's focus changes are all in
  EXPECT_EQ(count("OnMainDeactivated"), 0);
  EXPECT_EQ(pw::activeWindow(), other);
  // The guard ends with the handler.
  activate(main);
  EXPECT_EQ(count("OnMainActivated"), 2);
  activate(other);
  EXPECT_EQ(count("OnMainDeactivated"), 1);
}

TEST_F(EngineTest, DisabledFormHandsItsActivationToTheModalForm) {
  pw::WindowHandle main = load(kMain);
  ASSERT_TRUE(main);
  activate(main);
  // Watch main's activation messages ahead of the engine.
  auto mainActivated = std::make_shared<bool>(false);
  pw::WindowProcedure engineProcedure = pw::replaceProcedure(
      main, [mainActivated, &engineProcedure](pw::WindowHandle w, std::uint32_t id, pw::MessageParam a,
                                              pw::MessageParam b) {
        if (id == pw::msg::kActivate && a) *mainActivated = true;
        return pw::callProcedure(engineProcedure, w, id, a, b);
      });
  int activatedBefore = count("OnMainActivated");
  bool modalActiveFirst = false, mainWasActivated = false, modalActiveAfter = false;
  pw::setTimer(main, 8, 100, [&](pw::WindowHandle, std::uintptr_t) {
    pw::killTimer(main, 8);
    pw::WindowHandle modal = engine().formWindow(kModal);
    modalActiveFirst = pumpUntil([&] { return pw::activeWindow() == modal; });
    *mainActivated = false;
    pw::activateWindow(main);
    mainWasActivated = pumpUntil([&] { return *mainActivated; });
    modalActiveAfter = pumpUntil([&] { return *mainActivated && pw::activeWindow() == modal; });
    pw::sendMessage(modal, pw::msg::kClose);
  });
  load(kModal, true);
  pw::replaceProcedure(main, engineProcedure);
  EXPECT_TRUE(modalActiveFirst);
  EXPECT_TRUE(mainWasActivated);
  EXPECT_TRUE(modalActiveAfter);
  EXPECT_EQ(count("OnMainActivated"), activatedBefore);
}

TEST_F(EngineTest, GotAndLostFocusOnTheFormAndItsControls) {
  pw::WindowHandle main = load(kMain);
  ASSERT_TRUE(main);
  activate(main);
  pw::WindowHandle b2 = item(kMain, kButton2);
  ASSERT_TRUE(pumpUntil([&] { return pw::focusWindow() == b2; }));
  // Shown: the form is told it has the focus (no child has it yet); activated:
  // the form gets the focus and hands it to its first Tab stop.
  EXPECT_EQ(focusEvents(), (std::vector<std::string>{"OnMainGotFocus", "OnMainGotFocus", "OnMainLostFocus",
                                                     "OnButton2GotFocus"}));
  journal().clear();
  xdo("key Tab");  // 按钮1
  ASSERT_TRUE(pumpUntil([&] { return count("OnButton2LostFocus") == 1; }));
  xdo("key Tab key Tab");  // 按钮3, 按钮2
  ASSERT_TRUE(pumpUntil([&] { return count("OnButton2GotFocus") == 1; }));
  // Deactivation takes the focus away; reactivation gives it back to the control, not the form.
  activate(load(kSelfClosing));
  activate(main);
  ASSERT_TRUE(pumpUntil([&] { return pw::focusWindow() == b2; }));
  EXPECT_EQ(focusEvents(), (std::vector<std::string>{"OnButton2LostFocus", "OnButton2GotFocus", "OnButton2LostFocus",
                                                     "OnButton2GotFocus"}));
}

TEST_F(EngineTest, CommonEventResultsSwallowTheMessageOrReplaceTheCharacter) {
  pw::WindowHandle main = load(kMain);
  ASSERT_TRUE(main);
  activate(main);
  pw::WindowHandle b1 = item(kMain, kButton1), b2 = item(kMain, kButton2);
  auto received = [&](std::uint32_t message) {
    std::vector<std::uint64_t> out;
    for (const auto& r : testing::receivedInput())
      if (r.window == b2 && r.message == message) out.push_back(r.first);
    return out;
  };
  // A press refused by LeftDown never reaches the button (which would take the
  // focus); the release still does, and the button raises its click.
  pw::setFocus(b1);
  testing::receivedInput().clear();
  behaviour()["OnButton2LeftDown"] = refuse;
  clickAt(onScreen(b2, 5, 5));
  ASSERT_TRUE(pumpUntil([&] { return count("OnButton2") == 1; }));
  EXPECT_EQ(count("OnButton2LeftDown"), 1);
  EXPECT_TRUE(received(pw::msg::kLeftButtonDown).empty());
  EXPECT_EQ(pw::focusWindow(), b1);
  behaviour().erase("OnButton2LeftDown");
  pumpFor(600);  // not a double click
  clickAt(onScreen(b2, 6, 6));
  ASSERT_TRUE(pumpUntil([&] { return count("OnButton2") == 2; }));
  EXPECT_EQ(received(pw::msg::kLeftButtonDown).size(), 1u);
  EXPECT_EQ(pw::focusWindow(), b2);

  // Keys on the focused button: KeyDown false swallows the key (and so its
  // character); Char's value replaces the character, 0 swallows it.
  struct KeyCase {
    const char* what;
    std::optional<std::uint32_t> keyDownResult, charResult;
    std::vector<std::uint64_t> keys, characters;
  };
  const KeyCase cases[] = {
      {"no values", {}, {}, {'A'}, {'a'}},
      {"KeyDown true", 1u, {}, {'A'}, {'a'}},
      {"KeyDown false", 0u, {}, {}, {}},
      {"Char replaces", {}, 'b', {'A'}, {'b'}},
      {"Char 0", {}, 0u, {'A'}, {}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.what);
    behaviour().clear();
    auto answer = [](std::optional<std::uint32_t> v) {
      return [v](std::span<const std::uint64_t>) { return v ? HandlerResult{true, *v} : HandlerResult{}; };
    };
    behaviour()["OnButton2KeyDown"] = answer(c.keyDownResult);
    behaviour()["OnButton2Char"] = answer(c.charResult);
    testing::receivedInput().clear();
    int before = count("OnButton2KeyDown");
    xdo("key a");
    ASSERT_TRUE(pumpUntil([&] { return count("OnButton2KeyDown") == before + 1; }));
    settleInput();
    EXPECT_EQ(received(pw::msg::kKeyDown), c.keys);
    EXPECT_EQ(received(pw::msg::kChar), c.characters);
  }
  // The handlers saw the key code with the key state, and the character.
  behaviour().clear();
  xdo("key a");
  ASSERT_TRUE(pumpUntil([&] { return journal().back() == "OnButton2Char"; }));
  EXPECT_EQ(g_lastArgs, (std::vector<std::uint64_t>{'a'}));
  EXPECT_EQ(journal()[journal().size() - 2], "OnButton2KeyDown");
}

TEST_F(EngineTest, NoEventsWhileAControlIsRebuilt) {
  pw::WindowHandle main = load(kMain);
  ASSERT_TRUE(main);
  EXPECT_EQ(count("OnBoxShown"), 1);  // told at load, when events flow again
  activate(main);
  pw::WindowHandle box = item(kMain, kBox);
  pw::setFocus(box);
  ASSERT_EQ(pw::focusWindow(), box);
  EXPECT_EQ(count("OnBoxGotFocus"), 1);
  journal().clear();
  writeProperty(kMain, kBox, 8 + picbox::kBorder, -1, 1, 0);
  pw::WindowHandle fresh = item(kMain, kBox);
  ASSERT_NE(fresh, box);
  settleInput();
  // The new control is told that the form is shown and gets the focus, the
  // old one loses it: none of it raises an event.
  EXPECT_EQ(journal(), std::vector<std::string>{});
  EXPECT_EQ(pw::focusWindow(), fresh);
  EXPECT_EQ(errorDepth(), 0);
  // Afterwards the new control's events flow.
  pw::setFocus(item(kMain, kButton2));
  EXPECT_EQ(count("OnBoxLostFocus"), 1);
}

// ---- Pictures of every format -----------------------------------------------------------

std::vector<std::uint8_t> readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBinary(std::uint32_t form, std::uint32_t item, int index, const std::vector<std::uint8_t>& bytes) {
  std::uint8_t* block = bytes.empty() ? nullptr : newBinary(bytes);
  std::uint64_t w = pointerWords(block);
  writeProperty(form, item, index, -1, lo(w), hi(w));
  runtimeFree(block);
}

std::uint32_t screenPixel(pw::WindowHandle w, int x, int y, const std::filesystem::path& dir) {
  std::string png = (dir / "shot.png").string();
  if (!pw::saveWindowScreenshot(w, png)) return 0xFFFFFFFF;
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  std::uint32_t p = 0xFFFFFFFF;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(s);
    // The screenshot holds the X server's pixels: scale × scale of them for each logical one.
    int ds = displayScale();
    p = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s) + y * ds * cairo_image_surface_get_stride(s))[x * ds] &
        0xFFFFFF;
  }
  cairo_surface_destroy(s);
  return p;
}

bool near(std::uint32_t a, std::uint32_t b) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 24) return false;
  return true;
}

TEST_F(EngineTest, BackPictureAndIconTakeEveryPictureFormat) {
  pw::WindowHandle w = load(kMain);
  ASSERT_TRUE(w);
  activate(w);
  auto dir = std::filesystem::temp_directory_path() / ("engine-pictures-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  writeProperty(kMain, 0, 8 + window::kBackColour, -1, 0x0000FF00, 0);  // green, 0x00BBGGRR
  writeProperty(kMain, 0, 8 + window::kPictureMode, -1, 0, 0);
  for (const char* ext : {"bmp", "gif", "png", "pcx", "ico", "cur", "jpg"}) {
    SCOPED_TRACE(ext);
    auto file = dir / (std::string("red.") + ext);
    // PCX pictures are 8-bit palette or 1-bit ones.
    run("/usr/bin/convert -size 40x40 xc:'#c02020' " + std::string(ext == std::string("pcx") ? "-type Palette " : "") +
        file.string());
    auto bytes = readFile(file);
    ASSERT_FALSE(bytes.empty());
    writeBinary(kMain, 0, 8 + window::kBackPicture, bytes);
    EXPECT_TRUE(pumpUntil([&] { return near(screenPixel(w, 30, 5, dir), 0xC02020); }))
        << ext << " " << std::hex << screenPixel(w, 30, 5, dir);
    EXPECT_TRUE(near(screenPixel(w, 380, 10, dir), 0x00FF00)) << std::hex << screenPixel(w, 380, 10, dir);
    // The same bytes as the window's icon: the window manager sees a 40 × 40 icon.
    writeBinary(kMain, 0, 8 + window::kIcon, bytes);
    gdk_display_sync(gdk_display_get_default());  // the icon property is on the server
    std::string xid = run("xdotool search --name '^" + std::string("主窗口") + "$' | head -n1");
    std::string icon = run("xprop -id " + xid.substr(0, xid.find('\n')) + " _NET_WM_ICON | head -c 80");
    EXPECT_NE(icon.find("Icon (40 x 40)"), std::string::npos) << icon;
  }
  // A picture that does not decode leaves the background colour alone.
  writeBinary(kMain, 0, 8 + window::kBackPicture, {1, 2, 3, 4, 5, 6, 7, 8});
  settleInput();
  pw::updateNow(w);  // any repaint it asked for is on the screen
  EXPECT_TRUE(near(screenPixel(w, 30, 5, dir), 0x00FF00));
  std::filesystem::remove_all(dir);
}

// ---- Looking at it ---------------------------------------------------------------------

TEST_F(EngineTest, BackgroundPictureAndAPicturelessControlOnScreen) {
  pw::WindowHandle w = load(kMain);
  ASSERT_TRUE(w);
  activate(w);
  pumpFor(300);
  auto dir = std::filesystem::temp_directory_path() / ("engine-shot-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string png = (dir / "main-form.png").string();
  ASSERT_TRUE(pw::saveWindowScreenshot(w, png));
  if (const char* keep = std::getenv("QELTO_KEEP_SCREENSHOT")) std::filesystem::copy_file(png, keep, std::filesystem::copy_options::overwrite_existing);
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
  // The screenshot holds the X server's pixels; a logical point is read at its device position.
  auto pixel = [&, ds = displayScale()](int x, int y) {
    auto* row =
        reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s) + y * ds * cairo_image_surface_get_stride(s));
    return row[x * ds] & 0xFFFFFF;
  };
  auto near = [](std::uint32_t a, std::uint32_t b) {
    for (int shift : {0, 8, 16})
      if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 24) return false;
    return true;
  };
  // The JPEG: its red disc at (330, 70), its white panel at (100, 230); the label's face at (60, 100).
  EXPECT_TRUE(near(pixel(330, 70), 0xC02020)) << std::hex << pixel(330, 70);
  EXPECT_TRUE(near(pixel(100, 230), 0xFFFFFF)) << std::hex << pixel(100, 230);
  EXPECT_TRUE(near(pixel(60, 100), 0xFFE080)) << std::hex << pixel(60, 100);
  cairo_surface_destroy(s);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qelto::forms
