#include "platform/popup_menu.h"

#include <gtk/gtk.h>

#include "platform/message_loop.h"
#include "platform/window.h"
#include "platform/window_internal.h"

namespace qelto::platform {

namespace {

GtkWidget* g_openMenu = nullptr;

void onDeactivate(GtkMenuShell*, gpointer done) { *static_cast<bool*>(done) = true; }

}  // namespace

bool trackPopupMenu(WindowHandle owner, const std::vector<MenuEntry>& entries, Point screenPoint) {
  if (entries.empty() || g_openMenu || !isWindow(owner)) return false;
  GtkWidget* menu = gtk_menu_new();
  for (const MenuEntry& e : entries) gtk_menu_shell_append(GTK_MENU_SHELL(menu), detail::newMenuItem(e, owner));
  gtk_widget_show_all(menu);
  // The menu belongs to no window of ours: the owner may be hidden (a
  // program living in the notification area), so it is placed on the root window.
  GdkWindow* root = gdk_get_default_root_window();
  GdkRectangle at = {screenPoint.x, screenPoint.y, 1, 1};
  bool done = false;
  g_signal_connect(menu, "deactivate", G_CALLBACK(onDeactivate), &done);
  g_object_ref_sink(menu);
  // The toolkit grabs the pointer for the event that opened the menu; a
  // request from a notification area or a program comes with none of its own.
  GdkEvent* trigger = gtk_get_current_event();
  if (!trigger) {
    trigger = gdk_event_new(GDK_BUTTON_RELEASE);
    trigger->button.window = GDK_WINDOW(g_object_ref(root));
    trigger->button.time = GDK_CURRENT_TIME;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(root));
    if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr) gdk_event_set_device(trigger, pointer);
  }
  gtk_menu_popup_at_rect(GTK_MENU(menu), root, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, trigger);
  gdk_event_free(trigger);
  bool shown = gtk_widget_get_visible(menu);
  if (shown) {
    g_openMenu = menu;
    // The menu's own loop. Messages posted meanwhile are dispatched as in
    // any modal loop; a quit request closes the menu and stays queued.
    while (!done) {
      g_main_context_iteration(nullptr, TRUE);
      if (!done && !processPendingMessages()) gtk_menu_shell_cancel(GTK_MENU_SHELL(menu));
    }
    g_openMenu = nullptr;
  }
  g_signal_handlers_disconnect_by_data(menu, &done);
  gtk_widget_destroy(menu);
  g_object_unref(menu);
  return shown;
}

bool popupMenuOpen() { return g_openMenu != nullptr; }

Rect popupMenuScreenRect() {
  GtkWidget* top = g_openMenu ? gtk_widget_get_toplevel(g_openMenu) : nullptr;
  GdkWindow* gw = top ? gtk_widget_get_window(top) : nullptr;
  if (!gw || !gtk_widget_get_mapped(top)) return {};
  int x = 0, y = 0;
  gdk_window_get_origin(gw, &x, &y);
  return Rect::fromSize(x, y, gdk_window_get_width(gw), gdk_window_get_height(gw));
}

Rect popupMenuEntryRect(int index) {
  if (!g_openMenu || index < 0) return {};
  GList* kids = gtk_container_get_children(GTK_CONTAINER(g_openMenu));
  auto* item = static_cast<GtkWidget*>(g_list_nth_data(kids, static_cast<guint>(index)));
  g_list_free(kids);
  if (!item || !gtk_widget_get_mapped(item)) return {};
  GdkWindow* gw = gtk_widget_get_window(item);
  int ox = 0, oy = 0;
  gdk_window_get_origin(gw, &ox, &oy);
  GtkAllocation a;
  gtk_widget_get_allocation(item, &a);
  // A menu item has no window of its own: its allocation is in its parent window's coordinates.
  return Rect::fromSize(ox + a.x, oy + a.y, a.width, a.height);
}

}  // namespace qelto::platform
