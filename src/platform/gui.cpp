// Start of the toolkit and facts about the display.
#include "platform/gui.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <atomic>
#include <thread>

#include "platform/window_internal.h"

namespace qelto::platform {
namespace {

std::atomic<bool> g_started{false};
bool g_result = false;
std::thread::id g_guiThread;

}  // namespace

bool initializeGui(int* argc, char*** argv) {
  if (g_started.load()) return g_result;
  // The layer is built on the X11 backend (shapes, grabs, window ids).
  gdk_set_allowed_backends("x11");
  g_result = gtk_init_check(argc, argv);
  g_guiThread = std::this_thread::get_id();
  if (g_result) detail::installInputHandler();
  g_started.store(true);
  return g_result;
}

bool isGuiThread() { return g_started.load() && g_result && std::this_thread::get_id() == g_guiThread; }

bool windowManagerRunning() {
  GdkScreen* screen = gdk_screen_get_default();
  if (!screen || !GDK_IS_X11_SCREEN(screen)) return false;
  return gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_SUPPORTING_WM_CHECK")) ||
         gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_WM_STATE"));
}

}  // namespace qelto::platform
