// A small program on the runtime frame, run by runtime_test in a child
// process. argv[1] picks what it does; it reports on standard output, one
// fact per line, and ends the way the runtime ends it.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "forms/description.h"
#include "forms/form_table.h"
#include "forms/records.h"
#include "frame/form_engine.h"
#include "frame/runtime.h"
#include "platform/gbk.h"
#include "platform/message_queue.h"
#include "platform/window.h"

using namespace qelto;
namespace pf = qelto::platform;

namespace {

// g_form is the start-up window; its procedure resets it to 0 on kFinalDestroy.
std::string g_mode;
pf::WindowHandle g_form = 0;

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Posted to the form once the error box is up, so the form can report whether it got the event
// during the error.
constexpr std::uint32_t kEventMessage = 0x8100;

// The start-up "form": a plain top-level window; when it goes and the loop
// was entered, quit (what the form engine does for the last form).
pf::MessageResult formProcedure(pf::WindowHandle w, std::uint32_t id, pf::MessageParam a, pf::MessageParam b) {
  // An errorDepth of 1 or more means a runtime error box is open, and the event is then reported
  // as suppressed.
  if (id == kEventMessage) say(errorDepth() >= 1 ? "event suppressed" : "event delivered");
  if (id == pf::msg::kFinalDestroy) {
    g_form = 0;
    // Quit is posted only after the loop was entered; a window destroyed earlier, as in
    // closes-early, posts nothing.
    if (loopEntered()) pf::postQuitMessage(0);
  }
  return pf::defaultProcedure(w, id, a, b);
}

// A form engine that loads the description into a FormTable but builds only one plain window, and
// prints each teardown step.
class TestEngine : public FormEngine {
 public:
  bool loadDescription(const std::uint8_t* data, std::uint32_t length, const HandlerTable& h) override {
    // The FormTable load is given the handler count; the corrupt modes make it refuse the
    // description.
    bool ok = table.load({data, length}, h.count);
    say(ok ? "description loaded" : "description refused");
    return ok;
  }
  bool loadStartupForm(std::uint32_t formId) override {
    // In startup-fails mode no window is made and failure is returned.
    if (g_mode == "startup-fails") return false;
    pf::registerClass({"TestForm", formProcedure, 0});
    pf::CreateParams p;
    p.className = "TestForm";
    p.text = "frame test";
    p.style = pf::style::kCaption | pf::style::kVisible;
    p.rect = {10, 10, 200, 100};
    g_form = pf::createWindow(p);
    // Succeeds only when the window exists and the requested id is the start-up form.
    return g_form != 0 && formId == kStartupFormId;
  }
  bool anyFormWindow() override { return pf::isWindow(g_form); }
  // With no form windows listed and raiseIdle false, forms take no part in the idle phase.
  std::vector<FormWindow> formWindows() override { return {}; }
  bool raiseIdle(std::uint32_t, std::uint32_t) override { return false; }
  void destroyAllForms() override {
    say("forms destroyed");
    // g_form is already 0 when the window was destroyed before.
    if (g_form) pf::destroyWindow(g_form);
  }
  void releaseResources() override {
    // Reports whether the runtime's hidden owner window still exists at this step of shutdown.
    say(std::string("resources released, hidden owner ") + (pf::isWindow(hiddenOwnerWindow()) ? "alive" : "gone"));
  }
  std::uint64_t readProperty(std::uint32_t, std::uint32_t, std::int32_t, std::int32_t) override { return 0; }
  void writeProperty(std::uint32_t, std::uint32_t, std::int32_t, std::int32_t, std::uint32_t,
                     std::uint32_t) override {}
  std::intptr_t notify(std::int32_t, std::intptr_t, std::intptr_t, bool& handled) override {
    // Setting handled to false leaves every notification to the runtime.
    handled = false;
    return 0;
  }
  forms::FormTable table;
};

TestEngine g_engine;

std::intptr_t libraryNotify(std::int32_t code, std::intptr_t arg, std::intptr_t) {
  // Code 1 reports whether its argument is the address of runtimeNotify; code 6 prints its
  // argument.
  if (code == 1) say(std::string("library notified 1") + (arg == reinterpret_cast<std::intptr_t>(&runtimeNotify) ? " with the notify entry" : ""));
  if (code == 6) say("library notified 6 value " + std::to_string(arg));
  return 0;
}

void cleanupA() {
  say(std::string("cleanup A on ") + (isMainThread() ? "main thread" : "other thread"));
  // In end-in-cleanup mode the program is ended from inside a cleanup routine.
  if (g_mode == "end-in-cleanup") endProgram(9);
}
void cleanupB() { say("cleanup B"); }

// Prints the runtime error box once it is up (the test answers it).
gboolean inspectBox(gpointer) {
  // Runs every 20 ms until a mapped message dialog is found.
  GList* windows = gtk_window_list_toplevels();
  for (GList* l = windows; l; l = l->next) {
    if (!GTK_IS_MESSAGE_DIALOG(l->data) || !gtk_widget_get_mapped(GTK_WIDGET(l->data))) continue;
    gchar* text = nullptr;
    GtkMessageType type;
    g_object_get(l->data, "text", &text, "message-type", &type, nullptr);
    std::string escaped;
    // Newlines become '|' so the box text stays on one output line.
    for (const char* c = text; *c; ++c) escaped += *c == '\n' ? std::string("|") : std::string(1, *c);
    say(std::string("BOX caption=") + gtk_window_get_title(GTK_WINDOW(l->data)) +
        " stop=" + (type == GTK_MESSAGE_ERROR ? "yes" : "no"));
    say("TEXT=" + escaped);
    say("depth " + std::to_string(errorDepth()));
    g_free(text);
    g_list_free(windows);
    // The event is posted while the box is still open, which the form answers with delivered or
    // suppressed.
    if (g_form) pf::postMessage(g_form, kEventMessage);
    // Removed after the first box; with no box, G_SOURCE_CONTINUE keeps polling.
    return G_SOURCE_REMOVE;
  }
  g_list_free(windows);
  return G_SOURCE_CONTINUE;
}

void afterStart(pf::WindowHandle, std::uintptr_t) {
  // Killed first so the timer acts once.
  pf::killTimer(0, 1);
  if (g_mode == "exit-order" || g_mode == "end-in-cleanup") {
    pf::destroyWindow(g_form);  // last form gone: the loop ends, the program exits normally
  } else if (g_mode == "end-program") {
    endProgram(7);
  } else if (g_mode == "end-from-thread") {
    std::thread([] { endProgram(5); }).detach();
  } else if (g_mode.rfind("raise", 0) == 0) {
    // The digits after the five-letter prefix give the code, so "raise3" raises error 3.
    raiseRuntimeError(std::atoi(g_mode.c_str() + 5));
  } else if (g_mode == "bad-dll") {
    // Command 2 names "nosuchlibrary" and "NoSuchFunction" in the header.
    callDllCommand(2, {});
  } else if (g_mode == "alloc") {
    // Asks for 2^45 bytes, that is 32 TiB.
    runtimeAlloc(std::int64_t{1} << 45);
  }
}

int startRoutine() {
  // Starts the poll for the error box.
  g_timeout_add(20, inspectBox, nullptr);
  initRuntime();
  setLibraryValue(1, 42);
  registerExitCleanup(cleanupA);
  registerExitCleanup(cleanupB);
  registerExitCleanup(cleanupA);  // registered once only
  loadStartupForm(kStartupFormId);
  if (g_mode == "closes-early") pf::destroyWindow(g_form);  // gone before the loop: no quit is posted
  // Timer id 1 calls afterStart 50 ms later, from inside the message loop.
  pf::setTimer(0, 1, 50, afterStart);
  runMessageLoop();
  // Printed only when the loop returns to this routine.
  say("loop ended");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  g_mode = argc > 1 ? argv[1] : "";
  // Static because the header keeps a pointer into these bytes for the whole run.
  static forms::Bytes description;
  {
    forms::FormDescription d;
    forms::FormRecord f;
    f.id = kStartupFormId;
    forms::ControlRecord window;
    window.type = 0x00010001;
    window.events = {{0, 0}, {1, -1}};
    f.items.items.push_back({0x06010000, forms::writeControlRecord(window)});
    d.forms.push_back(f);
    description = forms::writeFormDescription(d);
  }
  // strtoul reads the digits after the seven-letter prefix, so "corrupt12" keeps the first 12
  // bytes.
  if (g_mode.rfind("corrupt", 0) == 0) {
    // corruptN: the description cut to N bytes; corrupt-count: a huge item count.
    if (g_mode == "corrupt-count")
      forms::storeU32(description.data() + 28, 0x10000000);
    else
      description.resize(std::strtoul(g_mode.c_str() + 7, nullptr, 10));
  }
  // Static because the header keeps pointers to these for the whole run.
  static LibraryInfo notifiedLibrary;
  notifiedLibrary.notify = libraryNotify;
  static const LibraryInfo* libraries[] = {&notifiedLibrary};
  // The three DLL commands, numbered 0 to 2, pair these library and function names position by
  // position.
  static const char* dllLibraries[] = {"user32", "user32", "nosuchlibrary"};
  static const char* dllFunctions[] = {"FindWindowA", "ShowWindow", "NoSuchFunction"};
  static ProgramHeader header;
  header.mode = 3;
  header.formDescription = description.data();
  header.formDescriptionLength = static_cast<std::uint32_t>(description.size());
  header.componentLibraryCount = 1;
  header.libraries = libraries;
  header.dllCommandCount = 3;
  header.dllLibraryNames = dllLibraries;
  header.dllFunctionNames = dllFunctions;
  // Registered before runProgram so the run uses this engine.
  registerFormEngine(&g_engine);
  int result = runProgram(header, startRoutine, argc, argv);
  // Reached only when runProgram returns.
  say("program returned " + std::to_string(result));
  return result;
}
