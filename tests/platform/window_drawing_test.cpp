// Drawing on real windows: painting through the update region with a back
// buffer, drawing outside painting, window shapes cutting pixels and clicks,
// GBK text on screen, window icons and cursors. Pixels are read back from
// the X server.
#include <atomic>
#include <filesystem>
#include <map>
#include <thread>

#include "platform/gbk.h"
#include "platform/native_window.h"
#include "platform/screen_metrics.h"
#include "platform/screenshot.h"
#include "platform/text_draw.h"
#include "platform/window_icon_cursor.h"
#include "platform/window_paint.h"
#include "platform/window_shape.h"
#include "window_test_support.h"
#include "pointer_probe.h"
#include "test_dirs.h"

using namespace qelto;
using namespace qelto::platform;
using namespace qelto::platform::testing;

namespace {

constexpr Colour kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kYellow = 0x00FFFF, kWhite = 0xFFFFFF;

using Painter = std::function<void(WindowHandle, PaintSession&)>;

std::map<WindowHandle, Painter>& painters() {
  static std::map<WindowHandle, Painter> p;
  return p;
}
std::map<WindowHandle, int>& paintCounts() {
  static std::map<WindowHandle, int> c;
  return c;
}

MessageResult paintingProcedure(WindowHandle w, std::uint32_t id, MessageParam a, MessageParam b) {
  if (id == msg::kPaint) {
    ++paintCounts()[w];
    PaintSession paint(w, a, b);
    auto it = painters().find(w);
    if (it != painters().end() && it->second) it->second(w, paint);
    return 0;
  }
  return recordingProcedure(w, id, a, b);
}

WindowHandle makePainted(WindowHandle parent, Rect rect, Painter painter) {
  if (!isClassRegistered("PaintWindow")) registerClass({"PaintWindow", paintingProcedure, 0});
  CreateParams p;
  p.className = "PaintWindow";
  p.style = (parent ? style::kChild : 0) | style::kVisible;
  p.parent = parent;
  p.rect = rect;
  WindowHandle w = createWindow(p);
  painters()[w] = std::move(painter);
  return w;
}

Painter solid(Colour c) {
  return [c](WindowHandle, PaintSession& p) { fillRegion(p.dc(), p.updateRegion(), Brush::solid(c)); };
}

// What the screen shows at a point.
Colour screenPixel(int x, int y) {
  gdk_display_sync(gdk_display_get_default());
  GdkPixbuf* pb = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, 1, 1);
  if (!pb) return kInvalidColour;
  const guchar* p = gdk_pixbuf_read_pixels(pb);
  Colour c = rgb(p[0], p[1], p[2]);
  g_object_unref(pb);
  return c;
}

// The X server's pixels of a screen rectangle (logical) that are not the colour.
int pixelsOtherThan(const Rect& r, Colour c) {
  gdk_display_sync(gdk_display_get_default());
  GdkPixbuf* pb = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), r.left, r.top, r.width(), r.height());
  if (!pb) return -1;
  int n = 0, stride = gdk_pixbuf_get_rowstride(pb), channels = gdk_pixbuf_get_n_channels(pb);
  const guchar* px = gdk_pixbuf_read_pixels(pb);
  // The toolkit answers with the X server's pixels: the scale times as many each way.
  EXPECT_EQ(gdk_pixbuf_get_width(pb), toDevice(r.width()));
  for (int y = 0; y < gdk_pixbuf_get_height(pb); ++y)
    for (int x = 0; x < gdk_pixbuf_get_width(pb); ++x) {
      const guchar* p = px + y * stride + x * channels;
      n += rgb(p[0], p[1], p[2]) != c;
    }
  g_object_unref(pb);
  return n;
}

