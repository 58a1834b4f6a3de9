// Hotkeys on a real X server, pressed with xdotool while a window of another
// X client has the keyboard focus.
#include "commands/hotkeys.h"

#include <gtest/gtest.h>
// After the test framework: Xlib defines None and Bool as macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gui.h"
#include "platform/hotkeys.h"
#include "platform/keycodes.h"
#include "platform/message_loop.h"
#include "platform/message_queue.h"
#include "platform/window.h"
#include "live_display.h"

using namespace qelto;
using platform::WindowHandle;

namespace {

// Posted to the game window to show that messages other than hotkeys reach its own procedure
// unchanged while it is watched.
constexpr std::uint32_t kProbe = 0x8200;  // a private message of the test

// Shared by both window procedures and the test body; each case resets it with seen = {} before
// pressing, so the vectors hold only that case's messages.
struct Seen {
  std::vector<std::pair<std::uint32_t, long>> watched;  // (message, first) reaching the watched window's own procedure
  std::vector<std::pair<long, long>> feedback;          // LabelFeedbackMessage parameters at the receiver
};
Seen seen;

// Procedure of the watched window: logs hotkey and probe messages with their first parameter, then
// hands every message to the default procedure. The cases expect a hotkey message here even while
// the window is watched, so watching has to pass hotkey messages on to this procedure.
platform::MessageResult windowProcedure(WindowHandle w, std::uint32_t id, platform::MessageParam first,
                                        platform::MessageParam second) {
  if (id == platform::kHotkeyMessage || id == kProbe) seen.watched.emplace_back(id, static_cast<long>(first));
  return platform::defaultProcedure(w, id, first, second);
}

// Procedure of the label window, the receiver named in each registration: logs both parameters of
// each feedback message, which the cases expect as (identifier, 0).
platform::MessageResult receiverProcedure(WindowHandle w, std::uint32_t id, platform::MessageParam first,
                                          platform::MessageParam second) {
  if (id == commands::kLabelFeedbackMessage) seen.feedback.emplace_back(static_cast<long>(first), static_cast<long>(second));
  return platform::defaultProcedure(w, id, first, second);
}

using qelto::testing::pumpFor;
using qelto::testing::pumpUntil;

// Runs xdotool and waits for it; a nonzero exit status fails the current test and names the keys.
void press(const std::string& keys) { ASSERT_EQ(std::system(("xdotool key " + keys).c_str()), 0) << keys; }

// A window of another X client, holding the keyboard focus and counting the keys it gets.
struct OtherClient {
  // Opens a second display connection, so this window belongs to an X client apart from the
  // platform's own, placed at x 600, clear of the test windows at 50 and 300.
  OtherClient() {
    display = XOpenDisplay(nullptr);
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 600, 100, 200, 150, 0, 0, 0xFFFFFF);
    XSelectInput(display, window, KeyPressMask | ExposureMask);
    XMapRaised(display, window);
    XSync(display, False);
    focus();
  }
  ~OtherClient() { XCloseDisplay(display); }
  void focus() {
    // Up to 50 tries 20 ms apart, about one second, because the focus may not stick at the first
    // request.
    for (int i = 0; i < 50; ++i) {
      XSetInputFocus(display, window, RevertToParent, CurrentTime);
      XSync(display, False);
      Window f;
      int revert;
      XGetInputFocus(display, &f, &revert);
      if (f == window) return;
      g_usleep(20000);
    }
    ADD_FAILURE() << "the other client's window did not get the focus";
  }
  // Presses of keys other than modifiers (xdotool holds Ctrl for ctrl+F11: that press is the focused window's).
  int keyPresses() {
    // XSync first, so the events the server has produced so far are in the local queue before it
    // is drained; draining also discards them, so a later call counts only newer presses.
    XSync(display, False);
    int n = 0;
    while (XPending(display)) {
      XEvent e;
      XNextEvent(display, &e);
      if (e.type == KeyPress && !IsModifierKey(XLookupKeysym(&e.xkey, 0))) ++n;
    }
    return n;
  }
  Display* display;
  Window window;
};

