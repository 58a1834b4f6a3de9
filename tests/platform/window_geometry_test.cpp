// Geometry, visibility, state and stacking on an X server without a window
// manager: windows are placed exactly where the layer puts them.
#include "platform/native_window.h"
#include "platform/screenshot.h"
#include "window_test_support.h"

namespace qelto::platform::testing {
namespace {

// Tests the window layer's geometry, visibility, show state and stacking against a live X server,
// checking each result three ways: the layer's own read-back, the notifications in the journal,
// and what the X server reports or draws. The fixture's shownTopLevel creates a visible top-level
// and pumps until the X server reports it viewable. It then pumps a little longer and empties the
// journal, so each test starts from a mapped window with no notifications recorded. Rects are in
// layer units, and toDevice converts them before they are compared with X geometry or screenshot
// sizes.
class WindowGeometryTest : public WindowTest {
 protected:
  // A shown undecorated top-level window, mapped by the X server.
  WindowHandle shownTopLevel(Rect r, std::uint32_t colour = 0xEEEEEE) {
    WindowHandle w = makeTopLevel(style::kVisible, r, "geometry", colour);
    // The X id is tested first because it is 0 until the native window exists; only then is the X
    // server asked whether the window is viewable.
    EXPECT_TRUE(pumpUntil([&] { return xWindowId(w) && xViewable(xWindowId(w)); }));
    // The short extra pump lets traffic caused by mapping arrive before the journal is emptied, so
    // the tests do not count it.
    pumpFor(50);
    journal().clear();
    return w;
  }
};

// moveWindow notifies at once and synchronously, and the X server's later confirmation of the same
// change adds no second notification.
TEST_F(WindowGeometryTest, MoveAndResizeNotifyOnceAndReachTheXServer) {
  WindowHandle w = shownTopLevel(Rect::fromSize(100, 120, 300, 200));
  EXPECT_EQ(screenRect(w), Rect::fromSize(100, 120, 300, 200));
  // The X server applies requests asynchronously, so its geometry is polled, and it is compared in
  // device pixels.
  EXPECT_TRUE(pumpUntil([&] { return xClientGeometry(xWindowId(w)) == toDevice(Rect::fromSize(100, 120, 300, 200)); }));

  moveWindow(w, Rect::fromSize(150, 160, 320, 240));
  // Read back at once, notified at once.
  EXPECT_EQ(screenRect(w), Rect::fromSize(150, 160, 320, 240));
  // clientRect is relative to the window itself, so its origin is 0,0 and only the new size
  // 320x240 shows.
  EXPECT_EQ(clientRect(w), Rect::fromSize(0, 0, 320, 240));
  auto moves = messagesFor(w, msg::kMove);
  auto sizes = messagesFor(w, msg::kSize);
  ASSERT_EQ(moves.size(), 1u);
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_EQ(unpackPoint(moves[0].second), (Point{150, 160}));
  // first carries the size kind and second the packed width and height. A resize of a window that
  // is neither minimised nor maximised reports Restored.
  EXPECT_EQ(sizes[0].first, static_cast<MessageParam>(SizeKind::Restored));
  EXPECT_EQ(unpackSize(sizes[0].second), (Size{320, 240}));
  EXPECT_TRUE(pumpUntil([&] { return xClientGeometry(xWindowId(w)) == toDevice(Rect::fromSize(150, 160, 320, 240)); }));
  // The X server's reports of our own change notify nothing more.
  ASSERT_TRUE(pumpUntil([&] { return !geometrySettling(w); })) << "the move never settled";
  settleInput();
  EXPECT_EQ(messagesFor(w, msg::kMove).size(), 1u);
  EXPECT_EQ(messagesFor(w, msg::kSize).size(), 1u);

  // Only moved: no size notification. The same rectangle: nothing.
  journal().clear();
  // Position goes from 150,160 to 10,20 while the size stays 320x240, so only kMove is expected.
  moveWindow(w, Rect::fromSize(10, 20, 320, 240));
  EXPECT_EQ(messagesFor(w, msg::kMove).size(), 1u);
  EXPECT_TRUE(messagesFor(w, msg::kSize).empty());
  journal().clear();
  moveWindow(w, Rect::fromSize(10, 20, 320, 240));
  // An identical rectangle records nothing at all in the journal.
  EXPECT_TRUE(journal().empty());
}

// Unlike echoes of its own requests, changes made by another X client are taken into the layer's
// rect and notified.
TEST_F(WindowGeometryTest, ChangesFromOutsideAreAdoptedAndNotified) {
  WindowHandle w = shownTopLevel(Rect::fromSize(100, 100, 200, 150));
  // Waiting for settling first keeps the echo of the initial placement from being mistaken for the
  // external move.
  ASSERT_TRUE(pumpUntil([&] { return !geometrySettling(w); })) << "our own request never settled";
  journal().clear();
  std::string id = std::to_string(xWindowId(w));
  // devicePoint gives the layer point in device pixels for xdotool. The notification must bring
  // back exactly 300,310 in layer units.
  run("xdotool windowmove " + id + " " + devicePoint(300, 310));
  ASSERT_TRUE(pumpUntil([&] { return !messagesFor(w, msg::kMove).empty(); }));
  EXPECT_EQ(unpackPoint(messagesFor(w, msg::kMove).back().second), (Point{300, 310}));
  EXPECT_EQ(screenRect(w), Rect::fromSize(300, 310, 200, 150));
  run("xdotool windowsize " + id + " " + devicePoint(250, 180));
  ASSERT_TRUE(pumpUntil([&] { return !messagesFor(w, msg::kSize).empty(); }));
  EXPECT_EQ(unpackSize(messagesFor(w, msg::kSize).back().second), (Size{250, 180}));
  // The size change keeps the position taken over from the earlier move.
  EXPECT_EQ(screenRect(w), Rect::fromSize(300, 310, 250, 180));
}

// Children are placed relative to the parent's client area, clipped to it, and hit-tested and
// drawn in stacking order.
TEST_F(WindowGeometryTest, ChildrenLieInTheClientAreaClippedAndStacked) {
  constexpr std::uint32_t kGrey = 0xEEEEEE, kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;
  WindowHandle top = shownTopLevel(Rect::fromSize(200, 200, 300, 200), kGrey);
  WindowHandle red = makeChild(top, Rect::fromSize(10, 10, 100, 100), style::kVisible, 1, kRed);
  WindowHandle green = makeChild(top, Rect::fromSize(60, 60, 100, 100), style::kVisible, 2, kGreen);
  // Sticks out of the parent on the right: clipped there.
  WindowHandle blue = makeChild(top, Rect::fromSize(250, 150, 100, 100), style::kVisible, 3, kBlue);
  ASSERT_TRUE(red && green && blue);
  // childWindows lists the top of the stack first.
  EXPECT_EQ(childWindows(top), (std::vector<WindowHandle>{blue, green, red}));  // last created on top
  // The undecorated parent's client origin is 200,200, so red's 10,10 lands at 210,210.
  EXPECT_EQ(screenRect(red), Rect::fromSize(210, 210, 100, 100));
  EXPECT_EQ(rectInParent(green), Rect::fromSize(60, 60, 100, 100));
  EXPECT_EQ(clientToScreen(green, {0, 0}), (Point{260, 260}));
  // Green's client origin is 200+60 = 260, so screen 265,270 maps back to 5,10.
  EXPECT_EQ(screenToClient(green, {265, 270}), (Point{5, 10}));

  // Screen 280,280 lies inside both red (210 to 310) and green (260 to 360), so its colour shows
  // which one is higher. Drawing is asynchronous, hence the wait.
  ASSERT_TRUE(waitForPixel(280, 280, kGreen));  // the overlap shows the upper one
  EXPECT_EQ(screenPixel(215, 215), kRed);
  EXPECT_EQ(screenPixel(490, 390), kBlue);
  // Blue starts at screen 450,350, and the parent's right edge is at 500. So 490 is inside the
  // parent and 510 is beyond it.
  EXPECT_NE(screenPixel(510, 390), kBlue);  // outside the parent: cut away
  EXPECT_EQ(windowFromPoint({280, 280}), green);
  EXPECT_EQ(windowFromPoint({215, 215}), red);
  // No child covers 400,210: red and green end at x 310 and 360, and blue starts at 450.
  EXPECT_EQ(windowFromPoint({400, 210}), top);

  placeWindow(red, ZPlace::Top);
  EXPECT_EQ(childWindows(top), (std::vector<WindowHandle>{red, blue, green}));
  ASSERT_TRUE(waitForPixel(280, 280, kRed));
  EXPECT_EQ(windowFromPoint({280, 280}), red);
  // Red goes directly under green, so the order becomes blue, green, red.
  placeBelow(red, green);
  EXPECT_EQ(childWindows(top), (std::vector<WindowHandle>{blue, green, red}));
  ASSERT_TRUE(waitForPixel(280, 280, kGreen));
  placeWindow(green, ZPlace::Bottom);
  EXPECT_EQ(childWindows(top), (std::vector<WindowHandle>{blue, red, green}));
  ASSERT_TRUE(waitForPixel(280, 280, kRed));
  saveWindowScreenshot(top, testOutputDir() + "/children-stacked.png");

  // A child moves inside its parent and notifies in parent client coordinates.
  journal().clear();
  // In parent client coordinates, 150,20 is screen 350,220. After the move, 280,280 no longer lies
  // in green, so red shows there.
  moveWindow(green, Rect::fromSize(150, 20, 50, 40));
  EXPECT_EQ(unpackPoint(messagesFor(green, msg::kMove).at(0).second), (Point{150, 20}));
  EXPECT_EQ(unpackSize(messagesFor(green, msg::kSize).at(0).second), (Size{50, 40}));
  ASSERT_TRUE(waitForPixel(355, 225, kGreen));
  EXPECT_EQ(screenPixel(280, 280), kRed);
}

// Border styles shrink the client area inside an unchanged window rect.
TEST_F(WindowGeometryTest, BordersTakeFromTheClientArea) {
  WindowHandle top = shownTopLevel(Rect::fromSize(100, 100, 200, 200));
  WindowHandle thin = makeChild(top, Rect::fromSize(10, 10, 50, 40), style::kVisible | style::kBorder, 1, 0x336699);
  WindowHandle sunken =
      makeChild(top, Rect::fromSize(70, 10, 50, 40), style::kVisible | style::kClientEdge, 2, 0x336699);
  // A thin border takes one pixel per side (50x40 becomes 48x38), and a client edge takes two
  // (46x36).
  EXPECT_EQ(clientRect(thin), Rect::fromSize(0, 0, 48, 38));
  EXPECT_EQ(clientRect(sunken), Rect::fromSize(0, 0, 46, 36));
  // Parent 100 plus child 10 plus the one-pixel border gives 111.
  EXPECT_EQ(clientToScreen(thin, {0, 0}), (Point{111, 111}));
  ASSERT_TRUE(waitForPixel(111, 111, 0x336699));
  EXPECT_EQ(screenPixel(110, 110), 0x000000u);  // the one-pixel black line
  // The sunken child starts at screen 170,110, so its client area begins at 172,112, and 171,111
  // is still edge.
  EXPECT_EQ(screenPixel(172, 112), 0x336699u);
  EXPECT_NE(screenPixel(171, 111), 0x336699u);
  // A style change moves the client edge at once.
  setStyle(thin, style::kChild);
  EXPECT_EQ(clientRect(thin), Rect::fromSize(0, 0, 50, 40));
  EXPECT_TRUE(waitForPixel(110, 110, 0x336699));
}

// The shown state and the enabled state each notify only when they actually change.
TEST_F(WindowGeometryTest, ShowHideAndEnableNotify) {
  WindowHandle w = makeTopLevel(0, Rect::fromSize(100, 100, 100, 100));
  WindowHandle c = makeChild(w, Rect::fromSize(0, 0, 10, 10));
  EXPECT_FALSE(isVisible(w));
  EXPECT_FALSE(isVisible(c));  // its parent is hidden
  // showWindow returns whether the window was visible before the call: false here, true on the
  // first hide, and false on the repeated hide.
  EXPECT_FALSE(showWindow(w, ShowCommand::ShowNA));
  // The child's visibility follows its parent's, so it turns true once the parent is shown.
  EXPECT_TRUE(isVisible(c));
  EXPECT_TRUE(pumpUntil([&] { return xWindowId(w) && xViewable(xWindowId(w)); }));
  ASSERT_EQ(messagesFor(w, msg::kShow).size(), 1u);
  // first is 1 for shown and 0 for hidden.
  EXPECT_EQ(messagesFor(w, msg::kShow)[0].first, 1);
  EXPECT_TRUE(showWindow(w, 0));  // numeric command 0 hides
  EXPECT_EQ(messagesFor(w, msg::kShow).back().first, 0);
  EXPECT_TRUE(pumpUntil([&] { return !xViewable(xWindowId(w)); }));
  EXPECT_FALSE(showWindow(w, 0));
  EXPECT_EQ(messagesFor(w, msg::kShow).size(), 2u);  // no change, no notification

  // enableWindow returns whether the window was already disabled: false the first time and true on
  // the repeated disable, which adds no second kEnable.
  EXPECT_FALSE(enableWindow(c, false));
  EXPECT_FALSE(isEnabled(c));
  EXPECT_TRUE(enableWindow(c, false));
  ASSERT_EQ(messagesFor(c, msg::kEnable).size(), 1u);
  EXPECT_EQ(messagesFor(c, msg::kEnable)[0].first, 0);
  enableWindow(c, true);
  EXPECT_EQ(messagesFor(c, msg::kEnable).back().first, 1);
  // Re-enabling clears kDisabled from the style and keeps kChild.
  EXPECT_TRUE(windowStyle(c) & style::kChild);
  EXPECT_FALSE(windowStyle(c) & style::kDisabled);
}

TEST_F(WindowGeometryTest, MinimiseMaximiseRestoreWithoutAWindowManager) {
  WindowHandle w = shownTopLevel(Rect::fromSize(100, 100, 200, 150));
  unsigned long xid = xWindowId(w);
  showWindow(w, ShowCommand::Minimise);
  EXPECT_TRUE(isMinimised(w));
  EXPECT_TRUE(isVisible(w));  // minimised windows stay visible, off the screen
  // The X window is unmapped even though the layer still reports the window visible.
  EXPECT_TRUE(pumpUntil([&] { return !xViewable(xid); }));
  ASSERT_EQ(messagesFor(w, msg::kSize).size(), 1u);
  EXPECT_EQ(messagesFor(w, msg::kSize)[0].first, static_cast<MessageParam>(SizeKind::Minimised));

  journal().clear();
  showWindow(w, ShowCommand::Restore);
  EXPECT_FALSE(isMinimised(w));
  EXPECT_TRUE(pumpUntil([&] { return xViewable(xid); }));
  EXPECT_EQ(messagesFor(w, msg::kSize).at(0).first, static_cast<MessageParam>(SizeKind::Restored));
  // Restore brings back the rect held before minimising.
  EXPECT_EQ(screenRect(w), Rect::fromSize(100, 100, 200, 150));

  journal().clear();
  showWindow(w, ShowCommand::ShowMaximised);
  EXPECT_TRUE(isMaximised(w));
  GdkRectangle area;
  gdk_monitor_get_workarea(gdk_display_get_primary_monitor(gdk_display_get_default()), &area);
  // The expected rect comes from GDK's work area for the primary monitor, so it follows whatever
  // that display reports.
  Rect work = Rect::fromSize(area.x, area.y, area.width, area.height);
  EXPECT_EQ(screenRect(w), work);
  EXPECT_EQ(messagesFor(w, msg::kSize).at(0).first, static_cast<MessageParam>(SizeKind::Maximised));
  EXPECT_EQ(unpackSize(messagesFor(w, msg::kSize).at(0).second), (Size{work.width(), work.height()}));
  EXPECT_TRUE(pumpUntil([&] { return xClientGeometry(xid) == toDevice(work); }));

  // Minimised from maximised, then restored: back to maximised; restored again: the old place.
  showWindow(w, ShowCommand::Minimise);
  showWindow(w, ShowCommand::Restore);
  EXPECT_TRUE(isMaximised(w));
  showWindow(w, ShowCommand::Restore);
  EXPECT_FALSE(isMaximised(w));
  EXPECT_EQ(screenRect(w), Rect::fromSize(100, 100, 200, 150));
  EXPECT_TRUE(pumpUntil([&] { return xClientGeometry(xid) == toDevice(Rect::fromSize(100, 100, 200, 150)); }));
}

TEST_F(WindowGeometryTest, ScreenshotsOfTheScreenAndOfAWindow) {
  WindowHandle w = shownTopLevel(Rect::fromSize(40, 50, 64, 32), 0x123456);
  // 41,51 is one pixel inside the window's top-left corner.
  ASSERT_TRUE(waitForPixel(41, 51, 0x123456));
  std::string dir = testOutputDir();
  ASSERT_TRUE(saveWindowScreenshot(w, dir + "/window.png"));
  ASSERT_TRUE(saveScreenScreenshot(dir + "/screen.png"));
  // A failed load returns nullptr, which the following assertion catches.
  GdkPixbuf* p = gdk_pixbuf_new_from_file((dir + "/window.png").c_str(), nullptr);
  ASSERT_NE(p, nullptr);
  // A screenshot holds the X server's pixels.
  EXPECT_EQ(gdk_pixbuf_get_width(p), toDevice(64));
  EXPECT_EQ(gdk_pixbuf_get_height(p), toDevice(32));
  // The first three bytes are the top-left pixel's red, green and blue, and they must equal the
  // fill colour 0x123456.
  const guchar* d = gdk_pixbuf_get_pixels(p);
  EXPECT_EQ(d[0], 0x12);
  EXPECT_EQ(d[1], 0x34);
  EXPECT_EQ(d[2], 0x56);
  g_object_unref(p);
  // The reference decoder agrees on the size.
  EXPECT_EQ(run("/usr/bin/identify -format %wx%h " + dir + "/window.png"), 
            std::to_string(toDevice(64)) + "x" + std::to_string(toDevice(32)));
  // Handle 0 is no window, so nothing is saved.
  EXPECT_FALSE(saveWindowScreenshot(0, dir + "/none.png"));
  // By X window id: the X server's own rectangle of it.
  ASSERT_TRUE(saveXWindowScreenshot(xWindowId(w), dir + "/x-window.png"));
  EXPECT_EQ(run("/usr/bin/identify -format %wx%h " + dir + "/x-window.png"),
            std::to_string(toDevice(64)) + "x" + std::to_string(toDevice(32)));
  p = gdk_pixbuf_new_from_file((dir + "/x-window.png").c_str(), nullptr);
  ASSERT_NE(p, nullptr);
  d = gdk_pixbuf_get_pixels(p);
  EXPECT_EQ(d[0], 0x12);
  // rowstride times (height-1) is the start of the last row, and +2 is its first pixel's blue
  // byte. This checks that the capture covers the full height.
  EXPECT_EQ(d[gdk_pixbuf_get_rowstride(p) * (gdk_pixbuf_get_height(p) - 1) + 2], 0x56);
  g_object_unref(p);
}

}  // namespace
}  // namespace qelto::platform::testing
