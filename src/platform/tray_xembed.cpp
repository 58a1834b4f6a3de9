// The XEmbed notification area: the toolkit's status icon, embedded by the X
// system-tray manager. Left release, double click and right release are
// reported as they come; the keyboard's menu request as the context menu.
#include <gtk/gtk.h>

#include <string>

#include "platform/tray_icon.h"
#include "platform/tray_internal.h"

// X11 last: its macros (None, Status) clash with names above.
#include <gdk/gdkx.h>
#include <X11/Xlib.h>

// The status icon is the toolkit's one XEmbed client; it is deprecated for
// the StatusNotifier protocol, which tray_status_notifier.cpp serves first.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace qelto::platform::detail {

namespace {

class XEmbedItem final : public TrayItem {
 public:
  XEmbedItem(WindowHandle window, const Icon& icon, const std::string& tipUtf8) : window_(window) {
    icon_ = gtk_status_icon_new();
    update(icon, tipUtf8);
    g_signal_connect(icon_, "button-press-event", G_CALLBACK(onPress), this);
    g_signal_connect(icon_, "button-release-event", G_CALLBACK(onRelease), this);
    g_signal_connect(icon_, "popup-menu", G_CALLBACK(onPopupMenu), this);
    gtk_status_icon_set_visible(icon_, TRUE);
  }

  ~XEmbedItem() override {
    g_signal_handlers_disconnect_by_data(icon_, this);
    gtk_status_icon_set_visible(icon_, FALSE);
    g_object_unref(icon_);
  }

  // Embedded, or a tray manager is there to embed it; not once the manager went.
  bool shown() const override { return gtk_status_icon_is_embedded(icon_) || xembedTrayAvailable(); }

  Rect screenRect() const override {
    GdkRectangle area{};
    if (!gtk_status_icon_is_embedded(icon_) || !gtk_status_icon_get_geometry(icon_, nullptr, &area, nullptr))
      return {};
    return Rect::fromSize(area.x, area.y, area.width, area.height);
  }

  void update(const Icon& icon, const std::string& tipUtf8) override {
    if (GdkPixbuf* pb = icon.toPixbuf()) {
      gtk_status_icon_set_from_pixbuf(icon_, pb);
      g_object_unref(pb);
    }
    gtk_status_icon_set_tooltip_text(icon_, tipUtf8.empty() ? nullptr : tipUtf8.c_str());
    gtk_status_icon_set_title(icon_, tipUtf8.c_str());
  }

 private:
  static gboolean onPress(GtkStatusIcon*, GdkEventButton* e, gpointer data) {
    if (e->button == 1 && e->type == GDK_2BUTTON_PRESS)
      postTrayMouse(static_cast<XEmbedItem*>(data)->window_, traymouse::kLeftDoubleClick);
    return FALSE;
  }
  static gboolean onRelease(GtkStatusIcon*, GdkEventButton* e, gpointer data) {
    auto* self = static_cast<XEmbedItem*>(data);
    if (e->button == 1) postTrayMouse(self->window_, traymouse::kLeftUp);
    if (e->button == 3) postTrayMouse(self->window_, traymouse::kRightUp);
    return FALSE;
  }
  // Also emitted by a right press, which its release reports; only the
  // keyboard's request (no button) is the context menu.
  static void onPopupMenu(GtkStatusIcon*, guint button, guint, gpointer data) {
    if (button == 0) postTrayMouse(static_cast<XEmbedItem*>(data)->window_, traymouse::kContextMenu);
  }

  WindowHandle window_;
  GtkStatusIcon* icon_ = nullptr;
};

}  // namespace

bool xembedPossible() {
  GdkDisplay* display = gdk_display_get_default();
  return display && GDK_IS_X11_DISPLAY(display);
}

bool xembedTrayAvailable() {
  if (!xembedPossible()) return false;
  GdkDisplay* display = gdk_display_get_default();
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(x));
  Atom atom = XInternAtom(x, selection.c_str(), False);
  return XGetSelectionOwner(x, atom) != 0;
}

std::unique_ptr<TrayItem> newXEmbedItem(WindowHandle window, const Icon& icon, const std::string& tipUtf8) {
  return std::make_unique<XEmbedItem>(window, icon, tipUtf8);
}

}  // namespace qelto::platform::detail
