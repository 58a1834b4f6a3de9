// Real clicks and key presses (xdotool) become messages with client
// coordinates and key state, each offered to the pre-translation hook before
// it is dispatched; capture and disabled windows redirect mouse input.
#include "platform/keycodes.h"
#include "platform/native_window.h"
#include "window_test_support.h"

namespace qelto::platform::testing {
namespace {

class InputTest : public WindowTest {
 protected:
  // a (red) and b (green, class "SingleClicks") sit side by side in a top-level at (100, 100), so
  // a screen point minus (100, 100) and a child's offset gives that child's client point.
  void SetUp() override {
    WindowTest::SetUp();
    top = makeTopLevel(style::kVisible, Rect::fromSize(100, 100, 400, 300), "input", 0xDDDDDD);
    a = makeChild(top, Rect::fromSize(50, 40, 100, 80), style::kVisible, 1, 0xAA0000);
    b = makeChild(top, Rect::fromSize(200, 40, 100, 80), style::kVisible, 2, 0x00AA00, "SingleClicks");
    ASSERT_TRUE(pumpUntil([&] { return xWindowId(top) && xViewable(xWindowId(top)); }));
    // Waits until a is painted, one pixel inside its top-left corner.
    ASSERT_TRUE(waitForPixel(151, 141, 0xAA0000));
    activateWindow(top);
    ASSERT_TRUE(pumpUntil([&] { return activeWindow() == top; }));
    // Every input message passes the hook before its dispatch.
    setPreTranslateHook([this](Message& m) {
      if (isInputMessage(m.id)) {
        hooked.push_back(m);
        // Along with its record in hooked, each hooked message leaves a marker in the journal with
        // id 0xFFFF and the message id as first, so the journal shows each hook call right before
        // its dispatch.
        journal().push_back({m.window, 0xFFFF, static_cast<MessageParam>(m.id), 0});
        return swallow && swallow(m);
      }
      return false;
    });
    // The pointer is parked outside the window and what that move produced is cleared, so each
    // test starts with empty records.
    run("xdotool mousemove " + devicePoint(5, 5));
    settleInput();
    journal().clear();
    hooked.clear();
  }
  // Input messages (mouse moves left out unless asked) that reached the window, in order.
  std::vector<Received> input(WindowHandle w, bool moves = false) {
    std::vector<Received> out;
    for (const Received& r : journal())
      if (r.window == w && isInputMessage(r.id) && (moves || r.id != msg::kMouseMove)) out.push_back(r);
    return out;
  }
  std::vector<std::uint32_t> ids(const std::vector<Received>& list) {
    std::vector<std::uint32_t> out;
    for (const Received& r : list) out.push_back(r.id);
    return out;
  }
  bool waitFor(WindowHandle w, std::uint32_t id, std::size_t count = 1) {
    return pumpUntil([&] { return messagesFor(w, id).size() >= count; });
  }

