// A program whose start-up form closes itself in its Created handler ends
// normally: startup_program runs on the runtime frame with the form engine
// in a child process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_program.h"

namespace {

using qelto::testsupport::runChild;

TEST(StartupForm, ClosingItselfInCreatedEndsTheProgramNormally) {
  struct Case {
    const char* mode;
    std::vector<std::string> lines;
  };
  // The exit sequence (with the cleanup routine) runs after the start routine returns.
  const Case cases[] = {
      // Destroyed before the loop: no quit is posted, the loop finds no form window and returns at once.
      {"destroy",
       {"created", "destroyed, loop not entered", "start routine returned", "cleanup, form windows none",
        "program returned 0"}},
      // Closed from the loop: the load goes on (Moved), the last form window ends the loop.
      {"close",
       {"created", "moved", "destroyed, loop entered", "start routine returned", "cleanup, form windows none",
        "program returned 0"}},
  };
  for (const Case& c : cases) {
    auto r = runChild(STARTUP_PROGRAM, c.mode);
    EXPECT_FALSE(r.timedOut) << c.mode;
    EXPECT_EQ(r.exitCode, 0) << c.mode << "\n" << r.all();
    EXPECT_EQ(r.lines, c.lines) << c.mode;
  }
}

}  // namespace
