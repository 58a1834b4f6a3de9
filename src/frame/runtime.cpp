/*
 * Runs the process life cycle around the single RuntimeApp record. runProgram stores the header
 * and command line, then calls the start routine. With standardStart, that routine calls
 * initRuntime (toolkit, program folder, hidden owner window, constant block, DLL-command table,
 * library notification, form description), loads the start-up form and runs the message loop. Both
 * endProgram and a returning start routine raise the error depth and run runExitSequence. The form
 * engine is one registered pointer that property access, the start-up form and the component-value
 * services depend on. The rest is the numbered entry table and accessors onto the record.
 */
#include "frame/runtime.h"

#include <unistd.h>

#include <algorithm>
#include <cfenv>
#include <cstdio>
#include <cstdlib>

#include "frame/form_engine.h"
#include "frame/runtime_notify.h"
#include "frame/runtime_state.h"
#include "platform/gbk.h"
#include "platform/gui.h"
#include "platform/message_loop.h"
#include "platform/message_queue.h"
#include "platform/native_paths.h"
#include "platform/session.h"
#include "platform/window.h"

namespace qelto {

using detail::app;

namespace detail {

// A function-local static pointer, so every unit gets the same record, created on first use with
// initialisation the language makes thread-safe.
RuntimeApp& app() {
  // Never destroyed: the exit sequence runs explicitly, and threads may still
  // look at the record while the process ends.
  static RuntimeApp* a = new RuntimeApp;
  return *a;
}

// _Exit skips atexit handlers and static destructors, so streams are flushed by hand and any
// teardown wanted must already have run.
[[noreturn]] void terminateProcess(int code) {
  std::fflush(nullptr);
  std::_Exit(code);
}

// exiting is set first so a re-entrant endProgram terminates at once. Forms go before the cleanups
// and the library notices. The cleanup list is moved out, so a cleanup that registers another
// cannot grow the vector being walked.
void runExitSequence() {
  RuntimeApp& a = app();
  a.exiting = true;
  a.idleCallbacks.clear();
  FormEngine* engine = formEngine();
  if (engine) engine->destroyAllForms();
  std::vector<ExitCleanupRoutine> cleanups = std::move(a.exitCleanups);
  a.exitCleanups.clear();
  for (ExitCleanupRoutine r : cleanups) r();
  if (a.header) {
    for (std::uint32_t i = 1; i <= a.header->componentLibraryCount; ++i) {
      const LibraryInfo* lib = a.header->libraries[i - 1];
      // Libraries are numbered from 1 here so libraryValue(i) reads the slot filled for that
      // library, before the table is cleared below.
      if (lib && lib->notify) lib->notify(librarynotify::kEnding, libraryValue(i), 0);
    }
  }
  a.perLibraryValues.clear();
  releaseDllLibraries();
  a.programFileName.clear();
  a.constantStart = nullptr;
  a.constantLength = 0;
  if (engine) engine->releaseResources();
  if (a.hiddenOwner) {
    platform::destroyWindow(a.hiddenOwner);
    a.hiddenOwner = 0;
  }
  // The toolkit needs no shutdown of its own.
}

}  // namespace detail

namespace {

// GBK byte strings; the allocation message is built as the first piece, then the byte count, then
// the second piece.
constexpr std::string_view kAllocationFailed1 = "分配 "_gbk;
constexpr std::string_view kAllocationFailed2 = " 字节内存失败!"_gbk;
constexpr std::string_view kCorruptDescription = "载入窗口模板数据段出错!"_gbk;
constexpr std::string_view kStartupFormFailed = "载入启动窗口失败"_gbk;

FormEngine* g_engine = nullptr;

// A kEndRequestMessage sent from another thread arrives here on the main thread. It runs
// endProgram with the exit code from the first parameter, and endProgram does not return.
platform::MessageResult hiddenOwnerProcedure(platform::WindowHandle w, std::uint32_t id, platform::MessageParam a,
                                             platform::MessageParam b) {
  if (id == kEndRequestMessage) endProgram(static_cast<int>(a));
  return platform::defaultProcedure(w, id, a, b);
}

// readlink does not add a terminator, so the answered length bounds the string. Any failure gives
// an empty path, and the program folder and name then stay empty.
std::string moduleUtf8Path() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

// Quotes empty arguments and those containing a space or tab so each stays one word; e.g. {app, a
// b, empty} becomes app "a b" "". The whole line then goes through runtimePath like the program
// paths.
std::string joinCommandLine(int argc, char** argv) {
  std::string line;
  for (int i = 0; i < argc; ++i) {
    std::string arg = argv[i];
    if (i) line += ' ';
    if (arg.empty() || arg.find_first_of(" \t") != std::string::npos)
      line += '"' + arg + '"';
    else
      line += arg;
  }
  return platform::runtimePath(line);
}

// Once installed, fatalError ends the process, so the default handler in values.cpp never runs;
// for 100 bytes the text is first piece, "100", second piece.
void allocationFailed(std::int64_t bytes) {
  std::string message(kAllocationFailed1);
  message += std::to_string(bytes);
  message += kAllocationFailed2;
  fatalError(message);
}

// The toolkit is initialised unless someone did it before.
void initialiseToolkit(detail::RuntimeApp& a) {
  // A thread that is already a GUI thread means the toolkit was set up elsewhere, and
  // guiInitialisedByRuntime stays false.
  if (platform::isGuiThread()) return;
  if (!platform::initializeGui()) detail::terminateProcess(-1);  // no display: nothing can be shown
  a.guiInitialisedByRuntime = true;
}

// The program's folder and file name; the folder becomes the current folder.
void takeProgramFolder(detail::RuntimeApp& a) {
  std::string utf8 = moduleUtf8Path();
  SplitPath split = splitModulePath(utf8);
  a.programDirectory = platform::runtimePath(split.directory);
  a.programFileName = platform::runtimePath(split.fileName);
  // chdir needs a NUL-terminated copy of the view; an empty directory (a path with no separator)
  // leaves the current folder alone.
  if (!split.directory.empty() && chdir(std::string(split.directory).c_str()) != 0) {
    // The current folder stays as it was.
  }
}

// The class is registered at most once per process, and a live owner window is kept, so a second
// initRuntime creates no second window.
void createHiddenOwner(detail::RuntimeApp& a) {
  if (!platform::isClassRegistered(kHiddenOwnerClass))
    platform::registerClass({std::string(kHiddenOwnerClass), hiddenOwnerProcedure, 0});
  if (platform::isWindow(a.hiddenOwner)) return;
  platform::CreateParams p;
  p.className = kHiddenOwnerClass;
  p.style = platform::style::kToolWindow | platform::style::kNoTaskbarEntry;
  a.hiddenOwner = platform::createWindow(p);
}

void takeDllCommandTables(detail::RuntimeApp& a, const ProgramHeader& h) {
  // One entry per declared command, indexed as in the header. Null names become empty strings, and
  // handle and address stay null until the command is first resolved.
  a.dllCommands.assign(h.dllCommandCount, {});
  for (std::uint32_t i = 0; i < h.dllCommandCount; ++i) {
    a.dllCommands[i].dllFile = h.dllLibraryNames[i] ? h.dllLibraryNames[i] : "";
    a.dllCommands[i].function = h.dllFunctionNames[i] ? h.dllFunctionNames[i] : "";
  }
}

void tellLibrariesTheRuntimeEntry(detail::RuntimeApp& a, const ProgramHeader& h) {
  // Slot 0 stays unused so library i (from 1, as in a TypeRef) owns slot i, and all slots start at
  // 0. Each library that has a notify routine then receives runtimeNotify's address.
  a.perLibraryValues.assign(h.componentLibraryCount + 1, 0);
  for (std::uint32_t i = 0; i < h.componentLibraryCount; ++i) {
    const LibraryInfo* lib = h.libraries[i];
    if (lib && lib->notify)
      lib->notify(librarynotify::kRuntimeEntry, reinterpret_cast<std::intptr_t>(&runtimeNotify), 0);
  }
}

}  // namespace

// A plain global without synchronisation. The services below end the process or answer 0 while it
// is null.
void registerFormEngine(FormEngine* engine) { g_engine = engine; }
FormEngine* formEngine() { return g_engine; }

// ---- Process entry ---------------------------------------------------------------

int runProgram(const ProgramHeader& header, StartRoutine start, int argc, char** argv) {
  detail::RuntimeApp& a = app();
  a.header = &header;
  a.commandLine = joinCommandLine(argc, argv);
  // Set here as well as in initRuntime, so runtime allocations made inside the start routine
  // before initRuntime still report through fatalError.
  setAllocationFailureHandler(allocationFailed);
  int result = start();
  // Normal exit: the exit sequence runs as the runtime record goes away.
  if (!a.exiting) {
    raiseErrorDepth();
    detail::runExitSequence();
  }
  return result;
}

int standardStart(ExitCleanupRoutine cleanup, std::uint32_t startupForm) {
  initRuntime();
  platform::joinSession();  // the session's end asks the forms (CanClose)
  // Resets rounding mode and floating-point flags to the defaults after the toolkit and session
  // set-up. runMessageLoop must return for the 0 to be answered.
  std::fesetenv(FE_DFL_ENV);
  if (cleanup) registerExitCleanup(cleanup);
  loadStartupForm(startupForm);
  runMessageLoop();
  return 0;
}

// Splits at the last slash or backslash: "/opt/app/run" gives "/opt/app" and "run", "/run" gives
// an empty directory and "run". The views point into the caller's string, which must outlive them.
SplitPath splitModulePath(std::string_view path) {
  std::size_t cut = path.find_last_of("/\\");
  if (cut == std::string_view::npos) return {{}, path};
  return {path.substr(0, cut), path.substr(cut + 1)};
}

// Reached from standardStart or help::kInitRuntime. The thread id recorded here is what
// isMainThread compares against. Without a header only the process-level steps run, and a
// zero-length constant block leaves the earlier span in place.
void initRuntime() {
  detail::RuntimeApp& a = app();
  setAllocationFailureHandler(allocationFailed);
  initialiseToolkit(a);
  takeProgramFolder(a);
  createHiddenOwner(a);
  a.mainThread = std::this_thread::get_id();
  a.mainThreadSet = true;
  const ProgramHeader* h = a.header;
  if (!h) return;
  if (h->constantBlockLength) {
    a.constantStart = h->constantBlock;
    a.constantLength = h->constantBlockLength;
  }
  takeDllCommandTables(a, *h);
  tellLibrariesTheRuntimeEntry(a, *h);
  // The form description into the form table, handler offsets resolved.
  if (h->formDescriptionLength) {
    FormEngine* engine = formEngine();
    // A program with a form description needs a registered engine; a missing engine and a rejected
    // description both end the process.
    if (!engine || !engine->loadDescription(h->formDescription, h->formDescriptionLength, h->handlerBase))
      fatalError(kCorruptDescription);
  }
}

void registerExitCleanup(ExitCleanupRoutine routine) {
  auto& list = app().exitCleanups;
  // Null routines and duplicates are dropped, so each routine runs at most once, in registration
  // order.
  if (routine && std::find(list.begin(), list.end(), routine) == list.end()) list.push_back(routine);
}

// ---- Entries ---------------------------------------------------------------------

TypedValue callCommand(CommandRoutine routine, int argCount, TypedValue* args) {
  // The command writes its answer through the first argument; result starts zeroed, so a command
  // that writes nothing answers an empty value.
  TypedValue result{};
  routine(&result, argCount, args);
  return result;
}

std::uint64_t readProperty(std::uint32_t formId, std::uint32_t itemId, std::int32_t index, std::int32_t subIndex) {
  FormEngine* e = formEngine();
  // Without an engine no form can be loaded, so the access ends the process with the not-loaded
  // message.
  if (!e) fatalError(formNotLoadedMessage());
  return e->readProperty(formId, itemId, index, subIndex);
}

void writeProperty(std::uint32_t formId, std::uint32_t itemId, std::int32_t index, std::int32_t subIndex,
                   std::uint32_t low, std::uint32_t high) {
  FormEngine* e = formEngine();
  if (!e) fatalError(formNotLoadedMessage());
  // The value arrives as two 32-bit halves, matching the 64-bit answer of readProperty.
  e->writeProperty(formId, itemId, index, subIndex, low, high);
}

std::string_view formNotLoadedMessage() { return "未载入欲访问窗口组件所在的窗口"_gbk; }

// On another thread the request is sent to the hidden owner, whose procedure runs endProgram on
// the main thread. If the record is still not exiting after the send, this thread ends the process
// itself; otherwise it waits for the main thread. On the main thread, a call made from inside the
// exit sequence ends at once instead of running it again.
void endProgram(int exitCode) {
  detail::RuntimeApp& a = app();
  raiseErrorDepth();
  if (!isMainThread()) {
    // Forward to the main thread and wait; it ends the process.
    platform::sendMessage(a.hiddenOwner, kEndRequestMessage, exitCode);
    if (!a.exiting) detail::terminateProcess(exitCode);
    for (;;) pause();  // the main thread is running the exit sequence and will end the process
  }
  if (a.exiting) detail::terminateProcess(exitCode);  // called again from within the exit sequence
  detail::runExitSequence();
  detail::terminateProcess(exitCode);
}

void loadStartupForm(std::uint32_t formId) {
  FormEngine* e = formEngine();
  if (!e || !e->loadStartupForm(formId)) fatalError(kStartupFormFailed);
}

// The two component-value services reach the engine with the negated service code, e.g.
// kReadComponentValue arrives as -4. handled is not consulted, and 0 comes back when there is no
// engine.
std::intptr_t runtimeHelp(int service, std::intptr_t a, std::intptr_t b, std::intptr_t c) {
  switch (service) {
    case help::kFindFile:
      return reinterpret_cast<std::intptr_t>(
          detail::findFile(reinterpret_cast<const char*>(a), static_cast<std::uint32_t>(b), reinterpret_cast<std::intptr_t*>(c)));
    case help::kCloseFind: detail::closeFind(reinterpret_cast<detail::FindHandle*>(a)); return 0;
    case help::kResizeArray:
      resizeArray(reinterpret_cast<void**>(a), static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(c));
      return 0;
    case help::kRegisterExitCleanup: registerExitCleanup(reinterpret_cast<ExitCleanupRoutine>(a)); return 0;
    case help::kReadComponentValue:
    case help::kWriteComponentValue: {
      // Component-typed values that are not windows are the engine's business.
      FormEngine* e = formEngine();
      bool handled = false;
      return e ? e->notify(-service, a, b, handled) : 0;
    }
    case help::kInitRuntime: initRuntime(); return 0;
    default: return 0;
  }
}

// The order must match the numbered declarations in runtime.h, since the application calls by
// index; slots 2 and 3 both hold callCommand. The cast picks the runMessageLoop overload with no
// arguments.
const void* const* runtimeEntries() {
  static const void* const table[kRuntimeEntryCount] = {
      reinterpret_cast<const void*>(&raiseRuntimeError),
      reinterpret_cast<const void*>(&callDllCommand),
      reinterpret_cast<const void*>(&callCommand),
      reinterpret_cast<const void*>(&callCommand),
      reinterpret_cast<const void*>(&readProperty),
      reinterpret_cast<const void*>(&writeProperty),
      reinterpret_cast<const void*>(&runtimeAlloc),
      reinterpret_cast<const void*>(&runtimeRealloc),
      reinterpret_cast<const void*>(&runtimeFree),
      reinterpret_cast<const void*>(&endProgram),
      reinterpret_cast<const void*>(static_cast<void (*)()>(&runMessageLoop)),
      reinterpret_cast<const void*>(&loadStartupForm),
      reinterpret_cast<const void*>(&runtimeHelp),
  };
  return table;
}

int errorDepth() { return app().errorDepth.load(); }
void raiseErrorDepth() { ++app().errorDepth; }
// A compare-exchange loop, so concurrent callers never push the depth below 0. At 0 it stops, and
// a failed exchange reloads d and tries again.
void lowerErrorDepth() {
  int d = app().errorDepth.load();
  while (d > 0 && !app().errorDepth.compare_exchange_weak(d, d - 1)) {
  }
}

bool loopEntered() { return app().loopEntered; }
bool exiting() { return app().exiting; }
// Before initRuntime records the main thread, every thread counts as the main one.
bool isMainThread() { return !app().mainThreadSet || std::this_thread::get_id() == app().mainThread; }
platform::WindowHandle hiddenOwnerWindow() { return app().hiddenOwner; }
std::string_view programDirectory() { return app().programDirectory; }
std::string_view programFileName() { return app().programFileName; }
std::string_view commandLine() { return app().commandLine; }
const ProgramHeader* programHeader() { return app().header; }
// Empty until initRuntime takes a non-empty constant block, and empty again after the exit
// sequence.
std::span<const std::uint8_t> constantBlock() { return {app().constantStart, app().constantLength}; }

std::intptr_t libraryValue(std::uint32_t library) {
  auto& v = app().perLibraryValues;
  // Indices outside the table, including every index before initRuntime sizes it or after the exit
  // sequence clears it, read 0; setLibraryValue drops such writes.
  return library < v.size() ? v[library] : 0;
}
void setLibraryValue(std::uint32_t library, std::intptr_t value) {
  auto& v = app().perLibraryValues;
  if (library < v.size()) v[library] = value;
}

// The source stays until the next call; nothing here clears it.
void setEventSource(std::uint32_t formId, std::uint32_t itemId) {
  app().eventForm = formId;
  app().eventItem = itemId;
}
std::uint32_t eventSourceForm() { return app().eventForm; }
std::uint32_t eventSourceItem() { return app().eventItem; }

void setErrorHandler(ErrorHandler handler) { app().errorHandler = handler; }

}  // namespace qelto