  WindowHandle top = 0, a = 0, b = 0;
  std::vector<Message> hooked;
  std::function<bool(const Message&)> swallow;
};

TEST_F(InputTest, ClicksArriveInClientCoordinatesAfterTheHook) {
  // 160 - 100 - 50 = 10 and 150 - 100 - 40 = 10.
  run("xdotool mousemove " + devicePoint(160, 150) + " click 1");  // (10, 10) inside a
  ASSERT_TRUE(waitFor(a, msg::kLeftButtonUp));
  auto in = input(a);
  ASSERT_EQ(ids(in), (std::vector<std::uint32_t>{msg::kLeftButtonDown, msg::kLeftButtonUp}));
  EXPECT_EQ(unpackPoint(in[0].second), (Point{10, 10}));
  // The key state of the press includes the left button; that of the release no longer does.
  EXPECT_EQ(mouseKeyState(in[0].first), keystate::kLeftButton);
  EXPECT_EQ(mouseKeyState(in[1].first), 0u);
  // The hook saw each one just before its dispatch.
  std::vector<std::uint32_t> seq;
  // Mouse moves and their markers are left out, so what remains pairs a marker with each button
  // message.
  for (const Received& r : journal())
    if (r.window == a && r.id != msg::kMouseMove && (r.id == 0xFFFF ? r.first != msg::kMouseMove : true))
      seq.push_back(r.id == 0xFFFF ? 0xFFFF : r.id);
  EXPECT_EQ(seq, (std::vector<std::uint32_t>{0xFFFF, msg::kLeftButtonDown, 0xFFFF, msg::kLeftButtonUp}));
  // The hooked message also carries the point in screen coordinates.
  EXPECT_EQ(hooked.back().screenPoint, (Point{160, 150}));
}

TEST_F(InputTest, DoubleClicksOnlyForClassesThatAskForThem) {
  run("xdotool mousemove " + devicePoint(160, 150) + " click --repeat 2 --delay 60 1");
  ASSERT_TRUE(waitFor(a, msg::kLeftButtonUp, 2)) << journalText();
  // a's second press arrives as a double-click; b's second press stays a plain press.
  EXPECT_EQ(ids(input(a)), (std::vector<std::uint32_t>{msg::kLeftButtonDown, msg::kLeftButtonUp,
                                                        msg::kLeftButtonDoubleClick, msg::kLeftButtonUp}));
  run("xdotool mousemove " + devicePoint(360, 150) + " click --repeat 2 --delay 60 1");
  ASSERT_TRUE(waitFor(b, msg::kLeftButtonUp, 2));
  EXPECT_EQ(ids(input(b)), (std::vector<std::uint32_t>{msg::kLeftButtonDown, msg::kLeftButtonUp,
                                                        msg::kLeftButtonDown, msg::kLeftButtonUp}));
}

TEST_F(InputTest, OtherButtonsWheelMovesAndModifiers) {
  // Button 3 is right, 2 middle, 4 and 5 the wheel; (170, 160) is (20, 20) in a.
  run("xdotool mousemove " + devicePoint(170, 160) + " click 3 click 2 click 4 click 5");
  ASSERT_TRUE(pumpUntil([&] { return messagesFor(a, msg::kMouseWheel).size() >= 2; }));
  auto in = input(a);
  ASSERT_EQ(ids(in), (std::vector<std::uint32_t>{msg::kRightButtonDown, msg::kRightButtonUp, msg::kMiddleButtonDown,
                                                  msg::kMiddleButtonUp, msg::kMouseWheel, msg::kMouseWheel}));
  EXPECT_EQ(mouseKeyState(in[0].first), keystate::kRightButton);
  // One wheel step up is +120 and one step down is -120.
  EXPECT_EQ(wheelDistance(in[4].first), 120);
  EXPECT_EQ(wheelDistance(in[5].first), -120);
  EXPECT_EQ(unpackPoint(in[4].second), (Point{20, 20}));

  journal().clear();
  run("xdotool keydown ctrl keydown shift click 1 keyup shift keyup ctrl");
  ASSERT_TRUE(waitFor(a, msg::kLeftButtonDown));
  // Ctrl and Shift held by xdotool show up in the press's key state together with the left button.
  EXPECT_EQ(mouseKeyState(messagesFor(a, msg::kLeftButtonDown)[0].first),
            keystate::kLeftButton | keystate::kControl | keystate::kShift);

  journal().clear();
  run("xdotool mousemove " + devicePoint(175, 165));
  ASSERT_TRUE(waitFor(a, msg::kMouseMove));
  EXPECT_EQ(unpackPoint(messagesFor(a, msg::kMouseMove).back().second), (Point{25, 25}));
}

// The last motion of a move arrives though no event comes behind it (the
// pointer comes to rest): within a window, and into another one, where the
// crossing events come first.
TEST_F(InputTest, TheLastMotionArrivesWithoutAFurtherEvent) {
  struct Step {
    WindowHandle window;
    Point screen, client;
  };
  // (181, 161) is a's (31, 21) and (330, 170) is b's (30, 30); (250, 300) lies below both
  // children, so top gets (150, 200).
  for (const Step& s : {Step{a, {160, 150}, {10, 10}}, Step{a, {181, 161}, {31, 21}}, Step{b, {330, 170}, {30, 30}},
                        Step{top, {250, 300}, {150, 200}}, Step{a, {199, 159}, {49, 19}}}) {
    run("xdotool mousemove " + devicePoint(s.screen.x, s.screen.y));
    EXPECT_TRUE(pumpUntil([&] {
      auto moves = messagesFor(s.window, msg::kMouseMove);
      return !moves.empty() && unpackPoint(moves.back().second) == s.client;
    })) << "the motion to " << s.screen.x << "," << s.screen.y << " was held back";
  }
}

TEST_F(InputTest, ButtonHeldKeepsMessagesOnThePressedWindow) {
  run("xdotool mousemove " + devicePoint(160, 150) + " mousedown 1 mousemove " + devicePoint(360, 150) + " mousemove " + devicePoint(362, 152) + " mouseup 1");
  ASSERT_TRUE(waitFor(a, msg::kLeftButtonUp));
  EXPECT_TRUE(input(b).empty());
  auto up = messagesFor(a, msg::kLeftButtonUp);
  // The release over b at (362, 152) still goes to a, measured from a's origin at (150, 140).
  EXPECT_EQ(unpackPoint(up[0].second), (Point{212, 12}));  // over b, in a's coordinates
}

TEST_F(InputTest, CaptureTakesMouseInputFromOtherWindowsOfOurs) {
  // setCapture answers the previous capture window, 0 here.
  EXPECT_EQ(setCapture(a), 0);
  EXPECT_EQ(captureWindow(), a);
  run("xdotool mousemove " + devicePoint(360, 150) + " click 1");  // over b
  ASSERT_TRUE(waitFor(a, msg::kLeftButtonUp));
  EXPECT_TRUE(input(b).empty());
  // The click over b at (360, 150) is given to a as (210, 10).
  EXPECT_EQ(unpackPoint(messagesFor(a, msg::kLeftButtonDown)[0].second), (Point{210, 10}));
  EXPECT_EQ(unpackPoint(messagesFor(a, msg::kMouseMove).back().second), (Point{210, 10}));

  // Capture passed on: the loser is told who took it.
  EXPECT_EQ(setCapture(b), a);
  ASSERT_EQ(messagesFor(a, msg::kCaptureChanged).size(), 1u);
  EXPECT_EQ(messagesFor(a, msg::kCaptureChanged)[0].second, b);
  releaseCapture();
  EXPECT_EQ(captureWindow(), 0);
  // Releasing capture sends b a capture-changed message too.
  EXPECT_EQ(messagesFor(b, msg::kCaptureChanged).size(), 1u);
  journal().clear();
  run("xdotool mousemove " + devicePoint(365, 155) + " click 1");
  ASSERT_TRUE(waitFor(b, msg::kLeftButtonUp));
  EXPECT_TRUE(input(a).empty());
}

TEST_F(InputTest, DisabledWindowsPassClicksToTheParentOrDropThem) {
  enableWindow(a, false);
  run("xdotool mousemove " + devicePoint(160, 150) + " click 1");
  ASSERT_TRUE(waitFor(top, msg::kLeftButtonUp));
  EXPECT_TRUE(input(a).empty());
  // With a disabled, the click goes to top in top's coordinates: 160 - 100 = 60, 150 - 100 = 50.
  EXPECT_EQ(unpackPoint(messagesFor(top, msg::kLeftButtonDown)[0].second), (Point{60, 50}));
  enableWindow(a, true);
  enableWindow(top, false);
  journal().clear();
  // With top disabled, the click reaches neither top nor its enabled child a.
  run("xdotool click 1");
  settleInput();
  EXPECT_TRUE(input(a).empty());
  EXPECT_TRUE(input(top).empty());
}

TEST_F(InputTest, KeysGoToTheFocusWindowWithCharactersAfterTheKeyDown) {
  setFocus(a);
  journal().clear();
  run("xdotool key --delay 30 a shift+a Return Escape F5");
  ASSERT_TRUE(pumpUntil([&] {
    auto ups = messagesFor(a, msg::kKeyUp);
    return !ups.empty() && ups.back().first == vk::kF5;
  }));
  std::vector<std::pair<std::uint32_t, MessageParam>> got;
  for (const Received& r : input(a)) got.push_back({r.id, r.first});
  // Key messages carry the virtual key ('A' for a), characters follow their key-down, Return and
  // Escape give 13 and 27, F5 gives no character, and xdotool releases Shift before A.
  std::vector<std::pair<std::uint32_t, MessageParam>> expected = {
      {msg::kKeyDown, 'A'},         {msg::kChar, 'a'},           {msg::kKeyUp, 'A'},
      {msg::kKeyDown, vk::kShift},  {msg::kKeyDown, 'A'},        {msg::kChar, 'A'},
      {msg::kKeyUp, vk::kShift},    {msg::kKeyUp, 'A'},          {msg::kKeyDown, vk::kEnter},
      {msg::kChar, 13},             {msg::kKeyUp, vk::kEnter},   {msg::kKeyDown, vk::kEscape},
      {msg::kChar, 27},             {msg::kKeyUp, vk::kEscape},  {msg::kKeyDown, vk::kF5},
      {msg::kKeyUp, vk::kF5}};
  EXPECT_EQ(got, expected);
  auto downs = messagesFor(a, msg::kKeyDown);
  EXPECT_EQ(downs[0].second & 0xFFFF, 1);                    // repeat count
  EXPECT_EQ(messagesFor(a, msg::kKeyUp)[0].second & keyflags::kReleased, keyflags::kReleased);
  bool shiftSeen = false;
  for (const Message& m : hooked)
    if (m.id == msg::kChar && m.first == 'A') shiftSeen = (m.keyState & keystate::kShift) != 0;
  EXPECT_TRUE(shiftSeen);
}

TEST_F(InputTest, AltAndControlCombinations) {
  setFocus(b);
  journal().clear();
  run("xdotool key --delay 30 alt+x ctrl+c");
  ASSERT_TRUE(pumpUntil([&] {
    auto ups = messagesFor(b, msg::kKeyUp);
    return !ups.empty() && ups.back().first == 'C';
  })) << journalText();
  std::vector<std::pair<std::uint32_t, MessageParam>> got;
  for (const Received& r : input(b)) got.push_back({r.id, r.first});
  // xdotool lets go of the modifier first: the key's own release is then a plain one.
  std::vector<std::pair<std::uint32_t, MessageParam>> expected = {
      {msg::kSystemKeyDown, vk::kAlt}, {msg::kSystemKeyDown, 'X'}, {msg::kSystemChar, 'x'},
      {msg::kSystemKeyUp, vk::kAlt},   {msg::kKeyUp, 'X'},          {msg::kKeyDown, vk::kControl},
      {msg::kKeyDown, 'C'},            {msg::kChar, 3},              {msg::kKeyUp, vk::kControl},
      {msg::kKeyUp, 'C'}};
  EXPECT_EQ(got, expected);
  // The key-down of X, the second system key-down, carries the Alt-held flag.
  EXPECT_TRUE(messagesFor(b, msg::kSystemKeyDown)[1].second & keyflags::kAltHeld);
}

TEST_F(InputTest, ASwallowedKeyDownTypesNoCharacter) {
  setFocus(a);
  swallow = [](const Message& m) { return m.id == msg::kKeyDown && m.first == 'B'; };
  journal().clear();
  run("xdotool key --delay 30 b c");
  ASSERT_TRUE(pumpUntil([&] { return messagesFor(a, msg::kKeyUp).size() >= 2; }));
  std::vector<std::pair<std::uint32_t, MessageParam>> got;
  for (const Received& r : input(a)) got.push_back({r.id, r.first});
  // The swallowed key-down produces no character, but the release of B still arrives.
  std::vector<std::pair<std::uint32_t, MessageParam>> expected = {
      {msg::kKeyUp, 'B'}, {msg::kKeyDown, 'C'}, {msg::kChar, 'c'}, {msg::kKeyUp, 'C'}};
  EXPECT_EQ(got, expected);
}

TEST_F(InputTest, KeysWithoutAFocusWindowGoToTheActiveWindow) {
  // With no focus window, the key goes to the active top-level.
  setFocus(0);
  journal().clear();
  run("xdotool key z");
  ASSERT_TRUE(waitFor(top, msg::kKeyUp));
  EXPECT_EQ(messagesFor(top, msg::kKeyDown).at(0).first, 'Z');
}

}  // namespace
}  // namespace qelto::platform::testing
