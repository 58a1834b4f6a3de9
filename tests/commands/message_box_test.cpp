// Message boxes on a real X server with a window manager, answered with
// xdotool key presses once the box has the keyboard focus.
#include "commands/message_box_command.h"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/gbk.h"
#include "platform/gui.h"
#include "platform/message_box.h"
#include "platform/message_queue.h"
#include "platform/window.h"
#include "watchdog.h"

using namespace qelto;
using platform::WindowHandle;

namespace {

// Posted to the test window from inside the box's modal loop to check that queued messages are
// still dispatched.
constexpr std::uint32_t kProbe = 0x8201;

// What the box showed, seen from inside its modal loop.
struct Shown {
  std::string title, text;
  std::vector<std::string> buttons;
  // Label of the button holding the focus when the box first got the focus, that is the default
  // button; empty if none had it.
  std::string focused;
  // Whether the test window was enabled while the box was up; false shows that the box disabled
  // it.
  bool ownWindowEnabled = true;
  bool probeDispatched = false;
};

// One case's state: the keys to press, the window to check and probe, what the box showed, and
// whether the keys went out.
struct Watch {
  std::string keys;
  WindowHandle window = 0;
  Shown shown;
  bool sent = false;
};
// Shared with answerWhenFocused and probeProcedure, which run inside the box's loop; set just
// before each box is shown and cleared right after the call returns.
Watch* active = nullptr;

platform::MessageResult probeProcedure(WindowHandle w, std::uint32_t id, platform::MessageParam first,
                                       platform::MessageParam second) {
  // Marks the probe only while a case is active, so a probe arriving after its case has ended is
  // ignored.
  if (id == kProbe && active) active->shown.probeDispatched = true;
  return platform::defaultProcedure(w, id, first, second);
}

GtkWidget* visibleMessageDialog() {
  // Walks every toplevel and keeps the last visible message dialog; only the list is freed, not
  // the widgets in it.
  GList* all = gtk_window_list_toplevels();
  GtkWidget* found = nullptr;
  for (GList* l = all; l; l = l->next) {
    if (GTK_IS_MESSAGE_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data))) found = GTK_WIDGET(l->data);
  }
  g_list_free(all);
  return found;
}

// Depth-first walk of the dialog's widget tree, so labels are recorded in the order the buttons
// appear, e.g. OK before Cancel.
void collectButtons(GtkWidget* widget, gpointer data) {
  auto* shown = static_cast<Shown*>(data);
  if (GTK_IS_BUTTON(widget)) {
    shown->buttons.push_back(gtk_button_get_label(GTK_BUTTON(widget)));
    if (gtk_widget_has_focus(widget)) shown->focused = shown->buttons.back();
  } else if (GTK_IS_CONTAINER(widget)) {
    gtk_container_foreach(GTK_CONTAINER(widget), collectButtons, data);
  }
}

// Runs inside the box's modal loop: once the box has the focus, records it,
// posts a probe message and presses the keys.
gboolean answerWhenFocused(gpointer) {
  GtkWidget* dialog = visibleMessageDialog();
  // Polled every 50 ms; keys sent before the dialog is visible and focused could reach another
  // window, so it keeps waiting.
  if (!dialog || !gtk_window_has_toplevel_focus(GTK_WINDOW(dialog))) return G_SOURCE_CONTINUE;
  Shown& s = active->shown;
  s.title = gtk_window_get_title(GTK_WINDOW(dialog));
  gchar* text = nullptr;
  g_object_get(dialog, "text", &text, nullptr);
  s.text = text ? text : "";
  g_free(text);
  collectButtons(dialog, &s);
  s.ownWindowEnabled = platform::isEnabled(active->window);
  // Posted before the keys go out, so probeDispatched can only be set if the message is dispatched
  // while the box is still up.
  platform::postMessage(active->window, kProbe);
  // Async, so this callback returns to the box's loop at once; the 150 ms between keys lets Escape
  // be handled before Return in the Yes and No case.
  g_spawn_command_line_async(("xdotool key --delay 150 " + active->keys).c_str(), nullptr);
  active->sent = true;
  // Removing the source after one answer keeps it from pressing keys on a later box.
  return G_SOURCE_REMOVE;
}

// A visible captioned window of a class of its own whose procedure is probeProcedure.
WindowHandle createProbeWindow(const char* className, int left) {
  platform::registerClass({className, probeProcedure, 0});
  platform::CreateParams p;
  p.className = className;
  p.style = platform::style::kCaption | platform::style::kVisible;
  p.rect = platform::Rect::fromSize(left, 40, 300, 200);
  return platform::createWindow(p);
}