// What the X server shows of a screen rectangle given in logical pixels: its
// own pixels, the window scale times as many each way.
struct DeviceImage {
  int width = 0, height = 0;
  std::vector<Colour> pixels;
  Colour at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

DeviceImage deviceImage(const Rect& r) {
  gdk_display_sync(gdk_display_get_default());
  DeviceImage image;
  GdkPixbuf* pb = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), r.left, r.top, r.width(), r.height());
  if (!pb) return image;
  image.width = gdk_pixbuf_get_width(pb);
  image.height = gdk_pixbuf_get_height(pb);
  int stride = gdk_pixbuf_get_rowstride(pb), channels = gdk_pixbuf_get_n_channels(pb);
  const guchar* px = gdk_pixbuf_read_pixels(pb);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const guchar* p = px + y * stride + x * channels;
      image.pixels.push_back(rgb(p[0], p[1], p[2]));
    }
  g_object_unref(pb);
  return image;
}

bool showsAt(int x, int y, Colour c) {
  return pumpUntil([&] { return screenPixel(x, y) == c; });
}

void click(int x, int y) { run("xdotool mousemove " + devicePoint(x, y) + " click 1"); }

bool gotButtonDown(WindowHandle w) { return !messagesFor(w, msg::kLeftButtonDown).empty(); }

std::string artefactPath(const std::string& name) {
  std::filesystem::path p = ::qelto::testing::binaryDir() / "screenshots";
  std::filesystem::create_directories(p);
  return (p / name).string();
}

class WindowDrawing : public WindowTest {
 protected:
  void TearDown() override {
    WindowTest::TearDown();
    painters().clear();
    paintCounts().clear();
  }
};

TEST_F(WindowDrawing, PaintsOnlyTheUpdateRegionAndKeepsTheRest) {
  Colour next = kRed;
  std::vector<Rect> boxes;
  WindowHandle w = makePainted(0, {100, 100, 300, 260}, [&](WindowHandle, PaintSession& p) {
    boxes.push_back(p.updateBox());
    fillRect(p.dc(), {0, 0, 200, 160}, Brush::solid(next));  // clipped to the update region
  });
  ASSERT_TRUE(showsAt(150, 150, kRed));
  next = kBlue;
  Rect part{10, 20, 50, 60};
  boxes.clear();
  invalidateRect(w, &part, false);
  updateNow(w);
  ASSERT_TRUE(showsAt(100 + 10, 100 + 20, kBlue));
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), part);
  EXPECT_EQ(screenPixel(100 + 49, 100 + 59), kBlue);
  EXPECT_EQ(screenPixel(100 + 50, 100 + 60), kRed) << "outside the update region";
  EXPECT_EQ(screenPixel(100 + 9, 100 + 20), kRed);
}

TEST_F(WindowDrawing, EraseFillsWithTheBackgroundBrushOnlyWhenAsked) {
  bool draw = true;
  WindowHandle w = makePainted(0, {100, 100, 200, 200}, [&](WindowHandle, PaintSession& p) {
    if (draw) fillRegion(p.dc(), p.updateRegion(), Brush::solid(kRed));
  });
  ASSERT_TRUE(showsAt(150, 150, kRed));
  setWindowBackground(w, Brush::solid(kGreen));
  draw = false;
  invalidateRect(w, nullptr, false);
  updateNow(w);
  pumpFor(100);
  EXPECT_EQ(screenPixel(150, 150), kRed) << "without erasing the old pixels stay";
  invalidateRect(w, nullptr, true);
  updateNow(w);
  EXPECT_TRUE(showsAt(150, 150, kGreen));
}

