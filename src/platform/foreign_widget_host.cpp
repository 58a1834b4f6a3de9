// A toolkit widget of someone else's inside one of our child windows.
#include "platform/foreign_widget_host.h"

#include <gtk/gtk.h>

#include "platform/native_window.h"
#include "platform/window_internal.h"

namespace qelto::platform {
namespace detail {

void releaseForeign(WindowObject& w) {
  GtkWidget* widget = w.surface;
  if (!widget) return;
  unregisterWidget(widget);
  if (GtkWidget* parent = gtk_widget_get_parent(widget)) gtk_container_remove(GTK_CONTAINER(parent), widget);
  g_object_unref(widget);
  w.surface = nullptr;
}

}  // namespace detail

using namespace detail;

WindowHandle hostForeignWidget(WindowHandle host, GtkWidget* widget) {
  WindowObject* h = find(host);
  if (!h || h->foreign || h->destroying || !widget || hostedWidget(host)) return 0;
  // A handle for the widget, through the ordinary path, then turned into a foreign one.
  static const bool registered = registerClass({"QeltoForeignWidget", {}, 0});
  (void)registered;
  CreateParams p;
  p.className = "QeltoForeignWidget";
  p.style = style::kChild;
  p.parent = host;
  Rect c = clientRect(host);
  p.rect = c;
  WindowHandle f = createWindow(p);
  if (!f) return 0;
  WindowObject& fw = require(f);
  // Replace the placeholder surface by the widget.
  unregisterWidget(fw.surface);
  gtk_widget_destroy(fw.surface);
  fw.foreign = true;
  fw.shown = true;
  fw.surface = GTK_WIDGET(g_object_ref_sink(widget));
  registerWidget(widget, f);
  surfaceSetForeign(h->surface, widget);
  gtk_widget_set_sensitive(widget, h->enabled);
  gtk_widget_show(widget);
  return f;
}

GtkWidget* hostedWidget(WindowHandle host) {
  WindowObject* h = find(host);
  if (!h) return nullptr;
  for (WindowHandle c : h->children)
    if (WindowObject* w = find(c); w && w->foreign) return w->surface;
  return nullptr;
}

bool isForeignWidget(WindowHandle window) {
  WindowObject* w = find(window);
  return w && w->foreign;
}

}  // namespace qelto::platform
