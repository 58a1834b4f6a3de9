/*
 * Checks that after initRuntime the program-folder and program-name commands agree with the
 * executable path in /proc/self/exe, and that initRuntime makes that folder the current one.
 */
#include "commands/program_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "frame/runtime.h"

using namespace qelto;

namespace {

// Calls a command without arguments, expects a text result and copies it out before releasing it.
std::string call(CommandRoutine routine) {
  TypedValue result{};
  routine(&result, 0, nullptr);
  EXPECT_EQ(result.type, type::kText);
  std::string text(textOf(result));
  releaseValue(result);
  return text;
}

}  // namespace

TEST(ProgramCommands, FolderAndNameOfTheRunningProgram) {
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  initRuntime();
  EXPECT_EQ(call(commands::RunDirectory), self.parent_path().string());
  EXPECT_EQ(call(commands::ProgramFileName), "commands_program_commands_test");
  EXPECT_EQ(call(commands::RunDirectory) + "/" + call(commands::ProgramFileName), self.string());
  EXPECT_EQ(std::filesystem::current_path(), self.parent_path()) << "the program folder is the current folder";
}
