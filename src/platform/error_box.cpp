#include "platform/error_box.h"

#include <gtk/gtk.h>

#include <string>

#include "platform/gbk.h"
#include "platform/message_loop.h"
#include "platform/message_queue.h"

namespace qelto::platform {

namespace {

// A message for the thread that only wakes the loop so it sees the answer.
constexpr std::uint32_t kWakeMessage = msg::kFirstPrivateMessage - 1;

std::string displayText(std::string_view gbkText) {
  std::string utf8 = gbk::toUtf8(gbkText);
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i)
    if (!(utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n')) out += utf8[i];
  return out;
}

}  // namespace

void showStopBox(std::string_view caption, std::string_view text) {
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s",
                                             displayText(text).c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), gbk::toUtf8(caption).c_str());
  // The stop icon. GTK 3 dialogs show no icon unless given one.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GtkWidget* icon = gtk_image_new_from_icon_name("dialog-error", GTK_ICON_SIZE_DIALOG);
  gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(dialog), icon);
  g_object_set(dialog, "message-type", GTK_MESSAGE_ERROR, nullptr);  // setting an image cleared it
  G_GNUC_END_IGNORE_DEPRECATIONS
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  bool answered = false;
  // Any response (OK, Enter, Esc, the close box) answers the box.
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog*, gint, gpointer data) {
                     *static_cast<bool*>(data) = true;
                     postMessage(0, kWakeMessage);
                   }),
                   &answered);
  gtk_widget_show_all(dialog);
  gtk_window_present(GTK_WINDOW(dialog));
  LoopOptions options;
  options.keepRunning = [&] { return !answered; };
  runMessageLoop(options);
  gtk_widget_destroy(dialog);
}

}  // namespace qelto::platform
