/*
 * Keeps the icons of top-level windows and the cursors of single windows and of window classes,
 * and passes them to GTK. Icons are stored in the top-level's draw state and set as the
 * GtkWindow's icon list. windowCursor picks the cursor to show: the window's own, else its
 * class's. applyCursor puts that cursor on the GdkWindow. Setting any cursor installs a global
 * realize hook once, so a window realized later gets its cursor from a one-shot idle callback.
 */
#include "platform/window_icon_cursor.h"

#include <gtk/gtk.h>

#include <map>
#include <string>

#include "platform/native_window.h"
#include "platform/window.h"
#include "platform/window_draw_state.h"

namespace qelto::platform {

namespace {

// Created on first use and shared by every window. std::less<> lets find take a string_view
// without building a std::string.
std::map<std::string, Cursor, std::less<>>& classCursors() {
  static std::map<std::string, Cursor, std::less<>> cursors;
  return cursors;
}

// Shows the window's cursor on its toolkit window (none: the parent's).
void applyCursor(WindowHandle window) {
  GdkWindow* gw = windowGdkWindow(window);
  if (!gw) return;
  Cursor c = windowCursor(window);
  GdkDisplay* display = gdk_window_get_display(gw);
  gdk_window_set_cursor(gw, c ? c.gdkCursor(display) : nullptr);
  gdk_display_flush(display);
}

gboolean applyCursorLater(gpointer data) {
  // The handle travels as an int in the pointer-sized user data. The window may be destroyed
  // before the idle callback runs, hence the isWindow check.
  auto window = static_cast<WindowHandle>(GPOINTER_TO_INT(data));
  if (isWindow(window)) applyCursor(window);
  return G_SOURCE_REMOVE;
}

// A window realized later gets its cursor as soon as its toolkit window exists.
gboolean onRealize(GSignalInvocationHint*, guint count, const GValue* params, gpointer) {
  // Returning TRUE keeps the emission hook installed for later realizes.
  if (count < 1) return TRUE;
  auto* widget = static_cast<GtkWidget*>(g_value_get_object(&params[0]));
  WindowHandle window = windowOfWidget(widget);
  // Only the window's own widget counts, not other widgets mapped to it, and only a window with
  // some cursor.
  if (window && windowWidget(window) == widget && windowCursor(window))
    g_idle_add_full(G_PRIORITY_HIGH, applyCursorLater, GINT_TO_POINTER(window), nullptr);
  return TRUE;
}

void watchRealize() {
  // Installed once per process, so repeated cursor calls add no second hook.
  static bool installed = false;
  if (installed) return;
  installed = true;
  g_signal_add_emission_hook(g_signal_lookup("realize", GTK_TYPE_WIDGET), 0, onRealize, nullptr, nullptr);
}

void applyToClass(WindowHandle window, std::string_view name) {
  // Windows of another class are left unchanged, but their children are still searched.
  if (className(window) == name) applyCursor(window);
  for (WindowHandle c : childWindows(window)) applyToClass(c, name);
}

}  // namespace

void setWindowIcons(WindowHandle window, const Icon& big, const Icon& small) {
  WindowHandle top = topLevelOf(window);
  auto state = detail::drawState(top);
  GtkWidget* gw = toplevelWidget(top);
  // Child windows store their icons on their top-level.
  if (!state || !gw) return;
  state->bigIcon = big;
  state->smallIcon = small;
  GList* list = nullptr;
  if (big) list = g_list_append(list, big.toPixbuf());
  if (small) list = g_list_append(list, small.toPixbuf(16));
  gtk_window_set_icon_list(GTK_WINDOW(gw), list);
  // Frees the list and the pixbuf references it held.
  g_list_free_full(list, g_object_unref);
}

Icon windowIcon(WindowHandle window, bool big) {
  auto state = detail::drawState(topLevelOf(window));
  if (!state) return {};
  return big ? state->bigIcon : state->smallIcon;
}

void setClassCursor(std::string_view name, const Cursor& cursor) {
  watchRealize();
  // Assigns in place when the name is already known, so no key string is built.
  auto it = classCursors().find(name);
  if (it == classCursors().end())
    classCursors().emplace(std::string(name), cursor);
  else
    it->second = cursor;
  // Updates existing windows here. Windows realized later are handled by the hook installed above.
  for (WindowHandle top : topLevelWindows()) applyToClass(top, name);
}

Cursor classCursor(std::string_view name) {
  auto it = classCursors().find(name);
  return it == classCursors().end() ? Cursor() : it->second;
}

void setWindowCursor(WindowHandle window, const Cursor& cursor) {
  auto state = detail::drawState(window);
  if (!state) return;
  watchRealize();
  state->cursor = cursor;
  // Does nothing on an unrealized window. The realize hook applies the cursor later.
  applyCursor(window);
}

Cursor windowCursor(WindowHandle window) {
  auto state = detail::drawState(window);
  // A none own cursor falls back to the class cursor.
  if (state && state->cursor) return state->cursor;
  return classCursor(className(window));
}

}  // namespace qelto::platform