// Releases each argument when its case ends.
struct Call {
  std::vector<TypedValue> args;
  ~Call() {
    for (auto& a : args) releaseValue(a);
  }
};

}  // namespace

TEST(MessageBoxStyle, TaskModalIsAddedUnlessSystemModal) {
  // 8192 is added unless 4096 is set; because it is added rather than ORed in, 8192 becomes 16384,
  // while 4097 is left as it is.
  EXPECT_EQ(commands::messageBoxStyle(257), 257u + 8192u);
  EXPECT_EQ(commands::messageBoxStyle(4096 + 1), 4097u);
  EXPECT_EQ(commands::messageBoxStyle(8192), 16384u) << "an addition, not a flag";
  // Answers not mapped, 0 included, give 0.
  EXPECT_EQ(commands::messageBoxAnswer(platform::mbanswer::kOk), 0);
  EXPECT_EQ(commands::messageBoxAnswer(platform::mbanswer::kNo), 6);
  EXPECT_EQ(commands::messageBoxAnswer(platform::mbanswer::kTryAgain), 0);
  EXPECT_EQ(commands::messageBoxAnswer(0), 0);
}

TEST(MessageBoxContent, EveryTypeOfValue) {
  // Booleans become fixed GBK words, numbers their decimal text and a date its GBK date text; a
  // byte set and an empty value give an empty text.
  EXPECT_EQ(commands::messageBoxContent(makeBool(true)), "真"_gbk);
  EXPECT_EQ(commands::messageBoxContent(makeBool(false)), "假"_gbk);
  EXPECT_EQ(commands::messageBoxContent(makeInt(-42)), "-42");
  EXPECT_EQ(commands::messageBoxContent(makeDouble(0.5)), "0.5");
  EXPECT_EQ(commands::messageBoxContent(makeDateTime(45418.0)), "2024年5月6日"_gbk);
  TypedValue text = makeText(newText("确认刷新"_gbk));
  EXPECT_EQ(commands::messageBoxContent(text), "确认刷新"_gbk);
  releaseValue(text);
  TypedValue bytes = makeBinary(newBinary("abc", 3));
  EXPECT_EQ(commands::messageBoxContent(bytes), "") << "a byte set is no content";
  releaseValue(bytes);
  EXPECT_EQ(commands::messageBoxContent(TypedValue{}), "");
}

TEST(MessageBox, AnsweredWithKeys) {
  ASSERT_TRUE(platform::initializeGui());
  WindowHandle window = createProbeWindow("MessageBoxProbe", 40);
  ASSERT_NE(window, 0);

  using B = std::vector<std::string>;
  struct Case {
    const char* what;
    TypedValue content;
    int style;
    const char* keys;
    int answer;
    std::string text;     // UTF-8
    B buttons;
    std::string focused;  // the default button
    bool taskModal;
  } cases[] = {
      {"OK and Cancel, Cancel default: Enter", makeBool(true), 257, "Return", 1, "真", B{"确定", "取消"}, "取消", true},
      {"OK and Cancel, Cancel default: Esc", makeBool(false), 257, "Escape", 1, "假", B{"确定", "取消"}, "取消", true},
      {"OK and Cancel: Enter", makeInt(7), 1, "Return", 0, "7", B{"确定", "取消"}, "确定", true},
      {"OK only: Esc answers OK", makeInt(0), 0, "Escape", 0, "0", B{"确定"}, "确定", true},
      {"Yes and No: Esc does nothing, Enter", makeInt(1), 4, "Escape Return", 5, "1", B{"是(_Y)", "否(_N)"}, "是(_Y)",
       true},
      {"Yes and No, No default", makeInt(2), 4 + 256, "Return", 6, "2", B{"是(_Y)", "否(_N)"}, "否(_N)", true},
      {"Yes, No and Cancel, Cancel default", makeInt(3), 3 + 512, "Return", 1, "3", B{"是(_Y)", "否(_N)", "取消"},
       "取消", true},
      {"Abort, Retry, Ignore: access key", makeInt(4), 2 + 48, "alt+i", 4, "4", B{"中止(_A)", "重试(_R)", "忽略(_I)"},
       "中止(_A)", true},
      {"Retry and Cancel, system-modal", makeInt(5), 5 + 4096, "Return", 3, "5", B{"重试(_R)", "取消"}, "重试(_R)",
       false},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    Watch watch;
    watch.keys = c.keys;
    watch.window = window;
    active = &watch;
    // Installed before the blocking call, so it runs inside the box's modal loop; its id is kept
    // so it can be removed if it never fired.
    guint timer = g_timeout_add(50, answerWhenFocused, nullptr);
    Call call;
    call.args = {c.content, makeInt(c.style)};
    TypedValue result{};
    {
      qelto::testing::Watchdog dog(std::string("a box answered by keys (") + c.what + ")", std::chrono::seconds(30));
      // Blocks until the box is answered, inside the scope of a 30-second watchdog.
      commands::MessageBoxCommand(&result, 2, call.args.data());
    }
    // If the box closed without the timer sending keys, the source is still live and would act on
    // the next case's box.
    if (!watch.sent) g_source_remove(timer);
    active = nullptr;

    EXPECT_EQ(result.type, type::kInt);
    EXPECT_EQ(static_cast<int>(result.low), c.answer);
    EXPECT_EQ(watch.shown.title, "信息：");
    EXPECT_EQ(watch.shown.text, c.text);
    EXPECT_EQ(watch.shown.buttons, c.buttons);
    EXPECT_EQ(watch.shown.focused, c.focused);
    // A task-modal box disables its window while it is up; the system-modal case, with 4096 in its
    // style, leaves the window enabled.
    EXPECT_EQ(watch.shown.ownWindowEnabled, !c.taskModal);
    EXPECT_TRUE(watch.shown.probeDispatched) << "posted messages are dispatched while the box is up";
    // Once the box has closed, the window is enabled again and no message dialog is still visible.
    EXPECT_TRUE(platform::isEnabled(window));
    EXPECT_EQ(visibleMessageDialog(), nullptr);
  }
  platform::destroyWindow(window);
}

