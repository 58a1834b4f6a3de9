// The runtime's one application record, shared by the frame's units.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "frame/runtime.h"

namespace qelto::detail {

struct DllCommand {
  std::string dllFile;   // GBK, as declared
  std::string function;  // name, or "#n" for an ordinal
  void* handle = nullptr;
  void* address = nullptr;
};

struct IdleCallback {
  platform::WindowHandle window;
  IdleRoutine routine;
  std::uint32_t argument;
};

struct RuntimeApp {
  std::atomic<bool> mainThreadSet{false};
  std::thread::id mainThread;
  std::string programDirectory, programFileName, commandLine;
  bool guiInitialisedByRuntime = false;
  platform::WindowHandle hiddenOwner = 0;
  const ProgramHeader* header = nullptr;
  const std::uint8_t* constantStart = nullptr;
  std::size_t constantLength = 0;
  std::vector<std::intptr_t> perLibraryValues;  // index = library index (from 1)
  std::vector<DllCommand> dllCommands;
  std::string dllDirectory1, dllDirectory2;
  std::vector<ExitCleanupRoutine> exitCleanups;
  std::vector<IdleCallback> idleCallbacks;
  std::atomic<int> errorDepth{0};
  bool loopEntered = false;
  std::atomic<bool> exiting{false};
  std::uint32_t eventForm = 0, eventItem = 0;
  ErrorHandler errorHandler = nullptr;
  bool errorHandlerRunning = false;
  std::uint32_t modalForm = 0;
  std::uint32_t idleStart = 0;
  std::vector<platform::WindowHandle> idleDone;
};

RuntimeApp& app();

// Exit sequence steps 2..9 on the main thread (the caller raised the error depth).
void runExitSequence();
// Releases the libraries loaded for DLL commands and empties the tables.
void releaseDllLibraries();
[[noreturn]] void terminateProcess(int code);

// File search (file_search.cpp): the first or next name matching the pattern
// (null: the search of *slot goes on) as a new Text, null at the end.
struct FindHandle;
Text findFile(const char* pattern, std::uint32_t filter, std::intptr_t* slot);
void closeFind(FindHandle* handle);

}  // namespace qelto::detail
