// The built qelto-client as a desktop user starts it, on a display with a
// window manager: --version and --help answer without a window, and a second
// start hands over to the running client, whose window comes to the front.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "child_program.h"
#include "test_dirs.h"
// After GoogleTest, whose own None the X headers' macro would replace.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace fs = std::filesystem;
using qelto::testsupport::ChildRun;
using qelto::testsupport::runChild;

namespace {

std::string client() { return (qelto::testing::binaryDir() / "qelto-client").string(); }

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// The window manager's view of the display, through a connection of the test's own.
class Screen {
 public:
  Screen() : d_(XOpenDisplay(nullptr)) {
    // Windows of other processes may go at any time; the checks say what went wrong.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~Screen() {
    if (d_) XCloseDisplay(d_);
  }
  Display* display() const { return d_; }
  Window root() const { return DefaultRootWindow(d_); }

  std::vector<Window> windowList(const char* property) const {
    std::vector<Window> out;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d_, root(), XInternAtom(d_, property, False), 0, 4096, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) == Success &&
        data) {
      auto* w = reinterpret_cast<unsigned long*>(data);
      out.assign(w, w + count);
    }
    if (data) XFree(data);
    return out;
  }
  Window active() const {
    auto w = windowList("_NET_ACTIVE_WINDOW");
    return w.empty() ? None : w[0];
  }
  long pidOf(Window w) const {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(d_, w, XInternAtom(d_, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data && count == 1)
      pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return pid;
  }
  bool viewable(Window w) const {
    XWindowAttributes a;
    return XGetWindowAttributes(d_, w, &a) && a.map_state == IsViewable;
  }
  // Managed windows of a process that are on screen, bottom to top.
  std::vector<Window> shownWindowsOf(pid_t pid) const {
    std::vector<Window> out;
    for (Window w : windowList("_NET_CLIENT_LIST_STACKING"))
      if (pidOf(w) == pid && viewable(w)) out.push_back(w);
    return out;
  }
  // Whether `w` lies above `other` in the manager's stacking order.
  bool above(Window w, Window other) const {
    auto s = windowList("_NET_CLIENT_LIST_STACKING");
    auto a = std::find(s.begin(), s.end(), w), b = std::find(s.begin(), s.end(), other);
    return a != s.end() && b != s.end() && a > b;
  }
  // Asks the window manager to activate a window, as a pager does.
  void askToActivate(Window w) const {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d_, "_NET_ACTIVE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2;
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d_, root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XSync(d_, False);
  }
  // Collects start-up notification messages sent to the root window (in
  // 20-byte pieces); true once one is complete, which `message` then holds.
  bool readStartupMessage(std::string& message) {
    Atom begin = XInternAtom(d_, "_NET_STARTUP_INFO_BEGIN", False);
    Atom more = XInternAtom(d_, "_NET_STARTUP_INFO", False);
    while (XPending(d_)) {
      XEvent e;
      XNextEvent(d_, &e);
      if (e.type != ClientMessage || (e.xclient.message_type != begin && e.xclient.message_type != more)) continue;
      if (e.xclient.message_type == begin) startup_.clear();
      for (char c : std::string(e.xclient.data.b, 20)) {
        if (c == '\0') {
          message = startup_;
          return true;
        }
        startup_ += c;
      }
    }
    return false;
  }
  std::string instanceName(Window w) const {
    XClassHint hint{};
    std::string name;
    if (XGetClassHint(d_, w, &hint)) {
      name = hint.res_name ? hint.res_name : "";
      XFree(hint.res_name);
      XFree(hint.res_class);
    }
    return name;
  }

 private:
  Display* d_;
  std::string startup_;
};

