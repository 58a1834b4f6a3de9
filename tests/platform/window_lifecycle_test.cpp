// Classes, creation and destruction order, procedures and their replacement, texts.
#include <glib.h>

#include "platform/gbk.h"
#include "platform/native_window.h"
#include "window_test_support.h"

namespace qelto::platform::testing {
namespace {

// Exercises the window lifecycle: class registration, creation through a class procedure that sees
// the caller's parameters and can refuse, and the order of destroy notifications across owned
// windows, children and grandchildren. It also covers destruction started from inside destroy and
// paint handlers, including nested message loops. Other cases replace a window procedure while
// chaining to the previous one, store texts as GBK while GTK and the X server get UTF-8, and use
// properties, child ids and reparenting. Results are checked through the layer's queries, the
// journal of received messages and screen pixels.
class WindowLifecycleTest : public WindowTest {};

TEST_F(WindowLifecycleTest, ClassesRegisterOnceAndWindowsNeedOne) {
  // A name registers only once, and an empty name is refused.
  EXPECT_TRUE(registerClass({"_QZ_HideOwner", {}, 0}));
  EXPECT_FALSE(registerClass({"_QZ_HideOwner", {}, 0}));
  EXPECT_FALSE(registerClass({"", {}, 0}));
  CreateParams p;
  p.className = "NoSuchClass";
  // Creation with an unregistered class name yields handle 0.
  EXPECT_EQ(createWindow(p), 0);
  // The hidden owner window: a tool window, no title, no style bits, size 0, never shown.
  p.className = "_QZ_HideOwner";
  p.style = style::kToolWindow;
  WindowHandle owner = createWindow(p);
  ASSERT_NE(owner, 0);
  EXPECT_EQ(className(owner), "_QZ_HideOwner");
  EXPECT_FALSE(isVisible(owner));
  // Unregistering fails while a window of the class is alive and succeeds once it is destroyed.
  EXPECT_FALSE(unregisterClass("_QZ_HideOwner"));  // a window of it exists
  destroyWindow(owner);
  EXPECT_TRUE(unregisterClass("_QZ_HideOwner"));
}

TEST_F(WindowLifecycleTest, ChildNeedsALiveParent) {
  // A child needs a live parent: 0 and a value never returned by createWindow both give handle 0.
  EXPECT_EQ(makeChild(0, Rect::fromSize(0, 0, 10, 10)), 0);
  EXPECT_EQ(makeChild(0x4242, Rect::fromSize(0, 0, 10, 10)), 0);
}

TEST_F(WindowLifecycleTest, CreateIsSentWithTheParametersAndMayRefuse) {
  // This is static because the class procedure lambda captures nothing yet must pass the pointer
  // back to the test.
  static const CreateParams* seen = nullptr;
  registerClass({"Refusing", [](WindowHandle w, std::uint32_t id, MessageParam a, MessageParam b) -> MessageResult {
                   if (id == msg::kCreate) {
                     // kCreate carries a pointer to the caller's CreateParams in the first
                     // parameter, and the window already exists while it runs. Returning -1
                     // refuses creation.
                     seen = reinterpret_cast<const CreateParams*>(a);
                     EXPECT_TRUE(isWindow(w));
                     return seen->userData == 1 ? -1 : 0;
                   }
                   return defaultProcedure(w, id, a, b);
                 }, 0});
  CreateParams p;
  p.className = "Refusing";
  p.userData = 1;
  EXPECT_EQ(createWindow(p), 0);
  // The address matches, so the procedure saw the caller's own CreateParams object.
  EXPECT_EQ(seen, &p);
  p.userData = 2;
  WindowHandle w = createWindow(p);
  EXPECT_NE(w, 0);
  // userData becomes the window's data.
  EXPECT_EQ(windowData(w), 2);
}

TEST_F(WindowLifecycleTest, DestroyNotifiesParentFirstAndFinalNotificationsChildrenFirst) {
  WindowHandle top = makeTopLevel(style::kVisible, Rect::fromSize(50, 50, 200, 200));
  WindowHandle a = makeChild(top, Rect::fromSize(0, 0, 50, 50));
  WindowHandle a1 = makeChild(a, Rect::fromSize(0, 0, 20, 20));
  WindowHandle b = makeChild(top, Rect::fromSize(60, 0, 50, 50));
  WindowHandle owned = makeTopLevel(style::kPopup, Rect::fromSize(0, 0, 50, 50));
  ASSERT_TRUE(top && a && a1 && b);
  CreateParams p;
  p.className = "TestWindow";
  p.owner = top;
  owned = createWindow(p);
  ASSERT_NE(owned, 0);
  EXPECT_EQ(ownerWindow(owned), top);
  // Children are alive while their parent handles kDestroy.
  bool childAliveDuringParentDestroy = false;
  // The first replace only fetches the current procedure, so the wrapper installed next can chain
  // to it.
  WindowProcedure previous = replaceProcedure(top, {});
  replaceProcedure(top, [&](WindowHandle w, std::uint32_t id, MessageParam x, MessageParam y) {
    if (id == msg::kDestroy) childAliveDuringParentDestroy = isWindow(a1);
    return callProcedure(previous, w, id, x, y);
  });
  journal().clear();
  // destroyWindow returns true for a live window and false once it is gone, as the last check
  // shows.
  EXPECT_TRUE(destroyWindow(top));
  std::vector<std::pair<WindowHandle, std::uint32_t>> order;
  for (const Received& r : journal())
    if (r.id == msg::kDestroy || r.id == msg::kFinalDestroy) order.push_back({r.window, r.id});
  // Children are stacked top first: b (created last) is on top.
  std::vector<std::pair<WindowHandle, std::uint32_t>> expected = {
      {owned, msg::kDestroy},      {owned, msg::kFinalDestroy}, {top, msg::kDestroy},
      {b, msg::kDestroy},          {b, msg::kFinalDestroy},     {a, msg::kDestroy},
      {a1, msg::kDestroy},         {a1, msg::kFinalDestroy},    {a, msg::kFinalDestroy},
      {top, msg::kFinalDestroy}};
  // Owned windows are torn down completely first. The parent then gets kDestroy, and each child
  // subtree follows, top of stack first. Every kFinalDestroy comes after those of its descendants,
  // so the parent's is last.
  EXPECT_EQ(order, expected);
  EXPECT_TRUE(childAliveDuringParentDestroy);
  for (WindowHandle h : {top, a, a1, b, owned}) EXPECT_FALSE(isWindow(h));
  EXPECT_FALSE(destroyWindow(top));
}

// Destroying top again, or c again, during c's kDestroy must not start a second teardown; each
// window still gets one kFinalDestroy.
TEST_F(WindowLifecycleTest, DestroyingFromInsideDestroyNotificationsIsHarmless) {
  WindowHandle top = makeTopLevel(style::kVisible, Rect::fromSize(50, 50, 200, 200));
  WindowHandle c = makeChild(top, Rect::fromSize(0, 0, 50, 50));
  replaceProcedure(c, [&](WindowHandle w, std::uint32_t id, MessageParam x, MessageParam y) {
    if (id == msg::kDestroy) {
      destroyWindow(top);  // already under way
      destroyWindow(w);
    }
    return recordingProcedure(w, id, x, y);
  });
  destroyWindow(top);
  EXPECT_FALSE(isWindow(top));
  EXPECT_EQ(messagesFor(c, msg::kFinalDestroy).size(), 1u);
  EXPECT_EQ(messagesFor(top, msg::kFinalDestroy).size(), 1u);
}

TEST_F(WindowLifecycleTest, ChildThatDestroysItsSiblingsWhilePaintingLeavesTheRestDrawn) {
  // The parent is created hidden and shown later, so the first paint happens while children are
  // being destroyed and created.
  WindowHandle top = makeTopLevel(0, Rect::fromSize(60, 60, 300, 100), "paint", 0x202020);
  WindowHandle left = makeChild(top, Rect::fromSize(0, 0, 100, 100), style::kVisible, 1, 0xFF0000);
  WindowHandle middle = makeChild(top, Rect::fromSize(100, 0, 100, 100), style::kVisible, 2, 0x00FF00);
  WindowHandle right = makeChild(top, Rect::fromSize(200, 0, 100, 100), style::kVisible, 3, 0x0000FF);
  bool destroyed = false;
  replaceProcedure(middle, [&](WindowHandle w, std::uint32_t id, MessageParam a, MessageParam b) {
    if (id == msg::kPaint && !destroyed) {
      destroyed = true;
      // One sibling is painted before this one, the other after it; hidden
      // newcomers grow the list the parent's paint is walking, and a nested
      // loop runs meanwhile.
      destroyWindow(left);
      destroyWindow(right);
      // These are 16 hidden children with ids 10 to 25. With middle remaining, the parent ends
      // with 17 children.
      for (int i = 0; i < 16; ++i) makeChild(top, Rect::fromSize(0, 0, 10, 10), 0, 10 + i);
      processPendingMessages();
    }
    return colourProcedure(w, id, a, b);
  });
  showWindow(top, ShowCommand::Normal);
  Point origin = clientToScreen(top, {0, 0});
  // Middle covers client x 100 to 200, so +150 is its centre.
  ASSERT_TRUE(waitForPixel(origin.x + 150, origin.y + 50, 0x00FF00)) << "the painting child is not drawn";
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(isWindow(left));
  EXPECT_FALSE(isWindow(right));
  EXPECT_EQ(childWindows(top).size(), 17u);
  // A fresh paint must show the parent's 0x202020 where left (0 to 100) and right (200 to 300)
  // used to be.
  invalidate(top);
  EXPECT_TRUE(waitForPixel(origin.x + 50, origin.y + 50, 0x202020)) << "a destroyed child still shows";
  EXPECT_TRUE(waitForPixel(origin.x + 250, origin.y + 50, 0x202020)) << "a destroyed child still shows";
}

TEST_F(WindowLifecycleTest, ChildThatDestroysItselfWhilePaintingIsGoneAndTheParentDrawn) {
  WindowHandle top = makeTopLevel(0, Rect::fromSize(60, 60, 200, 100), "paint", 0x202020);
  WindowHandle child = makeChild(top, Rect::fromSize(100, 0, 100, 100), style::kVisible, 1, 0x00FF00);
  bool painted = false;
  replaceProcedure(child, [&](WindowHandle w, std::uint32_t id, MessageParam, MessageParam) -> MessageResult {
    if (id == msg::kPaint) {
      painted = true;
      destroyWindow(w);
      processPendingMessages();  // a nested loop while the paint of the window is under way
    }
    // Every message, paint included, returns 0 without the default procedure.
    return 0;
  });
  showWindow(top, ShowCommand::Normal);
  ASSERT_TRUE(pumpUntil([&] { return painted; })) << "the child was never painted";
  EXPECT_FALSE(isWindow(child));
  Point origin = clientToScreen(top, {0, 0});
  EXPECT_TRUE(waitForPixel(origin.x + 150, origin.y + 50, 0x202020)) << "the destroyed child still shows";
}

TEST_F(WindowLifecycleTest, ProcedureCanBeSubclassedAndRestored) {
  WindowHandle w = makeTopLevel(0, Rect::fromSize(50, 50, 100, 100));
  std::vector<std::string> trace;
  // Watching the window as the hotkey service does: own message first, everything passed on.
  WindowProcedure original;
  // original is captured by reference and assigned by this same call, so it is set before any
  // message reaches the wrapper.
  original = replaceProcedure(w, [&](WindowHandle h, std::uint32_t id, MessageParam a, MessageParam b) {
    if (id == 0x8075) trace.push_back("watcher " + std::to_string(a));
    return callProcedure(original, h, id, a, b);
  });
  ASSERT_TRUE(original);
  sendMessage(w, 0x8075, 33001);
  EXPECT_EQ(trace, std::vector<std::string>{"watcher 33001"});
  EXPECT_EQ(messagesFor(w, 0x8075).size(), 1u);  // reached the original too
  // Reinstalling the original removes the watcher. The next message reaches the original alone, so
  // trace stays at one entry.
  replaceProcedure(w, original);
  sendMessage(w, 0x8075, 33002);
  EXPECT_EQ(trace.size(), 1u);
  EXPECT_EQ(messagesFor(w, 0x8075).size(), 2u);
}

TEST_F(WindowLifecycleTest, ProcedureReplacedWhileRunningFinishesTheCall) {
  WindowHandle w = makeTopLevel(0, Rect::fromSize(50, 50, 100, 100));
  int value = 5;
  // The procedure removes itself during the call. It must still return 5, and the next send, with
  // no procedure installed, returns 0.
  replaceProcedure(w, [&, w](WindowHandle, std::uint32_t, MessageParam, MessageParam) -> MessageResult {
    replaceProcedure(w, {});
    return value;  // the closure is still alive
  });
  EXPECT_EQ(sendMessage(w, 0x8000), 5);
  EXPECT_EQ(sendMessage(w, 0x8000), 0);
}

TEST_F(WindowLifecycleTest, TextIsGbkAndTheTitleIsUtf8AndFindsTheWindow) {
  // (clang 14 crashes on a std::string built straight from a _gbk literal in a local initializer.)
  constexpr std::string_view kName = "qelto"_gbk, kSuffix = "微端 快捷键:F5刷新游戏"_gbk;
  std::string title(kName);
  title += kSuffix;
  WindowHandle w = makeTopLevel(style::kVisible | style::kCaption | style::kBorder, Rect::fromSize(20, 20, 200, 100), title);
  WindowHandle other = makeTopLevel(0, Rect::fromSize(20, 20, 200, 100), std::string(kName));
  ASSERT_TRUE(w && other);
  // windowText returns the GBK bytes exactly as given.
  EXPECT_EQ(windowText(w), title);
  // GTK holds the same title converted to UTF-8.
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(toplevelWidget(w))), "qelto微端 快捷键:F5刷新游戏");
  EXPECT_EQ(findTopLevelByTitle(title), w);
  EXPECT_EQ(findTopLevelByTitle(kName), other);  // exact titles only, hidden windows too
  EXPECT_EQ(findTopLevelByTitle("qelt"), 0);
  // The X server sees the UTF-8 title.
  pumpUntil([&] { return xWindowId(w) != 0; });
  // _NET_WM_NAME is the UTF-8 title property the X server holds for the window.
  std::string name = run("xprop -id " + std::to_string(xWindowId(w)) + " _NET_WM_NAME");
  EXPECT_NE(name.find("qelto微端"), std::string::npos) << name;
  setWindowText(w, "x");
  // After the title changes, the old title no longer finds the window.
  EXPECT_EQ(findTopLevelByTitle(title), 0);
}

