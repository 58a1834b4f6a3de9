// Top-level windows under a window manager (openbox): frames, the outer
// rectangle, frame changes, states, activation, focus and stacking.
#include "platform/native_window.h"
#include "platform/screenshot.h"
#include "window_manager_sync.h"
#include "window_test_support.h"

namespace qelto::platform::testing {
namespace {

using ::qelto::testing::settleWindowManager;

constexpr std::uint32_t kFramed = style::kCaption | style::kBorder | style::kSizable | style::kSystemMenu;

class WindowManagerTest : public WindowTest {
 protected:
  static void SetUpTestSuite() {
    WindowTest::SetUpTestSuite();
    ASSERT_TRUE(windowManagerRunning());
  }
  WindowHandle shown(std::uint32_t s, Rect r, const std::string& title = "wm") {
    WindowHandle w = makeTopLevel(s | style::kVisible, r, title, 0xDDDDDD);
    EXPECT_TRUE(pumpUntil([&] { return xWindowId(w) && xViewable(xWindowId(w)); }));
    return w;
  }
  // Until the outer rectangle the X server shows equals the layer's record (up to
  // the rounding of a frame's odd widths at a window scale above 1).
  bool settled(WindowHandle w) {
    return pumpUntil([&] {
      unsigned long x = xWindowId(w);
      return x && coversLogical(xFrameGeometry(x), screenRect(w)) && coversLogical(xClientGeometry(x), clientScreenRect(w));
    });
  }
  // Until nothing more about the window's geometry can come: the layer's own
  // settling is over and the window manager has acted on all it was asked.
  bool quiet(WindowHandle w) {
    return pumpUntil([&] { return !geometrySettling(w); }) && settleWindowManager() && !geometrySettling(w);
  }
};

TEST_F(WindowManagerTest, FramedWindowsPutTheFrameWhereTheOuterRectangleSays) {
  WindowHandle w = shown(kFramed, Rect::fromSize(100, 100, 400, 300));
  ASSERT_TRUE(settled(w)) << "frame " << ::testing::PrintToString(xFrameGeometry(xWindowId(w))) << ", client "
                         << ::testing::PrintToString(xClientGeometry(xWindowId(w))) << ", layer "
                         << ::testing::PrintToString(screenRect(w)) << " " << ::testing::PrintToString(clientScreenRect(w));
  Rect client = clientScreenRect(w);
  EXPECT_EQ(screenRect(w), Rect::fromSize(100, 100, 400, 300));
  EXPECT_GT(client.top, 100);  // a caption above
  EXPECT_LT(client.width(), 400);
  EXPECT_EQ(clientRect(w), Rect::fromSize(0, 0, client.width(), client.height()));
  // The last size notification tells the client size the frame leaves.
  auto sizes = messagesFor(w, msg::kSize);
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(unpackSize(sizes.back().second), (Size{client.width(), client.height()}));

  journal().clear();
  moveWindow(w, Rect::fromSize(200, 150, 500, 350));
  ASSERT_TRUE(settled(w));
  EXPECT_TRUE(coversLogical(xFrameGeometry(xWindowId(w)), Rect::fromSize(200, 150, 500, 350)));
  ASSERT_TRUE(quiet(w));
  EXPECT_EQ(messagesFor(w, msg::kMove).size(), 1u);
  EXPECT_EQ(messagesFor(w, msg::kSize).size(), 1u);
  saveScreenScreenshot(testOutputDir() + "/framed.png");
}

// The negative checks here rest on settleWindowManager(): once it returns, the
// window manager has carried out a request made before it (a resize straight
// to the X server, which the manager intercepts), and the notifications are
// dispatched, with no pumping in between.
TEST_F(WindowManagerTest, SettlingWaitsUntilTheWindowManagerHasActed) {
  WindowHandle w = shown(kFramed, Rect::fromSize(100, 100, 300, 200));
  ASSERT_TRUE(settled(w));
  ASSERT_TRUE(quiet(w));
  unsigned long xid = xWindowId(w);
  journal().clear();
  XResizeWindow(gdk_x11_get_default_xdisplay(), xid, toDevice(240), toDevice(160));
  ASSERT_TRUE(settleWindowManager());
  Rect client = xClientGeometry(xid);
  EXPECT_EQ((Size{client.width(), client.height()}), (Size{toDevice(240), toDevice(160)}));
  auto sizes = messagesFor(w, msg::kSize);
  ASSERT_FALSE(sizes.empty()) << journalText();
  EXPECT_EQ(unpackSize(sizes.back().second), (Size{240, 160}));
}

TEST_F(WindowManagerTest, UndecoratedWindowsArePlacedExactly) {
  WindowHandle w = shown(0, Rect::fromSize(321, 123, 222, 111));
  ASSERT_TRUE(settled(w));
  EXPECT_EQ(xClientGeometry(xWindowId(w)), toDevice(Rect::fromSize(321, 123, 222, 111)));
}

TEST_F(WindowManagerTest, DroppingTheFrameForFullScreenAndBack) {
  WindowHandle w = shown(kFramed, Rect::fromSize(150, 120, 480, 360));
  ASSERT_TRUE(settled(w));
  Rect saved = screenRect(w);
  GdkRectangle screen;
  gdk_monitor_get_geometry(gdk_display_get_primary_monitor(gdk_display_get_default()), &screen);
  // Border 0, then cover the screen.
  setStyle(w, 0);
  moveWindow(w, Rect::fromSize(0, 0, screen.width, screen.height));
  EXPECT_EQ(clientRect(w), Rect::fromSize(0, 0, screen.width, screen.height));
  ASSERT_TRUE(settled(w));
  EXPECT_EQ(xClientGeometry(xWindowId(w)), toDevice(Rect::fromSize(0, 0, screen.width, screen.height)));
  // Border 1 (sizable, caption), then the saved bounds.
  setStyle(w, kFramed);
  moveWindow(w, saved);
  ASSERT_TRUE(settled(w));
  EXPECT_TRUE(coversLogical(xFrameGeometry(xWindowId(w)), saved));
  EXPECT_EQ(screenRect(w), saved);
}

TEST_F(WindowManagerTest, FixedSizeWindowsKeepTheirSize) {
  WindowHandle w = shown(style::kCaption | style::kBorder | style::kSystemMenu, Rect::fromSize(100, 100, 300, 200));
  ASSERT_TRUE(settled(w));
  moveWindow(w, Rect::fromSize(100, 100, 320, 220));
  ASSERT_TRUE(settled(w));
  EXPECT_NEAR(xFrameGeometry(xWindowId(w)).width(), toDevice(320), displayScale() - 1);
}

TEST_F(WindowManagerTest, MinimiseMaximiseAndRestoreThroughTheWindowManager) {
  WindowHandle w = shown(kFramed | style::kMinimiseBox | style::kMaximiseBox, Rect::fromSize(100, 100, 300, 200));
  ASSERT_TRUE(settled(w));
  unsigned long xid = xWindowId(w);
  journal().clear();
  showWindow(w, ShowCommand::Minimise);
  EXPECT_TRUE(pumpUntil([&] { return !xViewable(xid); }));
  EXPECT_TRUE(isMinimised(w));
  ASSERT_TRUE(settleWindowManager());
  ASSERT_EQ(messagesFor(w, msg::kSize).size(), 1u);  // the window manager's confirmation adds nothing
  showWindow(w, ShowCommand::Normal);
  EXPECT_TRUE(pumpUntil([&] { return xViewable(xid); }));
  EXPECT_FALSE(isMinimised(w));
  EXPECT_EQ(messagesFor(w, msg::kSize).back().first, static_cast<MessageParam>(SizeKind::Restored));

  showWindow(w, ShowCommand::ShowMaximised);
  EXPECT_TRUE(isMaximised(w));
  GdkRectangle area;
  gdk_monitor_get_workarea(gdk_display_get_primary_monitor(gdk_display_get_default()), &area);
  EXPECT_TRUE(pumpUntil([&] { return xFrameGeometry(xid).width() >= toDevice(area.width - 2); }));
  EXPECT_EQ(messagesFor(w, msg::kSize).back().first, static_cast<MessageParam>(SizeKind::Maximised));
  showWindow(w, ShowCommand::Restore);
  EXPECT_FALSE(isMaximised(w));
  ASSERT_TRUE(settled(w));
  EXPECT_EQ(screenRect(w), Rect::fromSize(100, 100, 300, 200));
}

TEST_F(WindowManagerTest, MinimisingFromOutsideIsNoticed) {
  WindowHandle w = shown(kFramed | style::kMinimiseBox, Rect::fromSize(100, 100, 300, 200));
  ASSERT_TRUE(settled(w));
  journal().clear();
  run("xdotool windowminimize " + std::to_string(xWindowId(w)));
  ASSERT_TRUE(pumpUntil([&] { return isMinimised(w); }));
  EXPECT_EQ(messagesFor(w, msg::kSize).at(0).first, static_cast<MessageParam>(SizeKind::Minimised));
}

TEST_F(WindowManagerTest, ActivationAndFocusNotifyInOrder) {
  WindowHandle a = shown(kFramed, Rect::fromSize(50, 50, 300, 200), "first");
  WindowHandle b = shown(kFramed, Rect::fromSize(450, 50, 300, 200), "second");
  WindowHandle b1 = makeChild(b, Rect::fromSize(10, 10, 50, 50));
  WindowHandle b2 = makeChild(b, Rect::fromSize(70, 10, 50, 50));
  ASSERT_TRUE(settleWindowManager());  // the window manager's own focusing of new windows is over
  activateWindow(a);
  ASSERT_TRUE(pumpUntil([&] { return activeWindow() == a; }));
  ASSERT_TRUE(settleWindowManager());
  ASSERT_EQ(activeWindow(), a);
  EXPECT_EQ(focusWindow(), a);  // the default procedure gives an activated window the focus
  journal().clear();

  setFocus(b1);  // in an inactive window: activates it
  ASSERT_TRUE(pumpUntil([&] { return activeWindow() == b; }));
  EXPECT_EQ(focusWindow(), b1) << journalText() << " a=" << a << " b=" << b << " b1=" << b1;
  std::vector<std::pair<WindowHandle, std::uint32_t>> order;
  for (const Received& r : journal())
    if (r.id == msg::kActivate || r.id == msg::kSetFocus || r.id == msg::kKillFocus) order.push_back({r.window, r.id});
  std::vector<std::pair<WindowHandle, std::uint32_t>> expected = {
      {a, msg::kKillFocus}, {b1, msg::kSetFocus}, {a, msg::kActivate}, {b, msg::kActivate}};
  EXPECT_EQ(order, expected);
  EXPECT_EQ(messagesFor(a, msg::kActivate).at(0).first, 0);
  EXPECT_EQ(messagesFor(b, msg::kActivate).at(0).first, 1);
  EXPECT_EQ(messagesFor(b, msg::kActivate).at(0).second, a);

  journal().clear();
  EXPECT_EQ(setFocus(b2), b1);
  ASSERT_EQ(messagesFor(b1, msg::kKillFocus).size(), 1u);
  EXPECT_EQ(messagesFor(b1, msg::kKillFocus)[0].first, b2);
  ASSERT_EQ(messagesFor(b2, msg::kSetFocus).size(), 1u);
  EXPECT_EQ(messagesFor(b2, msg::kSetFocus)[0].second, b1);

  // Keys go to the focus window.
  ASSERT_TRUE(settleWindowManager());
  ASSERT_EQ(activeWindow(), b) << journalText();
  ASSERT_EQ(focusWindow(), b2);
  journal().clear();
  run("xdotool key --clearmodifiers q");
  ASSERT_TRUE(pumpUntil([&] { return !messagesFor(b2, msg::kKeyUp).empty(); }))
      << journalText() << " active " << activeWindow() << " a " << a << " b " << b << " b2 " << b2;
  EXPECT_EQ(messagesFor(b2, msg::kKeyDown).at(0).first, 'Q');

  // Destroying the focus window takes the focus away with a notification.
  journal().clear();
  destroyWindow(b2);
  EXPECT_EQ(focusWindow(), 0);
  EXPECT_EQ(messagesFor(b2, msg::kKillFocus).size(), 1u);
}

TEST_F(WindowManagerTest, TopmostAndTaskbarHintsReachTheWindowManager) {
  WindowHandle w = shown(kFramed | style::kTopmost, Rect::fromSize(100, 100, 200, 100));
  WindowHandle tool = shown(style::kCaption | style::kBorder | style::kToolWindow, Rect::fromSize(400, 100, 200, 100));
  auto state = [](WindowHandle h) { return run("xprop -id " + std::to_string(xWindowId(h)) + " _NET_WM_STATE _NET_WM_WINDOW_TYPE"); };
  EXPECT_TRUE(pumpUntil([&] { return state(w).find("_NET_WM_STATE_ABOVE") != std::string::npos; })) << state(w);
  EXPECT_EQ(state(w).find("SKIP_TASKBAR"), std::string::npos);
  EXPECT_TRUE(pumpUntil([&] { return state(tool).find("_NET_WM_STATE_SKIP_TASKBAR") != std::string::npos; }))
      << state(tool);
  EXPECT_NE(state(tool).find("_NET_WM_WINDOW_TYPE_UTILITY"), std::string::npos);
  setTopmost(w, false);
  EXPECT_TRUE(pumpUntil([&] { return state(w).find("_NET_WM_STATE_ABOVE") == std::string::npos; }));
}

// The title bar's buttons follow the style: the Motif hints name exactly the
// parts and functions asked for, and the window manager allows maximising
// only a sizable window with a maximise box.
TEST_F(WindowManagerTest, FrameButtonsFollowTheStyle) {
  struct Case {
    std::uint32_t style;
    unsigned functions, decorations;  // Motif: move 4, resize 2, minimise 8, maximise 16, close 32
    bool maximisable;
  };
  const Case cases[] = {
      {style::kCaption | style::kBorder | style::kToolWindow, 0x4, 0xa, false},  // fixed tool window, no control box
      {style::kCaption | style::kBorder | style::kSystemMenu, 0x24, 0x1a, false},
      {kFramed | style::kMinimiseBox | style::kMaximiseBox, 0x3e, 0x7e, true},
  };
  int x = 50;
  for (const Case& c : cases) {
    WindowHandle w = shown(c.style, Rect::fromSize(x, 300, 250, 120), "buttons");
    x += 300;
    std::string id = std::to_string(xWindowId(w));
    std::string hints = run("xprop -id " + id + " _MOTIF_WM_HINTS");
    char want[64];
    std::snprintf(want, sizeof want, "= 0x3, 0x%x, 0x%x,", c.functions, c.decorations);
    EXPECT_NE(hints.find(want), std::string::npos) << hints << " wanted " << want;
    auto actions = [&] { return run("xprop -id " + id + " _NET_WM_ALLOWED_ACTIONS"); };
    ASSERT_TRUE(pumpUntil([&] { return actions().find("_NET_WM_ACTION_MOVE") != std::string::npos; })) << actions();
    EXPECT_EQ(actions().find("_NET_WM_ACTION_MAXIMIZE_HORZ") != std::string::npos, c.maximisable) << actions();
    destroyWindow(w);
  }
}

TEST_F(WindowManagerTest, CloseRequestsAskTheProcedure) {
  WindowHandle w = shown(kFramed, Rect::fromSize(100, 100, 200, 100), "closing");
  int requests = 0;
  replaceProcedure(w, [&](WindowHandle h, std::uint32_t id, MessageParam a, MessageParam b) {
    if (id == msg::kClose && ++requests == 1) return MessageResult{0};  // the first one is refused
    return recordingProcedure(h, id, a, b);
  });
  activateWindow(w);
  ASSERT_TRUE(pumpUntil([&] { return activeWindow() == w; }));
  // Alt+F4 is the window manager's: it asks the window to close.
  run("xdotool key alt+F4");
  ASSERT_TRUE(pumpUntil([&] { return requests == 1; }));
  processPendingMessages();  // what the refused request posted is dispatched
  EXPECT_TRUE(isWindow(w));
  run("xdotool key alt+F4");
  EXPECT_TRUE(pumpUntil([&] { return !isWindow(w); }));
  EXPECT_EQ(requests, 2);
}

}  // namespace
}  // namespace qelto::platform::testing