// The picture button's way: a memory bitmap filled black, the picture copied
// over it, the result copied to the window. The screen never shows the black.
TEST_F(WindowDrawing, DoubleBufferedPaintingShowsNoIntermediateState) {
  Bitmap picture = Bitmap::create(120, 90);
  {
    DeviceContext pdc;
    pdc.selectBitmap(picture);
    fillRect(pdc, {0, 0, 120, 90}, Brush::solid(kBlue));
  }
  int round = 0;
  WindowHandle w = makePainted(0, {200, 200, 320, 290}, [&](WindowHandle, PaintSession& p) {
    Bitmap memory = createCompatibleBitmap(p.dc(), 120, 90);
    DeviceContext mem;
    mem.selectBitmap(memory);
    patBlt(mem, 0, 0, 120, 90, kBlackness);
    bitBlt(mem, 0, 0, 120, 90, picture, 0, 0, kSrcCopy);
    // Directly in the window's context as well: red, then blue over it.
    fillRect(p.dc(), {0, 0, 120, 90}, Brush::solid(kRed));
    g_usleep(2000);
    bitBlt(p.dc(), 0, 0, 120, 90, &mem, 0, 0, kSrcCopy);
    ++round;
  });
  ASSERT_TRUE(showsAt(210, 210, kBlue));
  for (int i = 0; i < 25; ++i) {
    invalidateRect(w, nullptr, true);
    updateNow(w);
    processPendingMessages();
    ASSERT_EQ(pixelsOtherThan({200, 200, 320, 290}, kBlue), 0) << "round " << i;
  }
  EXPECT_GE(round, 10);
  saveWindowScreenshot(w, artefactPath("double_buffered.png"));
}

TEST_F(WindowDrawing, DrawingFromAnotherThreadShowsWithoutAPaint) {
  WindowHandle w = makePainted(0, {100, 100, 200, 200}, solid(kRed));
  ASSERT_TRUE(showsAt(150, 150, kRed));
  int paints = paintCounts()[w];
  std::atomic<bool> done{false};
  std::thread player([&] {
    DeviceContext dc = windowDC(w);
    fillRect(dc, {20, 20, 60, 60}, Brush::solid(kYellow));
    done = true;
  });
  ASSERT_TRUE(pumpUntil([&] { return done.load(); }));
  player.join();
  EXPECT_TRUE(showsAt(100 + 30, 100 + 30, kYellow));
  EXPECT_EQ(screenPixel(100 + 70, 100 + 70), kRed);
  EXPECT_EQ(paintCounts()[w], paints) << "no paint message for drawing outside painting";
}

// Shapes: outside the shape a window shows what is beneath it and the click
// goes to the window beneath.
TEST_F(WindowDrawing, ShapedTopLevelWindowCutsPixelsAndClicks) {
  WindowHandle under = makePainted(0, {50, 50, 450, 450}, solid(kGreen));
  ASSERT_TRUE(showsAt(60, 60, kGreen));
  WindowHandle shaped = makePainted(0, {100, 100, 300, 300}, solid(kBlue));
  ASSERT_TRUE(showsAt(150, 150, kBlue));
  ASSERT_TRUE(showsAt(250, 250, kBlue));
  // An L: the left half and the bottom strip.
  Rect parts[] = {{0, 0, 100, 200}, {100, 150, 200, 200}};
  platform::Region shape = platform::Region::fromRects(parts);
  ASSERT_TRUE(setWindowRegion(shaped, &shape));
  EXPECT_TRUE(showsAt(250, 150, kGreen)) << "outside the shape: the window beneath";
  EXPECT_EQ(screenPixel(150, 150), kBlue);
  EXPECT_EQ(screenPixel(250, 270), kBlue);
  EXPECT_TRUE(windowRegion(shaped) == shape) << "the window keeps its region";
  saveScreenScreenshot(artefactPath("shaped_top_level.png"));

  click(250, 150);
  ASSERT_TRUE(pumpUntil([&] { return gotButtonDown(under); }));
  EXPECT_FALSE(gotButtonDown(shaped));
  journal().clear();
  click(150, 150);
  ASSERT_TRUE(pumpUntil([&] { return gotButtonDown(shaped); }));
  EXPECT_FALSE(gotButtonDown(under));

  // No region: the whole rectangle again.
  ASSERT_TRUE(setWindowRegion(shaped, nullptr));
  EXPECT_TRUE(showsAt(250, 150, kBlue));
  EXPECT_FALSE(windowRegion(shaped).has_value());
}

