// A toolkit widget hosted in a child window: it fills the host, its input
// is offered to the pre-translation hook first, and it goes with the host.
#include "platform/foreign_widget_host.h"
#include "platform/keycodes.h"
#include "platform/native_window.h"
#include "window_test_support.h"

namespace qelto::platform::testing {
namespace {

class ForeignWidgetHostTest : public WindowTest {
 protected:
  // The host is a 200 × 40 child at (20, 30) in a 400 × 300 top-level at (100, 100); the window is
  // mapped and active before any real input is sent.
  void SetUp() override {
    WindowTest::SetUp();
    top = makeTopLevel(style::kVisible, Rect::fromSize(100, 100, 400, 300), "host", 0xDDDDDD);
    host = makeChild(top, Rect::fromSize(20, 30, 200, 40), style::kVisible, 1);
    ASSERT_TRUE(pumpUntil([&] { return xWindowId(top) && xViewable(xWindowId(top)); }));
    activateWindow(top);
    ASSERT_TRUE(pumpUntil([&] { return activeWindow() == top; }));
    // Every input message except mouse moves is recorded in offered, and it is swallowed only when
    // a swallow function is set and returns true.
    setPreTranslateHook([this](Message& m) {
      if (isInputMessage(m.id) && m.id != msg::kMouseMove) offered.push_back(m);
      return swallow && swallow(m);
    });
  }
  WindowHandle top = 0, host = 0;
  std::vector<Message> offered;
  std::function<bool(const Message&)> swallow;
};

void countClick(GtkButton*, gpointer data) { ++*static_cast<int*>(data); }

TEST_F(ForeignWidgetHostTest, ClicksAreOfferedFirstAndReachTheWidgetUnlessSwallowed) {
  GtkWidget* button = gtk_button_new_with_label("native");
  int clicks = 0;
  g_signal_connect(button, "clicked", G_CALLBACK(countClick), &clicks);
  WindowHandle inner = hostForeignWidget(host, button);
  ASSERT_NE(inner, 0);
  EXPECT_TRUE(isForeignWidget(inner));
  EXPECT_EQ(parentWindow(inner), host);
  EXPECT_EQ(hostedWidget(host), button);
  EXPECT_EQ(windowOfWidget(button), inner);
  // A host that already holds a widget refuses a second one.
  EXPECT_EQ(hostForeignWidget(host, gtk_label_new("second")), 0);  // one per host
  EXPECT_TRUE(childWindows(host).empty());                           // not among the host's own children
  // The widget's allocation follows the host's 200 × 40 size once events are pumped.
  ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_allocated_width(button) == 200; }));
  EXPECT_EQ(gtk_widget_get_allocated_height(button), 40);

  // The host's origin is at screen (120, 130), so (200, 150) is (80, 20) in the host, and the
  // inner window, which fills the host, gets the same point.
  run("xdotool mousemove " + devicePoint(200, 150) + " click 1");
  ASSERT_TRUE(pumpUntil([&] { return clicks == 1; }));
  ASSERT_GE(offered.size(), 2u);
  EXPECT_EQ(offered[0].window, inner);
  EXPECT_EQ(offered[0].id, msg::kLeftButtonDown);
  EXPECT_EQ(unpackPoint(offered[0].second), (Point{80, 20}));
  EXPECT_EQ(offered[1].id, msg::kLeftButtonUp);

  // Only the press is swallowed; the widget sees the release alone and counts no click.
  swallow = [](const Message& m) { return m.id == msg::kLeftButtonDown; };
  run("xdotool click 1");
  settleInput();  // the click's events are all in and dispatched
  EXPECT_EQ(clicks, 1);

  // The widget follows the host's size and enabled state.
  swallow = {};
  moveWindow(host, Rect::fromSize(20, 30, 150, 60));
  ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_allocated_width(button) == 150; }));
  // Sensitivity follows the enabled state right away, without pumping events.
  enableWindow(host, false);
  EXPECT_FALSE(gtk_widget_is_sensitive(button));
  enableWindow(host, true);
  EXPECT_TRUE(gtk_widget_is_sensitive(button));
}

TEST_F(ForeignWidgetHostTest, FocusAndKeysOfAnEntry) {
  GtkWidget* entry = gtk_entry_new();
  WindowHandle inner = hostForeignWidget(host, entry);
  WindowHandle other = makeChild(top, Rect::fromSize(20, 100, 50, 50));
  // The focus starts on other, so the click must take it away and other must be told.
  setFocus(other);
  journal().clear();
  // The entry takes the focus on a click; the layer follows and notifies.
  ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_mapped(entry) && gtk_widget_get_allocated_width(entry) == 200; }));
  run("xdotool mousemove " + devicePoint(200, 150) + " click 1");
  ASSERT_TRUE(pumpUntil([&] { return focusWindow() == inner; }));
  ASSERT_EQ(messagesFor(other, msg::kKillFocus).size(), 1u);
  // The kill-focus names inner, the window that took the focus.
  EXPECT_EQ(messagesFor(other, msg::kKillFocus)[0].first, inner);

  offered.clear();
  // Swallowing the key-down of Y keeps y out of the entry while x and z are typed, so the text
  // ends as "xz".
  swallow = [](const Message& m) { return m.id == msg::kKeyDown && m.first == 'Y'; };
  run("xdotool key --delay 30 x y z");
  ASSERT_TRUE(pumpUntil([&] { return std::string(gtk_entry_get_text(GTK_ENTRY(entry))) == "xz"; }))
      << gtk_entry_get_text(GTK_ENTRY(entry));
  bool sawX = false;
  for (const Message& m : offered)
    if (m.window == inner && m.id == msg::kKeyDown && m.first == 'X') sawX = true;
  EXPECT_TRUE(sawX);

  // Our focus taken back: the entry no longer gets keys.
  setFocus(other);
  EXPECT_FALSE(gtk_widget_has_focus(entry));
  swallow = {};
  // With the focus on other, w reaches other and the entry's text stays "xz".
  run("xdotool key w");
  ASSERT_TRUE(pumpUntil([&] { return !messagesFor(other, msg::kKeyUp).empty(); }));
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "xz");
}

TEST_F(ForeignWidgetHostTest, TheWidgetGoesWithItsHost) {
  GtkWidget* label = gtk_label_new("bye");
  bool finalized = false;
  g_object_weak_ref(G_OBJECT(label), [](gpointer data, GObject*) { *static_cast<bool*>(data) = true; }, &finalized);
  WindowHandle inner = hostForeignWidget(host, label);
  ASSERT_NE(inner, 0);
  // Destroying the host takes the inner window with it and drops the last reference to the label,
  // so its weak-ref callback has run.
  destroyWindow(host);
  EXPECT_FALSE(isWindow(inner));
  EXPECT_TRUE(finalized);
  // A destroyed host cannot take a widget.
  EXPECT_EQ(hostForeignWidget(host, gtk_label_new("late")), 0);
}

}  // namespace
}  // namespace qelto::platform::testing
