// The client's web views share one web process: a view that no page opened
// joins the process of the oldest live view, as the game window joins the
// launcher's.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "controls/html_viewer_view.h"

namespace {

namespace fs = std::filesystem;

// Polls `done` between single non-blocking passes of the default GLib main context, 5 ms apart, so
// handlers such as load-changed get to run. It returns false only if the deadline has passed while
// `done` is still false, and it returns at once if `done` is already true on entry.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(5000);
  }
  return true;
}

// The web processes below this process (through the sandbox's launcher).
int webProcesses() {
  std::map<int, int> parent;
  std::map<int, std::string> name;
  // Builds a pid-to-parent map and a pid-to-command map from every numeric /proc entry; entries
  // whose stat line can't be read, or that have no closing parenthesis, are skipped.
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::string pid = entry.path().filename();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // The command name sits in parentheses and may itself contain ')' or spaces, so the last ')'
    // ends it. After ") " come the state letter and then the parent pid.
    auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    int ppid = 0;
    char state;
    std::istringstream(line.substr(close + 2)) >> state >> ppid;
    parent[std::stoi(pid)] = ppid;
    name[std::stoi(pid)] = line.substr(line.find('(') + 1, close - line.find('(') - 1);
  }
  int count = 0;
  for (const auto& [pid, comm] : name) {
    // Linux truncates command names to 15 characters, which is why the web process name ends in
    // "Proces".
    if (comm != "WebKitWebProces") continue;
    // Walks up the parent chain. A pid missing from the map reads as parent 0 and stops the walk,
    // as does reaching init, so only descendants of this test process are counted, each once.
    for (int p = parent[pid]; p > 1; p = parent[p]) {
      if (p == getpid()) {
        ++count;
        break;
      }
    }
  }
  return count;
}

struct ShownView {
  GtkWidget* window;
  WebKitWebView* view;
  bool loaded = false;

  // `this` is passed as the load-changed handler's data, so the object must not be copied or moved
  // while its view can still emit.
  explicit ShownView(const char* html) : window(gtk_window_new(GTK_WINDOW_TOPLEVEL)), view(qelto::controls::newBrowserView()) {
    gtk_window_set_default_size(GTK_WINDOW(window), 300, 200);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(window);
    // The unary plus turns the capture-less lambda into a plain function pointer that G_CALLBACK
    // can cast. Only the finished load event sets the flag.
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer self) {
                       if (e == WEBKIT_LOAD_FINISHED) static_cast<ShownView*>(self)->loaded = true;
                     }),
                     this);
    webkit_web_view_load_html(view, html, "http://qelto.localhost/");
  }
  ~ShownView() { gtk_widget_destroy(window); }
};

TEST(BrowserProcess, ViewsThatNoPageOpenedShareOneWebProcess) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  // The launcher view is loaded fully before the game view is made, so the second view is created
  // while a web process is already running.
  ShownView launcher("<p>launcher</p>");
  ASSERT_TRUE(pumpUntil([&] { return launcher.loaded; }, 60000)) << "the first view did not load";
  ShownView game("<p>game</p>");
  ASSERT_TRUE(pumpUntil([&] { return game.loaded; }, 60000)) << "the second view did not load";
  // The view that started the process early has gone by now; one process serves both pages.
  EXPECT_TRUE(pumpUntil([] { return webProcesses() == 1; }, 10000)) << webProcesses() << " web processes";
}

}  // namespace