TEST_F(WindowDrawing, ShapedChildWindowCutsPixelsAndClicks) {
  WindowHandle parent = makePainted(0, {100, 100, 400, 400}, solid(kGreen));
  WindowHandle child = makePainted(parent, {50, 50, 200, 200}, solid(kBlue));
  ASSERT_TRUE(showsAt(100 + 50 + 100, 100 + 50 + 20, kBlue));
  // The left half of the child and a square hole-free block at its bottom right.
  Rect parts[] = {{0, 0, 75, 150}, {100, 100, 150, 150}};
  platform::Region shape = platform::Region::fromRects(parts);
  ASSERT_TRUE(setWindowRegion(child, &shape));
  const int ox = 100 + 50, oy = 100 + 50;  // the child's top-left on the screen
  EXPECT_TRUE(showsAt(ox + 100, oy + 20, kGreen)) << "outside the child's shape: the parent";
  EXPECT_EQ(screenPixel(ox + 20, oy + 20), kBlue);
  EXPECT_EQ(screenPixel(ox + 120, oy + 120), kBlue);
  EXPECT_EQ(screenPixel(ox + 74, oy + 149), kBlue);
  EXPECT_EQ(screenPixel(ox + 75, oy + 20), kGreen);
  saveWindowScreenshot(parent, artefactPath("shaped_child.png"));

  click(ox + 100, oy + 20);
  ASSERT_TRUE(pumpUntil([&] { return gotButtonDown(parent); }));
  EXPECT_FALSE(gotButtonDown(child));
  journal().clear();
  click(ox + 20, oy + 20);
  ASSERT_TRUE(pumpUntil([&] { return gotButtonDown(child); }));
  EXPECT_FALSE(gotButtonDown(parent));
  EXPECT_TRUE(windowRegion(child) == shape);
}

// GBK text in the CJK face: each alignment on one line, and word-wrapped.
TEST_F(WindowDrawing, GbkTextInEachAlignment) {
  FontRecord record;
  record.height = -16;
  record.faceName = std::string("宋体"_gbk);
  platform::Font font = platform::Font::fromRecord(record);
  const unsigned horizontal[] = {kTextLeft, kTextCentre, kTextRight};
  const unsigned vertical[] = {kTextTop, kTextVCentre, kTextBottom};
  std::vector<Rect> boxes;
  WindowHandle w = makePainted(0, {0, 0, 780, 420}, [&](WindowHandle, PaintSession& p) {
    DeviceContext& dc = p.dc();
    fillRect(dc, {0, 0, 780, 420}, Brush::solid(kWhite));
    dc.selectFont(font);
    dc.setBackgroundMode(BackgroundMode::Transparent);
    boxes.clear();
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col) {
        Rect box = Rect::fromSize(10 + col * 255, 10 + row * 70, 245, 60);
        boxes.push_back(box);
        fillRect(dc, box, Brush::solid(rgb(230, 230, 240)));
        dc.setTextColour(0);
        drawText(dc, "宋体文字 GBK 对齐"_gbk, box, horizontal[col] | vertical[row] | kTextSingleLine | kTextNoPrefix);
      }
    for (int col = 0; col < 3; ++col) {
      Rect box = Rect::fromSize(10 + col * 255, 230, 245, 180);
      boxes.push_back(box);
      fillRect(dc, box, Brush::solid(rgb(240, 230, 230)));
      dc.setTextColour(rgb(0, 0, 160));
      drawText(dc, "这是一段需要自动换行的中文文字，用来检查宋体在窗口里的显示效果。\r\n第二段从新的一行开始。"_gbk,
               box, horizontal[col] | kTextWordBreak | kTextVCentre | kTextNoClip);
    }
  });
  ASSERT_TRUE(pumpUntil([&] { return boxes.size() == 12 && screenPixel(15, 15) != kInvalidColour; }));
  pumpFor(200);
  ASSERT_TRUE(saveWindowScreenshot(w, artefactPath("gbk_text_alignments.png")));
  // Every box holds dark text pixels.
  for (const Rect& b : boxes) {
    Colour back = screenPixel(b.left + 1, b.top + 1);
    EXPECT_GT(pixelsOtherThan(b, back), 50) << "box at " << b.left << "," << b.top;
  }
}

