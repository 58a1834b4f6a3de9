// Menu bars of top-level windows: a toolkit menu bar above the client area.
//
// The first bar a window gets puts a vertical box between the toolkit window
// and the window's surface: the bar (in a holder that lets the window be
// narrower than the bar's entries) on top, the surface below. Replacing the
// bar replaces the toolkit menu bar inside the holder.
#include "platform/window_menu.h"

#include <gtk/gtk.h>

#include <algorithm>

#include "platform/gbk.h"
#include "platform/keycodes.h"
#include "platform/message_queue.h"
#include "platform/window_internal.h"

namespace qelto::platform {
namespace detail {
namespace {

constexpr const char* kHolderKey = "qelto-menu-holder";  // on the GtkWindow: the bar's holder
constexpr const char* kCommandKey = "qelto-menu-command";

GtkWidget* holderOf(const WindowObject& w) {
  return w.toplevel ? static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(w.toplevel), kHolderKey)) : nullptr;
}

// The toolkit menu bar of a window, or null.
GtkWidget* barOf(const WindowObject& w) {
  GtkWidget* holder = holderOf(w);
  if (!holder) return nullptr;
  GtkWidget* viewport = gtk_bin_get_child(GTK_BIN(holder));
  GtkWidget* bar = viewport ? gtk_bin_get_child(GTK_BIN(viewport)) : nullptr;
  return bar && GTK_IS_MENU_BAR(bar) ? bar : nullptr;
}

// The entry text in UTF-8 with the toolkit's mnemonic marks: "&x" → "_x",
// "&&" → "&", a literal '_' doubled.
std::string mnemonicText(std::string_view text) {
  std::string utf8 = gbk::toUtf8(text);
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    char c = utf8[i];
    if (c == '_') {
      out += "__";
    } else if (c == '&') {
      if (i + 1 < utf8.size() && utf8[i + 1] == '&') {
        out += '&';
        ++i;
      } else if (i + 1 < utf8.size()) {
        out += '_';
      }
    } else {
      out += c;
    }
  }
  return out;
}

GdkModifierType modifiersOf(std::uint32_t keyState) {
  int m = 0;
  if (keyState & keystate::kControl) m |= GDK_CONTROL_MASK;
  if (keyState & keystate::kShift) m |= GDK_SHIFT_MASK;
  if (keyState & keystate::kAlt) m |= GDK_MOD1_MASK;
  return static_cast<GdkModifierType>(m);
}

std::uint32_t keyStateOf(GdkModifierType m) {
  std::uint32_t k = 0;
  if (m & GDK_CONTROL_MASK) k |= keystate::kControl;
  if (m & GDK_SHIFT_MASK) k |= keystate::kShift;
  if (m & GDK_MOD1_MASK) k |= keystate::kAlt;
  return k;
}

bool g_restoringCheck = false;

void onActivate(GtkMenuItem* item, gpointer data) {
  if (g_restoringCheck) return;
  // A checked entry stays as its owner set it: the toolkit's own toggle is
  // undone (setting the state activates the entry once more).
  if (GTK_IS_CHECK_MENU_ITEM(item)) {
    g_restoringCheck = true;
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), TRUE);
    g_restoringCheck = false;
  }
  auto command = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(item), kCommandKey));
  postMessage(GPOINTER_TO_INT(data), msg::kCommand, static_cast<MessageParam>(command), 0);
}

GtkWidget* makeItem(const MenuEntry& e, WindowHandle window) {
  if (e.separator) return gtk_separator_menu_item_new();
  std::string text = mnemonicText(e.text);
  GtkWidget* item = e.checked ? gtk_check_menu_item_new_with_mnemonic(text.c_str())
                              : gtk_menu_item_new_with_mnemonic(text.c_str());
  if (e.checked) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), TRUE);
  if (e.disabled) gtk_widget_set_sensitive(item, FALSE);
  if (e.shortcutKey)
    if (GtkWidget* label = gtk_bin_get_child(GTK_BIN(item)); label && GTK_IS_ACCEL_LABEL(label))
      gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), vk::toKeySymbol(e.shortcutKey), modifiersOf(e.shortcutKeyState));
  g_object_set_data(G_OBJECT(item), kCommandKey, GUINT_TO_POINTER(e.command));
  if (!e.entries.empty()) {
    GtkWidget* popup = gtk_menu_new();
    for (const MenuEntry& child : e.entries) gtk_menu_shell_append(GTK_MENU_SHELL(popup), makeItem(child, window));
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), popup);
  } else {
    g_signal_connect(item, "activate", G_CALLBACK(onActivate), GINT_TO_POINTER(window));
  }
  return item;
}