TEST_F(WindowLifecycleTest, DataSlotsAndFamily) {
  WindowHandle top = makeTopLevel(0, Rect::fromSize(0, 0, 100, 100));
  WindowHandle c = makeChild(top, Rect::fromSize(0, 0, 10, 10), style::kVisible, 110);
  WindowHandle g = makeChild(c, Rect::fromSize(0, 0, 5, 5));
  setWindowProperty(c, "object", 77);
  EXPECT_EQ(windowProperty(c, "object"), 77);
  removeWindowProperty(c, "object");
  // A removed property reads as 0.
  EXPECT_EQ(windowProperty(c, "object"), 0);
  // The child id is the one passed at creation.
  EXPECT_EQ(childId(c), 110);
  EXPECT_EQ(parentWindow(g), c);
  EXPECT_EQ(topLevelOf(g), top);
  EXPECT_TRUE(isDescendant(top, g));
  EXPECT_FALSE(isDescendant(g, top));
  WindowHandle d = makeChild(top, Rect::fromSize(20, 0, 10, 10));
  // Reparenting moves g from c to d, so c has no children left.
  EXPECT_TRUE(setParent(g, d));
  EXPECT_EQ(parentWindow(g), d);
  EXPECT_EQ(childWindows(c).size(), 0u);
  // g is now d's child, so making d a child of g would close a loop; it is refused.
  EXPECT_FALSE(setParent(d, g));  // no cycles
}

}  // namespace
}  // namespace qelto::platform::testing