WindowHandle makeWindow(const char* cls, platform::WindowProcedure procedure, int x) {
  // Registers a class with the given procedure, then creates a visible captioned 200 by 150 window
  // of it at x, y 100.
  platform::registerClass({cls, std::move(procedure), 0});
  platform::CreateParams p;
  p.className = cls;
  p.text = "hotkeys";
  p.style = platform::style::kCaption | platform::style::kVisible;
  p.rect = platform::Rect::fromSize(x, 100, 200, 150);
  return platform::createWindow(p);
}

}  // namespace

TEST(Hotkeys, ModifierMapping) {
  using namespace platform::hotkeymod;
  // Each pair is (code, expected flags): bit 1 gives Control, 2 Shift and 4 Alt, combined by OR;
  // codes 7 and 8 are expected back unchanged.
  std::pair<int, unsigned> cases[] = {{0, 0},
                                      {1, kControl},
                                      {2, kShift},
                                      {3, kControl | kShift},
                                      {4, kAlt},
                                      {5, kControl | kAlt},
                                      {6, kShift | kAlt},
                                      {7, 7},
                                      {8, 8}};
  for (auto [code, flags] : cases) EXPECT_EQ(commands::hotkeyModifierFlags(code), flags) << code;
}

TEST(Hotkeys, SystemWideOnARealServer) {
  ASSERT_TRUE(platform::initializeGui());
  WindowHandle game = makeWindow("HotkeyGame", windowProcedure, 50);
  WindowHandle label = makeWindow("HotkeyLabel", receiverProcedure, 300);
  ASSERT_NE(game, 0);
  ASSERT_NE(label, 0);
  OtherClient other;
  // Lets the new windows map; since mapping can move the focus, the other client takes it back and
  // its earlier key presses are thrown away.
  pumpFor(2000);
  other.focus();
  other.keyPresses();

  // The shell's four hotkeys: F5, F11, Ctrl+F11, Esc.
  EXPECT_EQ(commands::registerHotkey(game, label, 0, platform::vk::kF5), 33001);
  // Identifiers are handed out in call order from 33001; the third argument is the modifier code
  // tested above, so 1 makes Ctrl+F11 a combination apart from F11.
  EXPECT_EQ(commands::registerHotkey(game, label, 0, platform::vk::kF11), 33002);
  EXPECT_EQ(commands::registerHotkey(game, label, 1, platform::vk::kF11), 33003);
  EXPECT_EQ(commands::registerHotkey(game, label, 0, platform::vk::kEscape), 33004);

  {
    SCOPED_TRACE("pressed while the other client has the focus");
    struct Case {
      const char* keys;
      long identifier;
    } cases[] = {{"F5", 33001}, {"ctrl+F11", 33003}, {"F11", 33002}, {"Escape", 33004}};
    for (const Case& c : cases) {
      seen = {};
      press(c.keys);
      // The feedback arrives through the message pump; each key must then give exactly one
      // feedback and one hotkey message.
      EXPECT_TRUE(pumpUntil([] { return !seen.feedback.empty(); })) << c.keys;
      EXPECT_EQ(seen.feedback, (std::vector<std::pair<long, long>>{{c.identifier, 0}})) << c.keys;
      // The watched window's own procedure still gets the hotkey message.
      EXPECT_EQ(seen.watched, (std::vector<std::pair<std::uint32_t, long>>{{platform::kHotkeyMessage, c.identifier}}));
    }
    // Counted once after all four cases, so a press leaking through in any of them shows here.
    EXPECT_EQ(other.keyPresses(), 0) << "grabbed keys never reach the focused application";
  }
  {
    SCOPED_TRACE("NumLock and CapsLock do not defeat a hotkey");
    seen = {};
    // Each lock is toggled on, F5 pressed, and the lock toggled off again, so F5 arrives once with
    // NumLock and once with CapsLock active.
    press("Num_Lock F5 Num_Lock Caps_Lock F5 Caps_Lock");
    EXPECT_TRUE(pumpUntil([] { return seen.feedback.size() == 2; }));
    EXPECT_EQ(seen.feedback, (std::vector<std::pair<long, long>>{{33001, 0}, {33001, 0}}));
  }
  {
    SCOPED_TRACE("a combination held elsewhere gives 0, and the identifier is used up");
    // Another X client holds F9; we hold F5 already.
    XGrabKey(other.display, XKeysymToKeycode(other.display, XK_F9), 0, DefaultRootWindow(other.display), False,
             GrabModeAsync, GrabModeAsync);
    XSync(other.display, False);
    // kF1 + 8 is F9, the key the other client grabbed; both failing calls still use up an
    // identifier, 33005 and 33006, which is why the free Shift+F5 gets 33007.
    EXPECT_EQ(commands::registerHotkey(game, label, 0, platform::vk::kF1 + 8), 0);
    EXPECT_EQ(commands::registerHotkey(game, label, 0, platform::vk::kF5), 0);
    EXPECT_EQ(commands::registerHotkey(game, label, 2, platform::vk::kF5), 33007) << "Shift+F5 is free";
  }
  {
    SCOPED_TRACE("hotkey messages outside 33001..last identifier are only passed on");
    seen = {};
    // 33000 lies below the first identifier and 33008 above the last one given so far, 33007.
    platform::postMessage(game, platform::kHotkeyMessage, 33000, 0);
    platform::postMessage(game, platform::kHotkeyMessage, 33008, 0);
    platform::postMessage(game, kProbe, 1, 0);
    // All three must reach the window's own procedure while no feedback is sent.
    EXPECT_TRUE(pumpUntil([] { return seen.watched.size() == 3; }));
    EXPECT_TRUE(seen.feedback.empty());
  }
  {
    SCOPED_TRACE("as many unregistrations as registrations give the window its procedure back");
    // 33005 and 33006 were never granted, so unregistering them answers false; the first four
    // answer true.
    for (int id : {33001, 33002, 33003, 33004, 33005, 33006}) EXPECT_EQ(commands::unregisterHotkey(game, id), id < 33005);
    EXPECT_TRUE(commands::unregisterHotkey(game, 33007)) << "released, and the procedure given back";
    EXPECT_FALSE(commands::unregisterHotkey(game, 33007)) << "nothing left to release or give back";
    seen = {};
    // 33003 was released above; posting it by hand shows the window's own procedure now gets it
    // without any feedback.
    platform::postMessage(game, platform::kHotkeyMessage, 33003, 0);
    EXPECT_TRUE(pumpUntil([] { return seen.watched.size() == 1; }));
    EXPECT_TRUE(seen.feedback.empty()) << "no longer watched";
    other.focus();
    other.keyPresses();
    press("F5");
    qelto::testing::settleInput();
    // F5 now reaches the focused client as an ordinary key press instead of being grabbed.
    EXPECT_EQ(other.keyPresses(), 1) << "F5 is free again";
    EXPECT_TRUE(seen.feedback.empty());
  }
  {
    SCOPED_TRACE("the next registration watches the window it names");
    WindowHandle second = makeWindow("HotkeyGame2", windowProcedure, 50);
    // The registration count went below zero above; one more registration brings it back to 0.
    EXPECT_EQ(commands::registerHotkey(second, label, 0, platform::vk::kF5), 33008);
    // Identifiers keep counting after 33007, so the first registration here is 33008 even though
    // F5 was freed.
    EXPECT_EQ(commands::registerHotkey(second, label, 0, platform::vk::kF11), 33009);
    seen = {};
    press("F11");
    // Feedback names 33009, so the second window's hotkey is watched and reported to the same
    // label.
    EXPECT_TRUE(pumpUntil([] { return !seen.feedback.empty(); }));
    EXPECT_EQ(seen.feedback, (std::vector<std::pair<long, long>>{{33009, 0}}));
    platform::destroyWindow(second);
  }
  platform::destroyWindow(game);
  platform::destroyWindow(label);
}
