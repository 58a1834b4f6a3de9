/*
 * Shows a GTK message dialog built from the style bits and waits for its answer by running the
 * layer's own message loop, so posted messages keep being dispatched. The dialog's response
 * handler stores the answer in a Pending record on showMessageBox's stack and posts a thread
 * message, which makes the loop return from getMessage and check keepRunning, which watches the
 * answered flag. Before the loop the owner's top-level window, or every top-level window, is
 * disabled. Afterwards the dialog is destroyed, the windows this call disabled are enabled again,
 * and the owner's top-level window is activated.
 */
#include "platform/message_box.h"

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "platform/gbk.h"
#include "platform/gui.h"
#include "platform/message_loop.h"
#include "platform/message_queue.h"
#include "platform/native_window.h"
#include "platform/window.h"

namespace qelto::platform {

namespace {

// A thread message that only wakes the modal loop once the box is answered.
constexpr std::uint32_t kMessageBoxAnswered = 0x01F0;

// A button's answer is also its GTK response id, so the response handler receives the answer
// directly.
struct Button {
  const char* label;  // UTF-8, "_" before the access key
  int answer;
};

// The order of each list is the order the buttons appear in, and the default-button index counts
// in it. A set with no case here gives an empty list, which makes showMessageBox answer 0.
std::vector<Button> buttonsOf(unsigned set) {
  const Button ok{"确定", mbanswer::kOk}, cancel{"取消", mbanswer::kCancel}, abort{"中止(_A)", mbanswer::kAbort},
      retry{"重试(_R)", mbanswer::kRetry}, ignore{"忽略(_I)", mbanswer::kIgnore}, yes{"是(_Y)", mbanswer::kYes},
      no{"否(_N)", mbanswer::kNo}, tryAgain{"重试(_T)", mbanswer::kTryAgain},
      resume{"继续(_C)", mbanswer::kContinue};
  switch (set) {
    case mbstyle::kOk:
      return {ok};
    case mbstyle::kOkCancel:
      return {ok, cancel};
    case mbstyle::kAbortRetryIgnore:
      return {abort, retry, ignore};
    case mbstyle::kYesNoCancel:
      return {yes, no, cancel};
    case mbstyle::kYesNo:
      return {yes, no};
    case mbstyle::kRetryCancel:
      return {retry, cancel};
    case mbstyle::kCancelTryContinue:
      return {cancel, tryAgain, resume};
    default:
      return {};
  }
}

// What Esc and the close box answer: Cancel where there is one, OK for an
// OK-only box, nothing (0) otherwise.
int escapeAnswer(unsigned set, const std::vector<Button>& buttons) {
  // For example, kYesNoCancel contains Cancel and gets kCancel. kYesNo has no Cancel and is not
  // kOk, so it gets 0, and Esc leaves the box open.
  for (const Button& b : buttons) {
    if (b.answer == mbanswer::kCancel) return mbanswer::kCancel;
  }
  return set == mbstyle::kOk ? mbanswer::kOk : 0;
}

// icon is style & 0xF0. Any other value, 0 included, gives GTK_MESSAGE_OTHER.
GtkMessageType messageTypeOf(unsigned icon) {
  switch (icon) {
    case mbstyle::kIconStop:
      return GTK_MESSAGE_ERROR;
    case mbstyle::kIconQuestion:
      return GTK_MESSAGE_QUESTION;
    case mbstyle::kIconExclamation:
      return GTK_MESSAGE_WARNING;
    case mbstyle::kIconInformation:
      return GTK_MESSAGE_INFO;
    default:
      return GTK_MESSAGE_OTHER;
  }
}

// Converts GBK to UTF-8, then turns CR LF and a lone CR into LF; a lone LF stays as it is. For
// example, "a\r\nb\rc" becomes "a\nb\nc".
std::string displayText(std::string_view gbkText) {
  std::string in = gbk::toUtf8(gbkText), out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '\r') {
      out += '\n';
      if (i + 1 < in.size() && in[i + 1] == '\n') ++i;
    } else {
      out += in[i];
    }
  }
  return out;
}

// The signal handlers get this record's address, so they are disconnected before showMessageBox
// returns and the record goes away.
struct Pending {
  int escape = 0;
  int answer = 0;
  bool answered = false;
};

// Only the first accepted answer counts, and the help button never answers. A delete event (Esc or
// the close box) maps to the escape answer. When that answer is 0 the box stays open and nothing
// is posted. The thread message posted to window 0 is dispatched to nobody; it only wakes
// getMessage.
void onResponse(GtkDialog*, gint response, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  if (pending->answered || response == GTK_RESPONSE_HELP) return;
  int answer = response == GTK_RESPONSE_DELETE_EVENT ? pending->escape : response;
  if (answer <= 0) return;  // Esc on a box without Cancel: it stays
  pending->answer = answer;
  pending->answered = true;
  postMessage(0, kMessageBoxAnswered);
}

