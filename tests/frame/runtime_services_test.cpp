// Runtime services on the test display, in process: DLL commands, idle
// processing of the message loop, module path splitting, runtime notify.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frame/form_engine.h"
#include "frame/runtime.h"
#include "platform/gbk.h"
#include "platform/message_queue.h"
#include "platform/window.h"

using namespace qelto;
namespace pf = qelto::platform;

namespace {

// The split happens at the last '/' or '\\'; no separator gives an empty directory, and so does a
// separator at position 0, as "/x" shows.
TEST(ModulePath, SplitsAtTheLastSeparator) {
  struct Case {
    const char* path;
    const char* dir;
    const char* file;
  } cases[] = {{"/opt/qelto/qelto-client", "/opt/qelto", "qelto-client"},
               {"qelto-client", "", "qelto-client"},
               {"C:\\games\\client.exe", "C:\\games", "client.exe"},
               {"/x", "", "x"}};
  for (const Case& c : cases) {
    SplitPath s = splitModulePath(c.path);
    EXPECT_EQ(s.directory, c.dir) << c.path;
    EXPECT_EQ(s.fileName, c.file) << c.path;
  }
}

// ---- One program run: DLL commands and the idle phase ---------------------------

struct IdleEngine : FormEngine {
  // Accepts any description and start-up form, and lists one form with a fixed id.
  bool loadDescription(const std::uint8_t*, std::uint32_t, const HandlerTable&) override { return true; }
  bool loadStartupForm(std::uint32_t) override { return true; }
  bool anyFormWindow() override { return pf::isWindow(form); }
  std::vector<FormWindow> formWindows() override { return {{0x52010001, form}}; }
  // On the third call it posts quit and returns false, so exactly three elapsed values are
  // recorded.
  bool raiseIdle(std::uint32_t formId, std::uint32_t elapsed) override {
    EXPECT_EQ(formId, 0x52010001u);
    elapsedSeen.push_back(elapsed);
    if (elapsedSeen.size() == 3) {
      pf::postQuitMessage(0);
      return false;
    }
    return true;  // asks for another round
  }
  void destroyAllForms() override { pf::destroyWindow(form); }
  void releaseResources() override {}
  std::uint64_t readProperty(std::uint32_t, std::uint32_t, std::int32_t, std::int32_t) override { return 0; }
  void writeProperty(std::uint32_t, std::uint32_t, std::int32_t, std::int32_t, std::uint32_t, std::uint32_t) override {}
  // Only code 1001 is handled, answered with 77; startRoutine reaches it through runtimeNotify.
  std::intptr_t notify(std::int32_t code, std::intptr_t, std::intptr_t, bool& handled) override {
    handled = code == 1001;
    return handled ? 77 : 0;
  }