// The screen rectangle of a mapped item.
Rect itemScreenRect(GtkWidget* item) {
  GtkWidget* top = gtk_widget_get_toplevel(item);
  GdkWindow* gw = top ? gtk_widget_get_window(top) : nullptr;
  int x = 0, y = 0, ox = 0, oy = 0;
  if (!gw || !gtk_widget_get_mapped(item) || !gtk_widget_translate_coordinates(item, top, 0, 0, &x, &y)) return {};
  gdk_window_get_origin(gw, &ox, &oy);
  return Rect::fromSize(ox + x, oy + y, gtk_widget_get_allocated_width(item), gtk_widget_get_allocated_height(item));
}

// The toolkit takes a quick click on a bar entry as opening the bar, also
// for an entry without a popup; such an entry is chosen by the click, as a
// release over it says.
gboolean onBarRelease(GtkWidget* bar, GdkEventButton* e, gpointer) {
  GtkWidget* item = gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(bar));
  if (e->button != 1 || !item || gtk_menu_item_get_submenu(GTK_MENU_ITEM(item)) || !gtk_widget_is_sensitive(item) ||
      GTK_IS_SEPARATOR_MENU_ITEM(item))
    return FALSE;
  if (!itemScreenRect(item).contains({static_cast<int>(e->x_root), static_cast<int>(e->y_root)})) return FALSE;
  gtk_menu_shell_deactivate(GTK_MENU_SHELL(bar));
  gtk_menu_item_activate(GTK_MENU_ITEM(item));
  return TRUE;
}

// Puts the box with the bar's holder between the toolkit window and the surface.
GtkWidget* makeHolder(WindowObject& w) {
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* holder = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(holder), GTK_POLICY_EXTERNAL, GTK_POLICY_NEVER);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(holder), GTK_SHADOW_NONE);
  GtkWidget* viewport = gtk_viewport_new(nullptr, nullptr);
  gtk_viewport_set_shadow_type(GTK_VIEWPORT(viewport), GTK_SHADOW_NONE);
  gtk_container_add(GTK_CONTAINER(holder), viewport);
  g_object_ref(w.surface);
  gtk_container_remove(GTK_CONTAINER(w.toplevel), w.surface);
  gtk_box_pack_start(GTK_BOX(box), holder, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), w.surface, TRUE, TRUE, 0);
  g_object_unref(w.surface);
  gtk_container_add(GTK_CONTAINER(w.toplevel), box);
  gtk_widget_show(box);
  gtk_widget_show(viewport);
  g_object_set_data(G_OBJECT(w.toplevel), kHolderKey, holder);
  return holder;
}

GtkWidget* itemAt(GtkWidget* shell, int index) {
  GList* kids = gtk_container_get_children(GTK_CONTAINER(shell));
  auto* item = static_cast<GtkWidget*>(g_list_nth_data(kids, static_cast<guint>(std::max(index, 0))));
  g_list_free(kids);
  return index >= 0 ? item : nullptr;
}

std::vector<MenuEntry> readShell(GtkWidget* shell) {
  std::vector<MenuEntry> out;
  GList* kids = gtk_container_get_children(GTK_CONTAINER(shell));
  for (GList* k = kids; k; k = k->next) {
    auto* item = static_cast<GtkWidget*>(k->data);
    if (!GTK_IS_MENU_ITEM(item)) continue;
    MenuEntry e;
    if (GTK_IS_SEPARATOR_MENU_ITEM(item)) {
      e.separator = true;
      out.push_back(std::move(e));
      continue;
    }
    e.command = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(item), kCommandKey));
    e.disabled = !gtk_widget_get_sensitive(item);
    e.checked = GTK_IS_CHECK_MENU_ITEM(item) && gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item));
    if (GtkWidget* label = gtk_bin_get_child(GTK_BIN(item)); label && GTK_IS_LABEL(label)) {
      e.text = gbk::fromUtf8(gtk_label_get_text(GTK_LABEL(label)));
      if (GTK_IS_ACCEL_LABEL(label)) {
        guint key = 0;
        GdkModifierType mods{};
        gtk_accel_label_get_accel(GTK_ACCEL_LABEL(label), &key, &mods);
        if (key) {
          e.shortcutKey = vk::fromKeySymbol(key);
          e.shortcutKeyState = keyStateOf(mods);
        }
      }
    }
    if (GtkWidget* popup = gtk_menu_item_get_submenu(GTK_MENU_ITEM(item))) e.entries = readShell(popup);
    out.push_back(std::move(e));
  }
  g_list_free(kids);
  return out;
}

}  // namespace

GtkWidget* newMenuItem(const MenuEntry& entry, WindowHandle window) { return makeItem(entry, window); }

