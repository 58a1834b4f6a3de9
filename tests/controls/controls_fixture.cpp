/*
 * Runs the drawn controls on real forms for the fixture's tests. Handlers generated from
 * controls_forms_handlers.inc record each call with its arguments in calls(), and may return a
 * result from a hook in handlerHooks(). SetUpTestSuite sets up the engine, the runtime and the
 * drawn controls once per process and loads the form description built into the binary. Each test
 * starts with empty records and the pointer at (5, 5), and TearDown destroys every form. The
 * helpers write and read properties, wait for screen pixels, box pixels from root-window captures,
 * and drive input through xdotool.
 */
#include "controls_fixture.h"

#include <filesystem>

#include "controls/drawn_controls.h"
#include "forms/engine.h"
#include "forms/frame_binding.h"
#include "frame/runtime.h"
#include "frame/values.h"
#include "live_display.h"
#include "platform/message_queue.h"
#include "platform/native_window.h"
#include "platform/screenshot.h"
#include "platform/window.h"
#include "test_dirs.h"

// The form description's bytes and their length, defined outside this file and handed to
// loadDescription.
extern const std::uint8_t controls_forms[];
extern const std::uint32_t controls_formsLength;

namespace qelto::controls::testing {

std::vector<HandlerCall>& calls() {
  static std::vector<HandlerCall> c;
  return c;
}

int callCount(const std::string& name) {
  int n = 0;
  // The comparison adds 1 for each recorded call with that name and 0 otherwise.
  for (const HandlerCall& c : calls()) n += c.name == name;
  return n;
}

std::map<std::string, std::function<forms::HandlerResult(std::span<const std::uint64_t>)>>& handlerHooks() {
  static std::map<std::string, std::function<forms::HandlerResult(std::span<const std::uint64_t>)>> h;
  return h;
}

namespace {

forms::HandlerResult handle(const char* name, std::span<const std::uint64_t> args) {
  calls().push_back({name, {args.begin(), args.end()}});
  // The call is recorded before the hook runs. A hook's result replaces the empty default result.
  if (auto it = handlerHooks().find(name); it != handlerHooks().end()) return it->second(args);
  return {};
}

}  // namespace

#define QELTO_HANDLER(name) \
  forms::HandlerResult name(std::span<const std::uint64_t> args) { return handle(#name, args); }
#include "controls_forms_handlers.inc"
#undef QELTO_HANDLER

namespace {

const void* const kHandlers[] = {
#define QELTO_HANDLER(name) reinterpret_cast<const void*>(&name),
#include "controls_forms_handlers.inc"
#undef QELTO_HANDLER
};

forms::Engine& engine() { return forms::Engine::instance(); }

}  // namespace

void ControlsTest::SetUpTestSuite() {
  // gtest calls this once per suite, and the static flag keeps registration and loading to the
  // first call in the process.
  static bool started = false;
  if (started) return;
  started = true;
  forms::registerEngineWithFrame();
  initRuntime();
  registerDrawnControls();
  ASSERT_TRUE(engine().loadDescription({controls_forms, controls_formsLength},
                                       {kHandlers, static_cast<std::uint32_t>(std::size(kHandlers))}));
}

void ControlsTest::SetUp() {
  calls().clear();
  // Hooks are cleared both here and in TearDown, so a hook that captures a test's locals is not
  // run by a later test.
  handlerHooks().clear();
  // Each test starts with the pointer at screen point (5, 5), wherever the previous test left it.
  pointerTo({5, 5});
}

void ControlsTest::TearDown() {
  handlerHooks().clear();
  engine().destroyAllForms();
  // Pumping for 30 ms lets the destroyed forms' events be handled before the next test starts.
  qelto::testing::pumpFor(30);
}

pw::WindowHandle ControlsTest::load(std::uint32_t form) {
  forms::LoadFormRequest r{form, 0, 0};
  // A nonzero result fails the test but still goes on to look up the window.
  EXPECT_EQ(runtimeNotify(forms::notifycode::kLoadForm, reinterpret_cast<std::intptr_t>(&r), 0), 0);
  pw::WindowHandle w = engine().formWindow(form);
  // The wait lasts until the window exists, is visible and its GDK window is viewable. Another 100
  // ms of pumping then lets the first drawing finish.
  EXPECT_TRUE(qelto::testing::pumpUntil([&] {
    return w && pw::isVisible(w) && gdk_window_is_viewable(pw::windowGdkWindow(w));
  })) << "form not shown";
  qelto::testing::pumpFor(100);
  return w;
}

pw::WindowHandle ControlsTest::item(std::uint32_t form, std::uint32_t itemId) {
  return engine().itemWindow(form, itemId);
}

pw::Rect ControlsTest::screenRectOf(std::uint32_t form, std::uint32_t itemId) {
  return pw::clientScreenRect(item(form, itemId));
}

void ControlsTest::writeWord(std::uint32_t form, std::uint32_t itemId, int index, std::uint32_t value) {
  // The value is passed as the low word with 0 as the high word, the same split writeBytes uses
  // for a pointer value.
  engine().writeProperty(form, itemId, index, 0, value, 0);
}

void ControlsTest::writeBytes(std::uint32_t form, std::uint32_t itemId, int index,
                              std::span<const std::uint8_t> bytes) {
  // The bytes are copied into a runtime block and passed as a binary pointer value in two words.
  // The block is freed as soon as writeProperty returns.
  std::uint8_t* block = newBinary(bytes);
  TypedValue v = makePointer(type::kBinary, block);
  engine().writeProperty(form, itemId, index, 0, v.low, v.high);
  runtimeFree(block);
}

std::uint64_t ControlsTest::read(std::uint32_t form, std::uint32_t itemId, int index) {
  return engine().readProperty(form, itemId, index, 0);
}

bool ControlsTest::expectScreen(pw::Point p, std::uint32_t rgb, const std::string& what, int timeoutMs) {
  // The screen is polled until the colour matches or timeoutMs passes. The failure message shows
  // the pixel last read, and std::hex also applies to the expected value.
  bool ok = qelto::testing::pumpUntil([&] { return qelto::testing::screenPixel(p.x, p.y) == rgb; }, timeoutMs);
  EXPECT_TRUE(ok) << what << ": at (" << p.x << ", " << p.y << ") the screen shows " << std::hex
                  << qelto::testing::screenPixel(p.x, p.y) << ", expected " << rgb;
  return ok;
}

namespace {

pw::Rect boxOf(const pw::Rect& area, const std::function<bool(std::uint32_t)>& counts) {
  // Syncing first lets drawing that is still pending reach the server before the capture.
  gdk_display_sync(gdk_display_get_default());
  GdkPixbuf* shot =
      gdk_pixbuf_get_from_window(gdk_get_default_root_window(), area.left, area.top, area.width(), area.height());
  if (!shot) return {};
  // The shot holds the X server's pixels, scale × scale for each logical one;
  // a logical pixel counts when any of its device pixels does.
  const guchar* pixels = gdk_pixbuf_get_pixels(shot);
  int stride = gdk_pixbuf_get_rowstride(shot), channels = gdk_pixbuf_get_n_channels(shot);
  // The scale is the capture's width over the logical width. For example, 200 device pixels over
  // 100 logical ones gives 2, and device column 7 then maps to logical column 3.
  int scale = gdk_pixbuf_get_width(shot) / area.width();
  pw::Rect box;
  for (int y = 0; y < gdk_pixbuf_get_height(shot); ++y)
    for (int x = 0; x < gdk_pixbuf_get_width(shot); ++x) {
      const guchar* p = pixels + y * stride + x * channels;
      // The first three channels are read as red, green and blue, whether or not the capture also
      // has alpha.
      std::uint32_t rgb = static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
      // The box starts empty and grows by one 1 × 1 logical rectangle per counted pixel, so it
      // stays empty if none count.
      if (counts(rgb)) box = box.unite(pw::Rect::fromSize(area.left + x / scale, area.top + y / scale, 1, 1));
    }
  g_object_unref(shot);
  return box;
}

}  // namespace

pw::Rect ControlsTest::inkBox(const pw::Rect& area, std::uint32_t background) {
  return boxOf(area, [background](std::uint32_t rgb) { return rgb != background; });
}

pw::Rect ControlsTest::darkBox(const pw::Rect& area) {
  // A pixel is dark only if every channel is below 0x60. For example, 0x5F5F5F counts, but
  // 0x605050 does not.
  return boxOf(
      area, [](std::uint32_t rgb) { return (rgb >> 16) < 0x60 && ((rgb >> 8) & 0xFF) < 0x60 && (rgb & 0xFF) < 0x60; });
}

void ControlsTest::screenshot(const std::string& name) {
  std::filesystem::path dir = qelto::testing::binaryDir() / "test-output";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(pw::saveScreenScreenshot((dir / (name + ".png")).string()));
}

// Each input helper returns once the server has made every event of the input
// and they are dispatched: what has not happened then is not coming from it.
void pointerTo(pw::Point p) {
  // devicePoint turns the logical point into the device coordinates xdotool expects.
  qelto::testing::run("xdotool mousemove " + qelto::testing::devicePoint(p.x, p.y));
  qelto::testing::settleInput();
}

void click(pw::Point p) {
  qelto::testing::run("xdotool mousemove " + qelto::testing::devicePoint(p.x, p.y) + " click 1");
  qelto::testing::settleInput();
}

void pressButton() {
  // Pressing and releasing are separate, so a test can check the pressed state between them.
  qelto::testing::run("xdotool mousedown 1");
  qelto::testing::settleInput();
}

void releaseButton() {
  qelto::testing::run("xdotool mouseup 1");
  qelto::testing::settleInput();
}

void key(const std::string& name) {
  qelto::testing::run("xdotool key " + name);
  qelto::testing::settleInput();
}

}  // namespace qelto::controls::testing