  pf::WindowHandle form = 0;
  std::vector<std::uint32_t> elapsedSeen;
};

IdleEngine g_engine;
// The window is created and looked up with this same encoded title.
constexpr std::string_view kTitle = "游戏窗口"_gbk;
std::vector<std::uint32_t> g_idleCalls;
pf::WindowHandle g_second = 0;

// Filled in by startRoutine during the run and checked after runProgram returns.
struct Results {
  std::intptr_t found = 0, missing = 0, window = 0;
  bool hiddenAfterShowWindow = false, shownAfterOrdinal = false;
  std::intptr_t absolute = 0, labs = 0;
  std::intptr_t notifyEngine = 0;
  std::string directory;
} g_results;

// The class is registered once, with a null procedure; visible adds kVisible.
pf::WindowHandle makeWindow(const std::string& title, bool visible) {
  if (!pf::isClassRegistered("ServicesTest")) pf::registerClass({"ServicesTest", nullptr, 0});
  pf::CreateParams p;
  p.className = "ServicesTest";
  p.text = title;
  p.style = pf::style::kCaption | (visible ? pf::style::kVisible : 0);
  p.rect = {20, 20, 160, 90};
  return pf::createWindow(p);
}

int startRoutine() {
  initRuntime();
  Results& r = g_results;
  r.directory = std::string(programDirectory());

  // DLL commands: the built-in exports of user32 and the dynamic loader.
  std::string title(kTitle);
  r.window = makeWindow(title, true);
  std::intptr_t noClass = 0;
  // Command 0 is FindWindowA with a null class and the title, expected to return r.window; "none"
  // is expected to find nothing.
  r.found = callDllCommand(0, std::vector<std::intptr_t>{noClass, reinterpret_cast<std::intptr_t>(title.c_str())});
  r.missing = callDllCommand(0, std::vector<std::intptr_t>{noClass, reinterpret_cast<std::intptr_t>("none")});
  // Command 1 is ShowWindow with 0, after which the window is expected hidden; command 2 calls
  // "#2" in USER32 with 5, after which it is expected visible.
  callDllCommand(1, std::vector<std::intptr_t>{r.window, 0});
  r.hiddenAfterShowWindow = !pf::isVisible(static_cast<pf::WindowHandle>(r.window));
  callDllCommand(2, std::vector<std::intptr_t>{r.window, 5});
  r.shownAfterOrdinal = pf::isVisible(static_cast<pf::WindowHandle>(r.window));
  // Commands 3 and 4 name the libraries "" and "libc.so.6": abs(-12) gives 12 and labs(-34) gives
  // 34.
  r.absolute = callDllCommand(3, std::vector<std::intptr_t>{-12});
  r.labs = callDllCommand(4, std::vector<std::intptr_t>{-34});
  // Reaches IdleEngine::notify, which handles 1001 and answers 77.
  r.notifyEngine = runtimeNotify(1001, 0, 0);

  // Idle phase: callbacks last registered first; a callback whose window is
  // gone is dropped; forms get Idle from round 2 while they answer true.
  g_engine.form = makeWindow("form", false);
  g_second = makeWindow("second", false);
  // Each callback records the number it was registered with, so g_idleCalls shows the order of
  // calls.
  addIdleCallback(g_engine.form, [](std::uint32_t a) { g_idleCalls.push_back(a); }, 1);
  addIdleCallback(g_second, [](std::uint32_t a) {
    g_idleCalls.push_back(a);
    // Destroying its own window makes the runtime drop this callback.
    pf::destroyWindow(g_second);
  }, 2);
  // Runs until raiseIdle posts quit on its third call.
  runMessageLoop();
  return 0;
}

TEST(RuntimeServices, DllCommandsIdlePhaseAndNotify) {
  static const char* libs[] = {"user32", "User32.dll", "USER32", "", "libc.so.6"};
  static const char* funcs[] = {"FindWindowA", "ShowWindow", "#2", "abs", "labs"};
  ProgramHeader header;
  // Only the DLL commands are set; the other header fields keep their defaults.
  header.dllCommandCount = 5;
  header.dllLibraryNames = libs;
  header.dllFunctionNames = funcs;
  registerFormEngine(&g_engine);
  char arg0[] = "services";
  char* argv[] = {arg0, nullptr};
  EXPECT_EQ(runProgram(header, startRoutine, 1, argv), 0);
  // Cleared so later tests in the process don't use this engine.
  registerFormEngine(nullptr);

  const Results& r = g_results;
  EXPECT_NE(r.window, 0);
  EXPECT_EQ(r.found, r.window);
  EXPECT_EQ(r.missing, 0);
  EXPECT_TRUE(r.hiddenAfterShowWindow);
  EXPECT_TRUE(r.shownAfterOrdinal);
  EXPECT_EQ(r.absolute, 12);
  EXPECT_EQ(r.labs, 34);
  EXPECT_EQ(r.notifyEngine, 77);
  EXPECT_FALSE(r.directory.empty());
  EXPECT_EQ(commandLine(), "services");

  ASSERT_EQ(g_engine.elapsedSeen.size(), 3u);
  // Elapsed values must not decrease from the first round to the third.
  EXPECT_LE(g_engine.elapsedSeen[0], g_engine.elapsedSeen[2]);
  // Round 0: callback 2 first, which destroys its window; from then on only callback 1.
  ASSERT_GE(g_idleCalls.size(), 3u);
  EXPECT_EQ(g_idleCalls[0], 2u);
  EXPECT_EQ(g_idleCalls[1], 1u);
  for (std::size_t i = 2; i < g_idleCalls.size(); ++i) EXPECT_EQ(g_idleCalls[i], 1u);
  // After runProgram the runtime reports exiting and has destroyed its hidden owner window.
  EXPECT_TRUE(exiting());
  EXPECT_FALSE(pf::isWindow(hiddenOwnerWindow()));
}

}  // namespace

