// The client's four forms as the form engine builds them from the embedded
// description, with the real controls, on a display with a window manager.
// Handlers of the test's own note each call; screenshots go to
// build/test-output/client-*.png.
#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "commands/form_commands.h"
#include "forms/client/client_data.h"
#include "forms/component_types.h"
#include "forms/engine.h"
#include "forms/frame_binding.h"
#include "forms/records.h"
#include "forms/unit_data.h"
#include "frame/runtime.h"
#include "live_display.h"
#include "pictures/picture.h"
#include "pictures/pixels.h"
#include "platform/gbk.h"
#include "platform/message_queue.h"
#include "platform/native_window.h"
#include "platform/region.h"
#include "platform/screen_metrics.h"
#include "platform/screenshot.h"
#include "platform/window.h"
#include "platform/window_shape.h"
#include "shell/client_program.h"
#include "test_dirs.h"
#include "x_probe.h"

namespace qelto::forms {

namespace {

std::vector<std::string>& journal() {
  static std::vector<std::string> j;
  return j;
}

// Each handler notes its call; the launcher's creation handler also shapes the
// launcher by the mask, as the shell does.
HandlerResult note(const char* name) {
  journal().push_back(name);
  if (std::string_view(name) == "OnLauncherCreated")
    commands::shapeWindowByPicture(Engine::instance().formWindow(0x52010001),
                                   client::constantBytes(constants::kShapeMask), commands::kDefaultShapeKey);
  return {};
}

}  // namespace

#define QELTO_HANDLER(name) \
  HandlerResult name(std::span<const std::uint64_t>) { return note(#name); }
#include "clientForms_handlers.inc"
#undef QELTO_HANDLER

namespace {

const void* const kHandlers[] = {
#define QELTO_HANDLER(name) reinterpret_cast<const void*>(&name),
#include "clientForms_handlers.inc"
#undef QELTO_HANDLER
};

namespace pw = qelto::platform;
using qelto::testing::pumpFor;
using qelto::testing::pumpUntil;
using qelto::testing::run;
using qelto::testing::screenPixel;

constexpr std::uint32_t kLauncher = 0x52010001, kGame = 0x52010073, kClose = 0x520100DB, kSplash = 0x52010126;

Engine& engine() { return Engine::instance(); }
void xdo(const std::string& args) { run("xdotool " + args); }
// A logical screen point for xdotool, which counts the X server's pixels.
std::string at(pw::Point p) { return qelto::testing::devicePoint(p.x, p.y); }

int count(const std::string& name) { return static_cast<int>(std::count(journal().begin(), journal().end(), name)); }

// A picture of the forms as decoded pixels.
pictures::RgbaImage decoded(std::span<const std::uint8_t> bytes) {
  pictures::RgbaImage image;
  pictures::PictureData* p = pictures::DecodePicture(bytes.data(), bytes.size());
  if (p) pictures::PicturePixels(*p, image);
  pictures::FreePicture(p);
  return image;
}
std::span<const std::uint8_t> unitBytes(std::uint32_t form, std::uint32_t item, int own) {
  static std::vector<UnitData> kept;
  const ItemList* items = engine().liveItems(form);
  const Item* i = items ? items->find(item) : nullptr;
  auto r = i ? parseControlRecord(i->blob) : std::nullopt;
  auto u = r ? readUnitData(*unitDataSchema(r->type), r->unitData) : std::nullopt;
  if (!u) return {};
  kept.push_back(*u);
  return kept.back().bytes(own);
}
std::uint32_t pixelOf(const pictures::RgbaImage& image, int x, int y) {
  const std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
  return static_cast<std::uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
}
int colourDistance(std::uint32_t a, std::uint32_t b) {
  int d = 0;
  for (int s : {0, 8, 16}) d = std::max(d, std::abs(static_cast<int>((a >> s) & 255) - static_cast<int>((b >> s) & 255)));
  return d;
}

// What the screen shows of a rectangle, as 0xRRGGBB values row by row: for
// each logical pixel, the top-left one of the X server's pixels it covers.
struct ScreenArea {
  int width = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};
ScreenArea screenArea(int x, int y, int width, int height) {
  gdk_display_sync(gdk_display_get_default());
  ScreenArea area{width, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
  GdkPixbuf* p = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, width, height);
  if (!p) return area;
  const guchar* d = gdk_pixbuf_get_pixels(p);
  int stride = gdk_pixbuf_get_rowstride(p), channels = gdk_pixbuf_get_n_channels(p);
  int scale = gdk_pixbuf_get_width(p) / width;
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) {
      const guchar* q = d + r * scale * stride + c * scale * channels;
      area.pixels[static_cast<std::size_t>(r) * width + c] = static_cast<std::uint32_t>(q[0]) << 16 | q[1] << 8 | q[2];
    }
  g_object_unref(p);
  return area;
}

void screenshot(const std::string& name) {
  std::filesystem::path dir = qelto::testing::binaryDir() / "test-output";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(pw::saveScreenScreenshot((dir / ("client-" + name + ".png")).string()));
}

class ClientFormsDisplay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    shell::registerClientControls();
    registerEngineWithFrame();
    initRuntime();
    ASSERT_TRUE(engine().loadDescription(client::formDescription(),
                                         {kHandlers, static_cast<std::uint32_t>(std::size(kHandlers))}));
  }
  void SetUp() override {
    journal().clear();
    pw::Message m;
    while (pw::peekMessage(m, true)) {
    }
  }
  void TearDown() override {
    engine().destroyAllForms();
    pumpFor(50);
    while (errorDepth() > 0) lowerErrorDepth();
  }

  pw::WindowHandle load(std::uint32_t form) {
    EXPECT_TRUE(engine().loadAndShow(form, 0, false));
    pw::WindowHandle w = engine().formWindow(form);
    EXPECT_TRUE(pumpUntil([&] { return w && pw::isVisible(w); }));
    return w;
  }
  pw::WindowHandle item(std::uint32_t form, std::uint32_t id) { return engine().itemWindow(form, id); }
  void activate(pw::WindowHandle w) {
    pw::activateWindow(w);
    ASSERT_TRUE(pumpUntil([&] { return pw::activeWindow() == w; })) << "form not activated";
  }
  // Presses the left button at a client point, drags by (dx, dy), releases.
  void drag(pw::WindowHandle w, pw::Point from, int dx, int dy) {
    pw::Point s = pw::clientToScreen(w, from);
    xdo("mousemove " + at(s) + " mousedown 1");
    xdo("mousemove " + at({s.x + dx / 2, s.y + dy / 2}));
    xdo("mousemove " + at({s.x + dx, s.y + dy}) + " mouseup 1");
  }
};

TEST_F(ClientFormsDisplay, LauncherIsShapedWithItsControlsOverTheSkin) {
  // Centred on the screen, which may be narrower than the launcher (800 logical
  // pixels wide at a window scale of 2 on the tests' server): then the launcher
  // is moved sideways to bring each part looked at onto the screen.
  pw::Size screen = pw::screenSize();
  pw::Point centred = {(screen.width - 1132) / 2, (screen.height - 599) / 2};
  // What lies behind the launcher's top-left corner, once that corner is on the screen.
  pw::Point corner = {std::max(0, centred.x) + 3, centred.y + 3};
  std::uint32_t behind = screenPixel(corner.x, corner.y);
  pw::WindowHandle w = load(kLauncher);
  ASSERT_TRUE(w);
  EXPECT_EQ(count("OnLauncherCreated"), 1);
  // No border, no caption, no menu bar: the client area is the whole window.
  EXPECT_EQ(pw::clientScreenRect(w), pw::screenRect(w));
  EXPECT_EQ(pw::clientRect(w).height(), 599);
  pumpFor(300);
  screenshot("launcher");
  ASSERT_EQ(pw::clientToScreen(w, {0, 0}), centred) << "the launcher is not centred";
  // The X server cuts the window at the shape's logical outline times the scale.
  std::optional<pw::Region> shape = pw::windowRegion(w);
  ASSERT_TRUE(shape) << "the launcher is not shaped";
  std::vector<pw::Rect> outline = shape->rects();
  for (pw::Rect& r : outline) {
    using qelto::testing::toDevice;
    r = {toDevice(r.left), toDevice(r.top), toDevice(r.right), toDevice(r.bottom)};
  }
  EXPECT_TRUE(pw::Region::fromRects(qelto::testing::xShapeRectangles(pw::xWindowId(w))) ==
              pw::Region::fromRects(outline));
  // Moves the launcher sideways so that its columns x0..x1 show; answers its origin on the screen.
  auto showColumns = [&](int x0, int x1) {
    pw::Rect r = pw::screenRect(w);
    int left = r.left + x0 < 0 ? -x0 : r.left + x1 > screen.width ? screen.width - x1 : r.left;
    if (left != r.left) {
      pw::moveWindow(w, pw::Rect::fromSize(left, r.top, r.width(), r.height()));
      EXPECT_TRUE(pumpUntil([&] { return !pw::geometrySettling(w) && pw::screenRect(w).left == left; }));
      pumpFor(300);
    }
    return pw::clientToScreen(w, {0, 0});
  };
  pw::Point origin = showColumns(0, 700);
  ASSERT_EQ(origin.x + 3, corner.x);
  // Cut away by the mask: the corner shows what lies behind.
  EXPECT_EQ(screenPixel(corner.x, corner.y), behind);
  // Kept: the skin shows (the frame's lower band, left of the panel).
  pictures::RgbaImage skin = decoded(unitBytes(kLauncher, 0x06010000, window::kBackPicture));
  ASSERT_EQ(skin.width, 1132);
  for (pw::Point p : {pw::Point{700, 560}, pw::Point{1080, 300}, pw::Point{479, 300}}) {
    origin = showColumns(p.x, p.x + 1);
    EXPECT_LE(colourDistance(screenPixel(origin.x + p.x, origin.y + p.y), pixelOf(skin, p.x, p.y)), 8)
        << p.x << "," << p.y;
  }
  // The browser lies exactly over the dark panel.
  pw::WindowHandle browser = item(kLauncher, 0x16010009);
  ASSERT_TRUE(browser);
  EXPECT_EQ(pw::rectInParent(browser), pw::Rect::fromSize(481, 127, 536, 378));
  EXPECT_TRUE(pw::isVisible(browser));
  // The picture buttons show their faces over the skin's glyphs.
  for (auto [id, x, y, own] : {std::tuple{0x16010157u, 1026, 97, picbtn::kNormalPicture},
                               std::tuple{0x16010156u, 1048, 94, picbtn::kNormalPicture}}) {
    pw::WindowHandle b = item(kLauncher, id);
    ASSERT_TRUE(b);
    pictures::RgbaImage face = decoded(unitBytes(kLauncher, id, own));
    EXPECT_EQ(pw::rectInParent(b), pw::Rect::fromSize(x, y, face.width, face.height));
    origin = showColumns(x, x + face.width);
    ScreenArea shown = screenArea(origin.x + x, origin.y + y, face.width, face.height);
    int worst = 0;
    for (int fy = 0; fy < face.height; ++fy)
      for (int fx = 0; fx < face.width; ++fx) worst = std::max(worst, colourDistance(shown.at(fx, fy), pixelOf(face, fx, fy)));
    EXPECT_LE(worst, 2) << std::hex << id;
  }
  // The hidden hyperlink stays hidden.
  EXPECT_FALSE(pw::isVisible(item(kLauncher, 0x1601006E)));
  // A press on the background drags the launcher. The window manager holds an
  // edge back where it meets the screen's: a launcher larger than the screen
  // is first placed so that no edge comes near one.
  activate(w);
  pw::Rect before = pw::screenRect(w);
  if (before.width() >= screen.width || before.height() >= screen.height) {
    before = pw::Rect::fromSize(centred.x - 50, centred.y - 50, before.width(), before.height());
    pw::moveWindow(w, before);
    EXPECT_TRUE(pumpUntil([&] { return !pw::geometrySettling(w) && pw::screenRect(w) == before; }));
  }
  drag(w, {700, 560}, 60, 40);
  EXPECT_TRUE(pumpUntil([&] { return pw::screenRect(w).left == before.left + 60; })) << "the launcher was not dragged";
  EXPECT_EQ(pw::screenRect(w).top, before.top + 40);
}

TEST_F(ClientFormsDisplay, GameWindowIsSizableWithTheBrowserFillingIt) {
  pw::WindowHandle w = load(kGame);
  ASSERT_TRUE(w);
  EXPECT_EQ(count("OnGameCreated"), 1);
  pumpFor(300);
  screenshot("game");
  // The form's size is the window's outer size, frame included.
  EXPECT_EQ(pw::screenRect(w).width(), 1180);
  EXPECT_EQ(pw::screenRect(w).height(), 820);
  EXPECT_NE(pw::screenRect(w), pw::clientScreenRect(w)) << "no frame";
  // The browser covers the whole client area (the shell fits it to the area on Resized).
  pw::WindowHandle browser = item(kGame, 0x16010078);
  ASSERT_TRUE(browser);
  pw::Rect b = pw::rectInParent(browser), c = pw::clientRect(w);
  EXPECT_TRUE(b.left <= 0 && b.top <= 0 && b.right >= c.right && b.bottom >= c.bottom);
  EXPECT_TRUE(pw::isVisible(browser));
  for (std::uint32_t hidden : {0x160100A1u, 0x1601007Au, 0x16010079u}) {
    pw::WindowHandle h = item(kGame, hidden);
    EXPECT_TRUE(h) << std::hex << hidden;
    EXPECT_FALSE(h && pw::isVisible(h)) << std::hex << hidden;
  }
  // The window manager resizes it: Resized reaches the form.
  activate(w);
  pumpFor(900);  // let the engine's own placement settle
  xdo("getactivewindow windowsize " + at({700, 500}));
  EXPECT_TRUE(pumpUntil([&] { return pw::clientRect(w).width() == 700; }))
      << "the game window is not sizable: " << pw::clientRect(w).width() << " x " << pw::clientRect(w).height();
  EXPECT_TRUE(pumpUntil([&] { return count("OnGameResized") >= 1; }));
}

TEST_F(ClientFormsDisplay, CloseDialogShowsItsTwoLineLabelAndThreeButtonsAndIsNotDragged) {
  pw::WindowHandle w = load(kClose);
  ASSERT_TRUE(w);
  EXPECT_EQ(pw::windowText(w), gbk::fromUtf8("关闭"));
  EXPECT_EQ(pw::screenRect(w).width(), 368);
  EXPECT_EQ(pw::screenRect(w).height(), 135);
  pw::WindowHandle label = item(kClose, 0x160100DD);
  ASSERT_TRUE(label);
  EXPECT_EQ(pw::rectInParent(label), pw::Rect::fromSize(16, 16, 328, 48));
  for (std::uint32_t id : {0x160100DEu, 0x160100DFu, 0x160100E0u}) {
    pw::WindowHandle b = item(kClose, id);
    EXPECT_TRUE(b && pw::isVisible(b)) << std::hex << id;
  }
  activate(w);
  pumpFor(300);
  screenshot("close-dialog");
  // The label's text runs over two lines: ink in its upper and in its lower half.
  pw::Point l = pw::clientToScreen(label, {0, 0});
  ScreenArea shown = screenArea(l.x, l.y, 328, 48);
  auto inkRows = [&](int y0, int y1) {
    int rows = 0;
    std::uint32_t ground = shown.at(327, 47);
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < 328; ++x)
        if (colourDistance(shown.at(x, y), ground) > 96) {
          ++rows;
          break;
        }
    return rows;
  };
  EXPECT_GT(inkRows(0, 22), 4);
  EXPECT_GT(inkRows(24, 48), 4);
  // A press on the background does not move the dialog; a click after it reaches a button.
  pw::Rect before = pw::screenRect(w);
  drag(w, {8, 120}, 50, 30);
  xdo("mousemove " + at(pw::clientToScreen(item(kClose, 0x160100DE), {20, 15})) + " click 1");
  EXPECT_TRUE(pumpUntil([&] { return count("OnCloseCancel") == 1; }));
  EXPECT_EQ(pw::screenRect(w), before);
}

