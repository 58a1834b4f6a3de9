// The runtime frame: process start and stop, the runtime entries the
// application calls, the message loop, the exit sequence and fatal runtime
// errors.
//
// Start: the process calls runProgram with the program header and the
// application's start routine. The start routine initialises the runtime
// (InitRuntime), registers its exit-cleanup routine, loads the start-up form
// and runs the message loop; when it returns, the exit sequence runs and
// runProgram answers the routine's result.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "frame/program.h"
#include "frame/values.h"
#include "platform/message.h"

namespace qelto {

using StartRoutine = int (*)();
using ExitCleanupRoutine = void (*)();
using IdleRoutine = void (*)(std::uint32_t argument);
// An application error handler: (code, message) → true to skip the error box.
using ErrorHandler = bool (*)(int code, std::string_view message);

// Private message of the hidden owner window: run EndProgram (first = exit code) on the main thread.
constexpr std::uint32_t kEndRequestMessage = 0x83E7;
constexpr std::string_view kHiddenOwnerClass = "_QZ_HideOwner";
constexpr std::uint32_t kStartupFormId = 0x52010001;

// ---- Process entry ------------------------------------------------------------

// The runtime's application start-up step: stores the command line, calls the
// start routine, runs the exit sequence, answers the routine's result.
int runProgram(const ProgramHeader& header, StartRoutine start, int argc, char** argv);

// The start routine of a program with the standard start: InitRuntime, the
// floating-point state reset, RegisterExitCleanup(cleanup) when given,
// LoadStartupForm(startupForm), RunMessageLoop; answers 0.
int standardStart(ExitCleanupRoutine cleanup, std::uint32_t startupForm = kStartupFormId);

// ---- Runtime entries, in their table order --------------------------------------

[[noreturn]] void raiseRuntimeError(int number);                            // 0
std::intptr_t callDllCommand(std::uint32_t index, std::span<const std::intptr_t> args);  // 1
TypedValue callCommand(CommandRoutine routine, int argCount, TypedValue* args);         // 2, 3
std::uint64_t readProperty(std::uint32_t formId, std::uint32_t itemId, std::int32_t index,
                           std::int32_t subIndex);  // 4
void writeProperty(std::uint32_t formId, std::uint32_t itemId, std::int32_t index, std::int32_t subIndex,
                   std::uint32_t low, std::uint32_t high);  // 5
// 6, 7, 8: runtimeAlloc, runtimeRealloc, runtimeFree (values.h)
[[noreturn]] void endProgram(int exitCode);  // 9
void runMessageLoop();                       // 10
void loadStartupForm(std::uint32_t formId);  // 11
std::intptr_t runtimeHelp(int service, std::intptr_t a = 0, std::intptr_t b = 0, std::intptr_t c = 0);  // 12

// The entry table: thirteen routine addresses in the order above.
constexpr int kRuntimeEntryCount = 13;
const void* const* runtimeEntries();

// RuntimeHelp services.
namespace help {
constexpr int kFindFile = 0;       // (pattern Text or null to continue, attribute filter, handle slot*) → Text or 0
constexpr int kCloseFind = 1;      // (handle) → 0
constexpr int kResizeArray = 2;    // (array slot void**, element type, new count) → 0
constexpr int kRegisterExitCleanup = 3;
constexpr int kReadComponentValue = 4;
constexpr int kWriteComponentValue = 5;
constexpr int kInitRuntime = 6;
}  // namespace help

void initRuntime();
void registerExitCleanup(ExitCleanupRoutine routine);

// ---- Runtime services for the layers above --------------------------------------

// The runtime's notification entry (codes served by the frame, the rest by the form engine).
std::intptr_t runtimeNotify(std::int32_t code, std::intptr_t arg, std::intptr_t arg2);

// Runs the message loop in modal mode: it also ends when the current modal form is cleared.
void runModalLoop();
void setCurrentModalForm(std::uint32_t formId);  // 0 clears it
std::uint32_t currentModalForm();

// Idle callbacks: called every idle round, last registered first, until their window is gone.
void addIdleCallback(platform::WindowHandle window, IdleRoutine routine, std::uint32_t argument);

// Takes and dispatches messages until none waits or quit is next.
void processPendingMessages();

// The error depth: while it is at least 1 no event reaches an application handler.
int errorDepth();
void raiseErrorDepth();
void lowerErrorDepth();  // never below 0

// Fatal runtime error: shows the runtime error box ("错误", "运行时出错!" with
// the code when not 0 and the message when not empty) and ends with -1.
[[noreturn]] void reportRuntimeError(int code, std::string_view message);
// A fatal error with a message only (no code line).
[[noreturn]] void fatalError(std::string_view message);
// The fatal message of a property access to a form that is not loaded.
std::string_view formNotLoadedMessage();
// The box text for a code and message (CR LF line breaks).
std::string runtimeErrorText(int code, std::string_view message);
// Message n (1..11) of raiseRuntimeError; empty outside.
std::string_view runtimeErrorMessage(int number);

void setErrorHandler(ErrorHandler handler);

// State.
bool loopEntered();
bool exiting();
bool isMainThread();
platform::WindowHandle hiddenOwnerWindow();
std::string_view programDirectory();  // GBK, without trailing separator
std::string_view programFileName();   // GBK
std::string_view commandLine();       // GBK
const ProgramHeader* programHeader();
std::span<const std::uint8_t> constantBlock();
// Per-library value table (index from 1, as in a TypeRef).
std::intptr_t libraryValue(std::uint32_t library);
void setLibraryValue(std::uint32_t library, std::intptr_t value);
// The current event source, set by the form engine while a handler runs.
void setEventSource(std::uint32_t formId, std::uint32_t itemId);
std::uint32_t eventSourceForm();
std::uint32_t eventSourceItem();

// Splits a module path at its last separator into (directory, file name); no
// separator: an empty directory and the whole path as file name.
struct SplitPath {
  std::string_view directory, fileName;
};
SplitPath splitModulePath(std::string_view path);

// DLL-command resolution (first call of an index; later calls use the cache).
// Built-in exports of "user32": "FindWindowA" (class name or null, title) →
// the top-level window with exactly that title; "ShowWindow" (window, command).
void* resolveDllCommand(std::uint32_t index);
// Directories searched before and after the program directory (none by default).
void setDllSearchDirectories(std::string_view first, std::string_view second);

}  // namespace qelto