namespace {

// The first call passes the pattern and the runtime writes handle; later calls pass null to
// continue it. Each name is runtime memory freed with runtimeFree, and the list is sorted so the
// comparison does not depend on search order.
std::vector<std::string> searchAll(const std::string& pattern, std::uint32_t filter) {
  std::vector<std::string> names;
  std::intptr_t handle = 0;
  const char* p = pattern.c_str();
  while (auto t = reinterpret_cast<char*>(runtimeHelp(help::kFindFile, reinterpret_cast<std::intptr_t>(p), filter,
                                                     reinterpret_cast<std::intptr_t>(&handle)))) {
    names.push_back(t);
    runtimeFree(t);
    p = nullptr;  // continue the same search
  }
  // Closed even when the first call found nothing.
  runtimeHelp(help::kCloseFind, handle);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(RuntimeHelp, FileSearchAndArrayResize) {
  namespace fs = std::filesystem;
  // mkdtemp replaces XXXXXX in place, which dir.data() allows because the string's buffer is
  // writable.
  std::string dir = (fs::temp_directory_path() / "qelto-find-XXXXXX").string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  for (const char* name : {"a.txt", "B.TXT", "c.log", ".hidden.txt"}) std::ofstream(fs::path(dir) / name) << "x";
  fs::create_directory(fs::path(dir) / "sub.txt");
  // Case-insensitive; no directories or hidden files unless the filter asks for them.
  EXPECT_EQ(searchAll(dir + "\\*.txt", 0), (std::vector<std::string>{"B.TXT", "a.txt"}));
  // With these filter bits the directory and the hidden file are listed too.
  EXPECT_EQ(searchAll(dir + "/*.txt", 0x10 | 0x02),
            (std::vector<std::string>{".hidden.txt", "B.TXT", "a.txt", "sub.txt"}));
  EXPECT_TRUE(searchAll(dir + "/nothing*", 0).empty());
  fs::remove_all(dir);

  void* array = newArray(type::kInt, 2);
  std::int32_t two[2] = {7, 8};
  std::memcpy(arrayData(array), two, sizeof two);
  // The array's address is passed so the runtime can replace the pointer; 7 and 8 are kept and the
  // new third element is 0.
  runtimeHelp(help::kResizeArray, reinterpret_cast<std::intptr_t>(&array), type::kInt, 3);
  ASSERT_EQ(arrayCount(array), 3u);
  std::int32_t three[3];
  std::memcpy(three, arrayData(array), sizeof three);
  EXPECT_EQ(three[0], 7);
  EXPECT_EQ(three[1], 8);
  EXPECT_EQ(three[2], 0);
  runtimeFree(array);

  // With 16 the call returns a block freed by runtimeFree; with -1 and 1 the failure is answered
  // as 0.
  auto* block = reinterpret_cast<void*>(runtimeNotify(2024, 16, 0));
  EXPECT_NE(block, nullptr);
  runtimeFree(block);
  EXPECT_EQ(runtimeNotify(2024, -1, 1), 0);  // failure allowed: answered as none
}

}  // namespace