TEST(MessageBox, CaptionCrLfAndOwner) {
  ASSERT_TRUE(platform::initializeGui());
  WindowHandle owner = createProbeWindow("MessageBoxOwner", 400);
  ASSERT_NE(owner, 0);

  Watch watch;
  watch.keys = "Return";
  watch.window = owner;
  active = &watch;
  g_timeout_add(50, answerWhenFocused, nullptr);
  Call call;
  // Four arguments: GBK text with CR LF, style 4096 + 1 so no task-modal flag is added, a caption,
  // and the owner's handle.
  call.args = {makeText(newText("是否刷新本页面\r\n确认刷新"_gbk)), makeInt(4096 + 1), makeText(newText("提示"_gbk)),
               makeInt(owner)};
  TypedValue result{};
  {
    qelto::testing::Watchdog dog("a box with an owner answered by Return", std::chrono::seconds(30));
    commands::MessageBoxCommand(&result, 4, call.args.data());
  }
  active = nullptr;
  // Return picks the default OK button, answered as 0.
  EXPECT_EQ(static_cast<int>(result.low), 0);
  EXPECT_EQ(watch.shown.title, "提示");
  // The CR of each CR LF is dropped, leaving a single newline.
  EXPECT_EQ(watch.shown.text, "是否刷新本页面\n确认刷新");
  // Disabled even though the style is system-modal, so here the disabling comes from naming an
  // owner.
  EXPECT_FALSE(watch.shown.ownWindowEnabled) << "the owner is disabled while its box is up";
  EXPECT_TRUE(platform::isEnabled(owner));

  // A reference to an item of a form that is not loaded names no owner.
  Watch unowned;
  unowned.keys = "Escape";
  unowned.window = owner;
  active = &unowned;
  g_timeout_add(50, answerWhenFocused, nullptr);
  Call byReference;
  // An empty value for the caption and an item reference in place of a window handle.
  byReference.args = {makeInt(1), makeInt(4096), TypedValue{}, makeItemRef(0x52010009, 0x1601007A)};
  {
    qelto::testing::Watchdog dog("a box without an owner answered by Escape", std::chrono::seconds(30));
    commands::MessageBoxCommand(&result, 4, byReference.args.data());
  }
  active = nullptr;
  EXPECT_EQ(static_cast<int>(result.low), 0);
  EXPECT_EQ(unowned.shown.title, "信息：") << "an omitted caption";
  // With no owner and a system-modal style, nothing disables the window.
  EXPECT_TRUE(unowned.shown.ownWindowEnabled);
  platform::destroyWindow(owner);
}