// At a window scale of 2 a picture copied unstretched onto a window shows each
// of its pixels as a 2 × 2 block of exactly its colour (one-pixel line art
// stays crisp), while text is drawn at the screen's own resolution rather than
// enlarged from a bitmap of logical pixels.
TEST_F(WindowDrawing, PicturesRepeatEachPixelAtTheWindowScaleAndTextUsesEveryScreenPixel) {
  Bitmap art = Bitmap::create(8, 8);  // a checkerboard of single pixels with a blue corner
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) art.setPixel(x, y, x < 2 && y < 2 ? kBlue : (x + y) % 2 ? kRed : kWhite);
  FontRecord record;
  record.height = -24;
  record.faceName = std::string("宋体"_gbk);
  platform::Font font = platform::Font::fromRecord(record);
  WindowHandle w = makePainted(0, {100, 100, 400, 200}, [&](WindowHandle, PaintSession& p) {
    DeviceContext& dc = p.dc();
    fillRect(dc, {0, 0, 300, 100}, Brush::solid(kWhite));
    bitBlt(dc, 10, 10, 8, 8, art, 0, 0, kSrcCopy);
    dc.selectFont(font);
    dc.setBackgroundMode(BackgroundMode::Transparent);
    dc.setTextColour(0);
    textOut(dc, 10, 40, "宋体文字"_gbk);
  });
  ASSERT_TRUE(showsAt(100 + 10, 100 + 10, kBlue));
  pumpFor(100);
  const int s = displayScale();
  DeviceImage shown = deviceImage({110, 110, 118, 118});
  ASSERT_EQ(shown.width, 8 * s);
  int wrong = 0;
  for (int y = 0; y < 8 * s; ++y)
    for (int x = 0; x < 8 * s; ++x) wrong += shown.at(x, y) != art.pixel(x / s, y / s);
  EXPECT_EQ(wrong, 0) << "every pixel of the picture, repeated exactly";

  DeviceImage text = deviceImage({110, 140, 210, 170});
  int inked = 0, mixedBlocks = 0;
  for (int y = 0; y + s <= text.height; y += s)
    for (int x = 0; x + s <= text.width; x += s) {
      bool mixed = false;
      for (int dy = 0; dy < s; ++dy)
        for (int dx = 0; dx < s; ++dx) mixed |= text.at(x + dx, y + dy) != text.at(x, y);
      mixedBlocks += mixed;
      inked += text.at(x, y) != kWhite;
    }
  EXPECT_GT(inked, 50);
  if (s > 1) {
    EXPECT_GT(mixedBlocks, 50) << "text enlarged from logical pixels would fill whole blocks";
  }
  saveWindowScreenshot(w, artefactPath("picture_and_text_at_scale.png"));
}

TEST_F(WindowDrawing, WindowIconsReachTheWindowManagerHints) {
  WindowHandle w = makePainted(0, {100, 100, 200, 200}, solid(kRed));
  std::vector<std::uint32_t> px(32 * 32, 0xFF00FF00u);
  Icon big = Icon::fromPixels(32, 32, px);
  setWindowIcons(w, big, big);
  pumpFor(100);
  std::string hints = run("xprop -id " + std::to_string(xWindowId(w)) + " _NET_WM_ICON");
  EXPECT_NE(hints.find("32 x 32"), std::string::npos) << hints;
  EXPECT_NE(hints.find("16 x 16"), std::string::npos) << hints;
  EXPECT_TRUE(windowIcon(w, true) == big);
}

platform::Cursor squareCursor(int size, Point hot) {
  std::vector<std::uint32_t> px(static_cast<std::size_t>(size * size), 0xFFFF0000u);
  return platform::Cursor::fromIcon(Icon::fromPixels(size, size, px, {}, hot));
}

