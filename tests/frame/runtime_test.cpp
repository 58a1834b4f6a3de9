// The runtime frame seen from outside: frame_program runs in a child process
// on the test display; runtime error boxes are read off the real dialog and
// answered with a real key press.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "child_program.h"

namespace {

using qelto::testsupport::ChildRun;

// Answers the runtime error box the way a user would: focus it, press Enter.
bool answerBox() {
  return std::system("timeout 10 xdotool search --sync --onlyvisible --name '^错误$' "
                     "windowfocus --sync key Return >/dev/null 2>&1") == 0;
}

struct FrameRun : ChildRun {
  bool answered = false;
};

// frame_program in mode `mode`; a runtime error box it shows is answered.
FrameRun runProgram(const std::string& mode) {
  FrameRun run;
  static_cast<ChildRun&>(run) = qelto::testsupport::runChild(FRAME_PROGRAM, mode, [&](ChildRun& r) {
    if (r.lines.back().rfind("depth ", 0) == 0) run.answered = answerBox();
  });
  return run;
}

TEST(RuntimeExit, NormalExitRunsTheExitSequenceInOrder) {
  FrameRun r = runProgram("exit-order");
  EXPECT_EQ(r.exitCode, 0) << r.all();
  const std::vector<std::string> expected = {
      "library notified 1 with the notify entry",
      "description loaded",
      "loop ended",
      "forms destroyed",
      "cleanup A on main thread",
      "cleanup B",
      "library notified 6 value 42",
      "resources released, hidden owner alive",
      "program returned 0",
  };
  EXPECT_EQ(r.lines, expected);  // cleanup A registered twice runs once
}

TEST(RuntimeExit, AStartupFormGoneBeforeTheLoopLetsTheLoopReturnAtOnce) {
  FrameRun r = runProgram("closes-early");
  EXPECT_EQ(r.exitCode, 0) << r.all();
  EXPECT_TRUE(r.has("loop ended"));
  EXPECT_TRUE(r.has("program returned 0"));
}

TEST(RuntimeExit, EndProgramRunsTheSameSequenceAndEndsWithItsCode) {
  FrameRun r = runProgram("end-program");
  EXPECT_EQ(r.exitCode, 7) << r.all();
  const std::vector<std::string> tail = {"forms destroyed", "cleanup A on main thread", "cleanup B",
                                         "library notified 6 value 42", "resources released, hidden owner alive"};
  ASSERT_GE(r.lines.size(), tail.size());
  EXPECT_EQ(std::vector<std::string>(r.lines.end() - static_cast<std::ptrdiff_t>(tail.size()), r.lines.end()), tail)
      << r.all();
  EXPECT_FALSE(r.has("loop ended"));
}

TEST(RuntimeExit, EndProgramFromAWorkerThreadRunsOnTheMainThread) {
  FrameRun r = runProgram("end-from-thread");
  EXPECT_EQ(r.exitCode, 5) << r.all();
  EXPECT_TRUE(r.has("cleanup A on main thread")) << r.all();
  EXPECT_TRUE(r.has("cleanup B"));
}

TEST(RuntimeExit, EndProgramInsideTheExitSequenceTerminatesAtOnce) {
  FrameRun r = runProgram("end-in-cleanup");
  EXPECT_EQ(r.exitCode, 9) << r.all();
  EXPECT_TRUE(r.has("cleanup A on main thread"));
  EXPECT_FALSE(r.has("cleanup B")) << r.all();
}

struct BoxCase {
  const char* mode;
  const char* text;  // the dialog's text, line breaks as '|'
};

TEST(RuntimeErrorBox, ShowsTheMessageAndEndsWithMinusOne) {
  const BoxCase cases[] = {
      {"raise1", "运行时出错!||错误代码：1||错误信息：数组成员引用下标超出定义范围|"},
      {"raise11", "运行时出错!||错误代码：11||错误信息：所提供参数的数据类型不符合要求|"},
      {"raise0", "运行时出错!||"},
      {"startup-fails", "运行时出错!||错误信息：载入启动窗口失败|"},
      {"bad-dll", "运行时出错!||错误信息：无法找到指定DLL库文件“nosuchlibrary”中的输出命令“NoSuchFunction”|"},
      {"alloc", "运行时出错!||错误信息：分配 35184372088832 字节内存失败!|"},
  };
  for (const BoxCase& c : cases) {
    FrameRun r = runProgram(c.mode);
    EXPECT_EQ(r.exitCode, 255) << c.mode << "\n" << r.all();
    EXPECT_TRUE(r.answered) << c.mode;
    EXPECT_TRUE(r.has("BOX caption=错误 stop=yes")) << c.mode << "\n" << r.all();
    EXPECT_TRUE(r.has(std::string("TEXT=") + c.text)) << c.mode << "\n" << r.all();
    // The error depth is up while the box is shown: events are suppressed.
    EXPECT_TRUE(r.has("depth 1")) << r.all();
    EXPECT_FALSE(r.has("event delivered")) << r.all();
    if (std::string(c.mode) != "startup-fails") {
      EXPECT_TRUE(r.has("event suppressed")) << c.mode << "\n" << r.all();
    }
    EXPECT_FALSE(r.has("program returned 0"));
  }
}

TEST(RuntimeErrorBox, CorruptDescriptionIsFatal) {
  for (const char* mode : {"corrupt1", "corrupt3", "corrupt20", "corrupt40", "corrupt100", "corrupt-count"}) {
    FrameRun r = runProgram(mode);
    EXPECT_EQ(r.exitCode, 255) << mode << "\n" << r.all();
    EXPECT_TRUE(r.has("description refused")) << mode << "\n" << r.all();
    EXPECT_TRUE(r.has("TEXT=运行时出错!||错误信息：载入窗口模板数据段出错!|")) << mode << "\n" << r.all();
    EXPECT_TRUE(r.answered) << mode;
  }
}

}  // namespace
