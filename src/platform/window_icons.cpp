/*
 * Sets icons on a parentless window's GtkWindow and keeps a cursor on a window's widget. The
 * widget owns a heap copy of the cursor as object data, which is freed when replaced or when the
 * widget goes. The cursor is applied at once if the widget is realized, and otherwise by a realize
 * handler that is connected once per widget.
 */
#include "platform/window_icons.h"

#include <gtk/gtk.h>

#include "platform/native_window.h"
#include "platform/window.h"

namespace qelto::platform {

void setWindowIcons(WindowHandle window, const Icon& large, const Icon& small) {
  // Only top-level windows take icons.
  if (!isWindow(window) || parentWindow(window)) return;
  GtkWidget* top = toplevelWidget(window);
  if (!top) return;
  GList* list = nullptr;
  // Adds the large icon first, then the small. A none icon or a failed conversion is skipped.
  for (const Icon* icon : {&large, &small})
    if (*icon)
      if (GdkPixbuf* p = icon->toPixbuf()) list = g_list_append(list, p);
  gtk_window_set_icon_list(GTK_WINDOW(top), list);
  g_list_free_full(list, g_object_unref);
}

namespace {

void applyCursor(GtkWidget* widget, const Cursor* cursor) {
  GdkWindow* gdk = gtk_widget_get_window(widget);
  if (!gdk) return;
  // A none cursor clears the setting, so the parent's cursor shows.
  gdk_window_set_cursor(gdk, *cursor ? cursor->gdkCursor(gdk_window_get_display(gdk)) : nullptr);
}

}  // namespace

void setWindowCursor(WindowHandle window, const Cursor& cursor) {
  GtkWidget* widget = windowWidget(window);
  if (!widget) return;
  // The widget keeps its cursor for the realize handler.
  auto* kept = new Cursor(cursor);
  // Replacing the data runs the deleter on the previous copy.
  g_object_set_data_full(G_OBJECT(widget), "qelto-cursor", kept, [](gpointer p) { delete static_cast<Cursor*>(p); });
  if (!g_object_get_data(G_OBJECT(widget), "qelto-cursor-hooked")) {
    g_object_set_data(G_OBJECT(widget), "qelto-cursor-hooked", GINT_TO_POINTER(1));
    g_signal_connect(widget, "realize", G_CALLBACK(+[](GtkWidget* w, gpointer) {
                       if (auto* c = static_cast<Cursor*>(g_object_get_data(G_OBJECT(w), "qelto-cursor"))) applyCursor(w, c);
                     }),
                     nullptr);
  }
  // An unrealized widget has no GdkWindow yet.
  if (gtk_widget_get_realized(widget)) applyCursor(widget, kept);
}

}  // namespace qelto::platform