TEST_F(WindowDrawing, WindowCursorChangesUnderThePointerAtOnce) {
  WindowHandle w = makePainted(0, {100, 100, 300, 300}, solid(kRed));
  ASSERT_TRUE(showsAt(150, 150, kRed));
  run("xdotool mousemove " + devicePoint(200, 200));
  pumpFor(100);
  setWindowCursor(w, squareCursor(8, {3, 2}));
  // No pointer motion in between: the shape under the pointer is the new one,
  // at the window scale like everything else on the screen.
  PointerShape s = currentPointer();
  EXPECT_EQ(s.width, toDevice(8));
  EXPECT_EQ(s.xhot, toDevice(3));
  EXPECT_EQ(s.yhot, toDevice(2));
  setWindowCursor(w, squareCursor(12, {5, 6}));
  s = currentPointer();
  EXPECT_EQ(s.width, toDevice(12));
  EXPECT_EQ(s.yhot, toDevice(6));

  // A one-pixel checkerboard: enlarged for the window scale, every pixel
  // repeated exactly, none blended with its neighbours.
  std::vector<std::uint32_t> board(8 * 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) board[static_cast<std::size_t>(y * 8 + x)] = (x + y) % 2 ? 0xFF000000u : 0xFFFFFFFFu;
  setWindowCursor(w, platform::Cursor::fromIcon(Icon::fromPixels(8, 8, board, {}, {0, 0})));
  s = currentPointer();
  const int scale = displayScale();
  ASSERT_EQ(s.width, 8 * scale);
  ASSERT_EQ(s.pixels.size(), static_cast<std::size_t>(64 * scale * scale));
  int wrong = 0;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      wrong += s.pixels[static_cast<std::size_t>(y * s.width + x)] != board[static_cast<std::size_t>(y / scale * 8 + x / scale)];
  EXPECT_EQ(wrong, 0);
}

TEST_F(WindowDrawing, ClassCursorForExistingAndNewWindowsWindowCursorWins) {
  platform::Cursor classShape = squareCursor(10, {1, 1});
  WindowHandle parent = makePainted(0, {100, 100, 400, 400}, solid(kGreen));
  ASSERT_TRUE(showsAt(150, 150, kGreen));
  setClassCursor("PaintWindow", classShape);
  WindowHandle child = makePainted(parent, {100, 100, 200, 200}, solid(kBlue));
  ASSERT_TRUE(showsAt(250, 250, kBlue));
  EXPECT_TRUE(windowCursor(child) == classShape);
  run("xdotool mousemove " + devicePoint(250, 250));
  EXPECT_TRUE(pumpUntil([] { return currentPointer().width == toDevice(10); }));
  setWindowCursor(child, squareCursor(14, {0, 0}));
  EXPECT_EQ(currentPointer().width, toDevice(14));
  run("xdotool mousemove " + devicePoint(150, 150));
  EXPECT_TRUE(pumpUntil([] { return currentPointer().width == toDevice(10); })) << "the parent shows the class cursor";
  setWindowCursor(child, platform::Cursor());
  setClassCursor("PaintWindow", platform::Cursor());
}

// The test server is one 1600 × 1200 screen at 24 bits, without panels; the
// layer counts it in logical pixels.
TEST_F(WindowDrawing, ScreenMetricsAndPointerPosition) {
  const Rect screen{0, 0, 1600 / displayScale(), 1200 / displayScale()};
  EXPECT_EQ(toDevice(screen), (Rect{0, 0, 1600, 1200}));
  EXPECT_EQ(screenSize(), (Size{screen.width(), screen.height()}));
  EXPECT_EQ(displayBitsPerPixel(), 32);
  EXPECT_EQ(workAreaNearest({100, 100, 200, 200}), screen);
  EXPECT_EQ(workAreaNearest({5000, -900, 5100, -800}), screen) << "off screen: the nearest monitor";
  EXPECT_EQ(monitorBoundsNearest({-50, -50, -10, -10}), screen);
  run("xdotool mousemove " + devicePoint(123, 456));
  EXPECT_TRUE(pumpUntil([] { return cursorPosition() == Point{123, 456}; }));
  // Any X pixel of a logical pixel: that logical pixel, as clicks there report it.
  const int last = displayScale() - 1;
  run("xdotool mousemove " + std::to_string(toDevice(200) + last) + " " + std::to_string(toDevice(300) + last));
  EXPECT_TRUE(pumpUntil([] { return cursorPosition() == Point{200, 300}; })) << cursorPosition().x;
}

}  // namespace