bool isToolkitMenuEvent(GtkWidget* widget) {
  for (GtkWidget* x = widget; x; x = gtk_widget_get_parent(x))
    if (GTK_IS_MENU_SHELL(x)) return true;
  // While a menu is open the toolkit takes every event, so that a press
  // elsewhere closes it.
  GtkWidget* grab = gtk_grab_get_current();
  if (!grab) return false;
  if (GTK_IS_MENU_SHELL(grab)) return true;
  GtkWidget* child = GTK_IS_WINDOW(grab) ? gtk_bin_get_child(GTK_BIN(grab)) : nullptr;
  return child && GTK_IS_MENU_SHELL(child);
}

bool openMenuByMnemonic(WindowHandle window, std::uint32_t character) {
  WindowObject* w = find(topLevelOf(window));
  GtkWidget* bar = w && w->enabled ? barOf(*w) : nullptr;
  if (!bar || character == 0 || character > 0x7F) return false;
  guint key = gdk_keyval_to_lower(gdk_unicode_to_keyval(character));
  GList* kids = gtk_container_get_children(GTK_CONTAINER(bar));
  GtkWidget* found = nullptr;
  for (GList* k = kids; k && !found; k = k->next) {
    auto* item = static_cast<GtkWidget*>(k->data);
    GtkWidget* label = GTK_IS_MENU_ITEM(item) ? gtk_bin_get_child(GTK_BIN(item)) : nullptr;
    if (label && GTK_IS_LABEL(label) && gtk_widget_is_sensitive(item) &&
        gdk_keyval_to_lower(gtk_label_get_mnemonic_keyval(GTK_LABEL(label))) == key)
      found = item;
  }
  g_list_free(kids);
  // As the toolkit's own mnemonics do: a popup opens with its first entry
  // selected, an entry without one is chosen.
  return found && gtk_widget_mnemonic_activate(found, FALSE);
}

}  // namespace detail

using namespace detail;

void setWindowMenu(WindowHandle window, const std::vector<MenuEntry>& bar) {
  WindowObject* w = find(window);
  if (!w || !w->toplevel || w->destroying) return;
  GtkWidget* holder = holderOf(*w);
  if (!holder && bar.empty()) return;
  if (!holder) holder = makeHolder(*w);
  GtkWidget* viewport = gtk_bin_get_child(GTK_BIN(holder));
  if (GtkWidget* old = gtk_bin_get_child(GTK_BIN(viewport))) gtk_widget_destroy(old);
  int height = 0;
  if (bar.empty()) {
    gtk_widget_hide(holder);
  } else {
    GtkWidget* menuBar = gtk_menu_bar_new();
    g_signal_connect(menuBar, "button-release-event", G_CALLBACK(onBarRelease), nullptr);
    for (const MenuEntry& e : bar) gtk_menu_shell_append(GTK_MENU_SHELL(menuBar), makeItem(e, window));
    gtk_container_add(GTK_CONTAINER(viewport), menuBar);
    gtk_widget_show_all(holder);
    int minimum = 0;
    gtk_widget_get_preferred_height(holder, &minimum, &height);
  }
  if (height != w->menuHeight) menuHeightChanged(*w, height);
}

int menuBarHeight(WindowHandle window) {
  WindowObject* w = find(window);
  return w ? w->menuHeight : 0;
}

std::vector<MenuEntry> windowMenu(WindowHandle window) {
  WindowObject* w = find(window);
  GtkWidget* bar = w ? barOf(*w) : nullptr;
  return bar ? readShell(bar) : std::vector<MenuEntry>{};
}

Rect menuEntryScreenRect(WindowHandle window, std::span<const int> path) {
  WindowObject* w = find(window);
  GtkWidget* shell = w ? barOf(*w) : nullptr;
  GtkWidget* item = nullptr;
  for (std::size_t i = 0; i < path.size() && shell; ++i) {
    item = itemAt(shell, path[i]);
    if (!item) return {};
    shell = i + 1 < path.size() ? gtk_menu_item_get_submenu(GTK_MENU_ITEM(item)) : nullptr;
    if (i + 1 < path.size() && !shell) return {};
  }
  return item ? itemScreenRect(item) : Rect{};
}

bool menuOpen(WindowHandle window) {
  WindowObject* w = find(window);
  GtkWidget* bar = w ? barOf(*w) : nullptr;
  if (!bar) return false;
  GList* kids = gtk_container_get_children(GTK_CONTAINER(bar));
  bool open = false;
  for (GList* k = kids; k && !open; k = k->next)
    if (GtkWidget* popup = gtk_menu_item_get_submenu(GTK_MENU_ITEM(k->data))) open = gtk_widget_get_mapped(popup);
  g_list_free(kids);
  return open;
}

}  // namespace qelto::platform