// Esc and the close box answer through the response above; the box itself stays
// until we destroy it (the toolkit would destroy it after a delete event).
gboolean keepOnDelete(GtkWidget*, GdkEvent*, gpointer) { return TRUE; }

}  // namespace

int showMessageBox(std::string_view text, std::string_view caption, unsigned style, WindowHandle owner) {
  unsigned set = style & 0xF;
  std::vector<Button> buttons = buttonsOf(set);
  // Answers 0 without showing anything.
  if (buttons.empty() || !isGuiThread()) return 0;

  GtkWidget* parent = isWindow(owner) ? toplevelWidget(owner) : nullptr;
  std::string body = displayText(text);
  // The "%s" format keeps any percent signs in the text from being read as format directives.
  GtkWidget* dialog = gtk_message_dialog_new(parent ? GTK_WINDOW(parent) : nullptr, GTK_DIALOG_DESTROY_WITH_PARENT,
                                             messageTypeOf(style & 0xF0), GTK_BUTTONS_NONE, "%s", body.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), gbk::toUtf8(caption).c_str());
  gtk_window_set_position(GTK_WINDOW(dialog), parent ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);

  std::vector<GtkWidget*> widgets;
  for (const Button& b : buttons) {
    GtkWidget* w = gtk_dialog_add_button(GTK_DIALOG(dialog), b.label, b.answer);
    gtk_button_set_use_underline(GTK_BUTTON(w), TRUE);
    widgets.push_back(w);
  }
  // The help button comes after the set's buttons, so a default index can select it.
  if (style & mbstyle::kHelpButton) widgets.push_back(gtk_dialog_add_button(GTK_DIALOG(dialog), "帮助", GTK_RESPONSE_HELP));
  // Bits 8..11 give the index: kDefaultSecond (256) gives 1. An index past the last button falls
  // back to 0; for example, kOk | kDefaultThird gives index 2 with one button, so the first button
  // is used.
  std::size_t defaultIndex = (style >> 8) & 0xF;
  if (defaultIndex >= widgets.size()) defaultIndex = 0;
  gtk_widget_set_can_default(widgets[defaultIndex], TRUE);
  gtk_widget_grab_default(widgets[defaultIndex]);
  gtk_widget_grab_focus(widgets[defaultIndex]);

  Pending pending;
  pending.escape = escapeAnswer(set, buttons);
  // The close box is offered only when Esc would answer something.
  gtk_window_set_deletable(GTK_WINDOW(dialog), pending.escape != 0);
  if ((style & 0x3000) == mbstyle::kSystemModal || (style & mbstyle::kTopmost)) {
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  }
  // This extra reference keeps the dialog object valid until the unref after gtk_widget_destroy.
  g_object_ref(dialog);
  g_signal_connect(dialog, "response", G_CALLBACK(onResponse), &pending);
  // Answering TRUE stops the toolkit's default destruction of the dialog on a delete event.
  g_signal_connect(dialog, "delete-event", G_CALLBACK(keepOnDelete), nullptr);

  // Modality: the box's own windows take no input while it is up.
  std::vector<WindowHandle> disabled;
  // Only windows that this call actually disables are recorded, so windows that were already
  // disabled stay disabled afterwards.
  auto disable = [&](WindowHandle w) {
    if (isWindow(w) && isEnabled(w)) {
      enableWindow(w, false);
      disabled.push_back(w);
    }
  };
  // Task-modal boxes disable every top-level window; application-modal and system-modal boxes
  // disable only the owner's top-level window.
  if ((style & 0x3000) == mbstyle::kTaskModal) {
    for (WindowHandle w : topLevelWindows()) disable(w);
  } else if (isWindow(owner)) {
    disable(topLevelOf(owner));
  }

  gtk_widget_show_all(dialog);
  gtk_window_present(GTK_WINDOW(dialog));
  LoopOptions options;
  options.keepRunning = [&] { return !pending.answered; };
  // The loop is skipped when an answer already came in while the box was being shown.
  if (!pending.answered) runMessageLoop(options);  // ends early on a quit message, which it posts again

  // After this, a response raised during destruction no longer reaches pending.
  g_signal_handlers_disconnect_by_data(dialog, &pending);
  gtk_widget_destroy(dialog);
  g_object_unref(dialog);
  // Windows destroyed while the box was up are skipped.
  for (WindowHandle w : disabled) {
    if (isWindow(w)) enableWindow(w, true);
  }
  if (isWindow(owner)) activateWindow(topLevelOf(owner));
  // Answers 0 when a quit message ended the loop before any answer came.
  return pending.answered ? pending.answer : 0;
}

}  // namespace qelto::platform