// A long-running process; killed with its group when the test ends.
class Running {
 public:
  explicit Running(const std::string& program) {
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives a test that ends early
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Running() {
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  pid_t pid() const { return pid_; }
  bool alive() const { return waitpid(pid_, nullptr, WNOHANG) == 0; }

 private:
  pid_t pid_;
};

// Every run keeps its files (shortcut offer, web caches) in a private home.
class DesktopProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qelto-desktop-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    home_ = pattern;
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_ / ".config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home_ / ".local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home_ / ".cache").c_str(), 1);
    ASSERT_TRUE(screen_.display()) << "no display";
  }
  void TearDown() override {
    // Helpers the clients started with the private home (the accessibility bus) go with it.
    for (const auto& entry : fs::directory_iterator("/proc")) {
      std::string pid = entry.path().filename();
      if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream cmdline(entry.path() / "cmdline");
      std::string args((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
      if (args.find(home_.string()) != std::string::npos) kill(std::stoi(pid), SIGKILL);
    }
    fs::remove_all(home_);
  }

  fs::path home_;
  Screen screen_;
};

TEST_F(DesktopProcessTest, InformationOptionsPrintAndExitWithoutAWindow) {
  struct Case {
    const char* option;
    bool display;
    const char* firstLine;
  } cases[] = {
      {"--version", true, "qelto-client 2.0"},
      {"-V", true, "qelto-client 2.0"},
      {"--help", true, "Usage: qelto-client [--help | --version]"},
      {"-h", true, "Usage: qelto-client [--help | --version]"},
      {"--version", false, "qelto-client 2.0"},
      {"--help", false, "Usage: qelto-client [--help | --version]"},
  };
  // Every window created on the display while the option runs shows here.
  XSelectInput(screen_.display(), screen_.root(), SubstructureNotifyMask);
  XSync(screen_.display(), True);
  std::string display = std::getenv("DISPLAY");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + (c.display ? " with a display" : " without a display"));
    if (!c.display) unsetenv("DISPLAY");
    ChildRun run = runChild(client(), c.option, {}, 20);
    setenv("DISPLAY", display.c_str(), 1);
    EXPECT_EQ(run.exitCode, 0) << run.all();
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines[0], c.firstLine);
    EXPECT_NE(run.all().find("qelto.localhost:8400"), std::string::npos) << "the site host\n" << run.all();
    XSync(screen_.display(), False);
    int created = 0;
    while (XPending(screen_.display())) {
      XEvent e;
      XNextEvent(screen_.display(), &e);
      if (e.type == CreateNotify) ++created;
    }
    EXPECT_EQ(created, 0) << "windows created";
  }
}

TEST_F(DesktopProcessTest, PlainStartWithoutADisplayEndsWithAMessage) {
  std::string out;
  if (FILE* f = popen(("env -u DISPLAY timeout 20 '" + client() + "' 2>&1; echo \"exit $?\"").c_str(), "r")) {
    char buf[512];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    pclose(f);
  }
  EXPECT_NE(out.find("cannot open the display"), std::string::npos) << out;
  EXPECT_NE(out.find("exit 1\n"), std::string::npos) << out;
}

TEST_F(DesktopProcessTest, SecondStartBringsTheRunningClientForwardAndEnds) {
  // Started under another file name, the client still names itself qelto-client.
  fs::path link = home_ / "game";
  fs::create_symlink(client(), link);
  Running first(link.string());
  std::vector<Window> shown;
  ASSERT_TRUE(waitUntil([&] { return !(shown = screen_.shownWindowsOf(first.pid())).empty(); }, 60000))
      << "the first client shows no window";
  std::string comm;
  std::getline(std::ifstream("/proc/" + std::to_string(first.pid()) + "/comm"), comm);
  EXPECT_EQ(comm, "qelto-client");
  EXPECT_EQ(screen_.instanceName(shown.back()), "qelto-client");

  // Another window covers the client and takes the focus.
  Display* d = screen_.display();
  Window cover = XCreateSimpleWindow(d, screen_.root(), 0, 0, 1600, 1200, 0, 0, 0xFFFFFF);
  XStoreName(d, cover, "cover");
  XMapRaised(d, cover);
  XSync(d, False);
  ASSERT_TRUE(waitUntil(
      [&] {
        screen_.askToActivate(cover);
        return screen_.active() == cover && screen_.above(cover, screen_.shownWindowsOf(first.pid()).back());
      },
      10000))
      << "the cover window did not come to the front";

  // The second start comes from a launcher with start-up notification: the
  // running client completes it, so the launcher's busy cursor stops.
  XSelectInput(d, screen_.root(), PropertyChangeMask);
  XSync(d, True);
  setenv("DESKTOP_STARTUP_ID", "qelto-second-start_TIME0", 1);
  ChildRun second = runChild(link.string(), "", {}, 30);
  unsetenv("DESKTOP_STARTUP_ID");
  EXPECT_EQ(second.exitCode, 0) << second.all();
  std::string startupMessage;
  EXPECT_TRUE(waitUntil([&] { return screen_.readStartupMessage(startupMessage); }, 10000));
  EXPECT_EQ(startupMessage, "remove: ID=\"qelto-second-start_TIME0\"");
  EXPECT_TRUE(first.alive());
  bool forward = waitUntil(
      [&] {
        Window a = screen_.active();
        return a != None && screen_.pidOf(a) == first.pid() && screen_.above(a, cover);
      },
      10000);
  EXPECT_TRUE(forward) << "active window " << screen_.active() << " of pid " << screen_.pidOf(screen_.active());
  XDestroyWindow(d, cover);
  XSync(d, False);

  // The display is free again as soon as the running client is gone, however it ended.
  kill(first.pid(), SIGKILL);
  ASSERT_TRUE(waitUntil([&] { return !first.alive(); }, 10000));
  Running third(client());
  EXPECT_TRUE(waitUntil([&] { return !screen_.shownWindowsOf(third.pid()).empty(); }, 60000))
      << "a start after the client was killed shows no window";
}

}  // namespace
