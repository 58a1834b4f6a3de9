#include "commands/screen_commands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/gui.h"
#include "live_display.h"

using namespace qelto;

namespace {

using qelto::testing::run;

int call(CommandRoutine routine) {
  TypedValue result{};
  routine(&result, 0, nullptr);
  EXPECT_EQ(result.type, type::kInt);
  return static_cast<int>(result.low);
}

}  // namespace

TEST(ScreenCommands, AgreeWithTheXServer) {
  ASSERT_TRUE(platform::initializeGui());
  int width = 0, height = 0;
  ASSERT_EQ(std::sscanf(run("xdotool getdisplaygeometry").c_str(), "%d %d", &width, &height), 2);
  EXPECT_EQ(call(commands::ScreenWidth), width);
  EXPECT_EQ(call(commands::ScreenHeight), height);

  for (auto [x, y] : {std::pair{123, 456}, std::pair{0, 0}, std::pair{width - 1, height - 1}}) {
    ASSERT_EQ(std::system(("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y)).c_str()), 0);
    EXPECT_EQ(call(commands::CursorX), x);
    EXPECT_EQ(call(commands::CursorY), y);
  }
}