TEST_F(ClientFormsDisplay, SplashPlaysItsStripAndIsNotDragged) {
  ASSERT_TRUE(engine().loadAndShow(kSplash, 0, false));
  pw::WindowHandle w = engine().formWindow(kSplash);
  ASSERT_TRUE(w);
  EXPECT_FALSE(pw::isVisible(w)) << "the splash shows before its handler shows it";
  EXPECT_EQ(count("OnSplashCreated"), 1);
  writeProperty(kSplash, 0, kVisible, -1, 1, 0);
  ASSERT_TRUE(pumpUntil([&] { return pw::isVisible(w); }));
  EXPECT_EQ(pw::clientScreenRect(w), pw::screenRect(w));
  pw::WindowHandle box = item(kSplash, 0x16010129);
  ASSERT_TRUE(box);
  EXPECT_EQ(pw::rectInParent(box), pw::Rect::fromSize(63, 145, 260, 10));
  pumpFor(200);
  screenshot("splash");
  // The strip plays: what the box shows changes.
  pw::Point s = pw::clientToScreen(box, {0, 0});
  auto strip = [&] {
    std::vector<std::uint32_t> row;
    for (int x = 0; x < 260; x += 3) row.push_back(screenPixel(s.x + x, s.y + 5));
    return row;
  };
  std::vector<std::uint32_t> first = strip();
  EXPECT_TRUE(pumpUntil([&] { return strip() != first; }, 3000)) << "the strip does not play";
  // A press on the background does not move the splash; a press on the strip is its LeftDown.
  activate(w);
  pw::Rect before = pw::screenRect(w);
  drag(w, {20, 20}, 40, 30);
  xdo("mousemove " + at(pw::clientToScreen(box, {100, 5})) + " click 1");
  EXPECT_TRUE(pumpUntil([&] { return count("OnSplashPictureDown") == 1; }));
  EXPECT_EQ(pw::screenRect(w), before);
}

}  // namespace
}  // namespace qelto::forms
