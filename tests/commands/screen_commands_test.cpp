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
  // The X server counts its own pixels; the commands answer logical ones, scale × scale of them each.
  const int scale = qelto::testing::displayScale();
  int width = 0, height = 0;
  ASSERT_EQ(std::sscanf(run("xdotool getdisplaygeometry").c_str(), "%d %d", &width, &height), 2);
  EXPECT_EQ(call(commands::ScreenWidth), width / scale);
  EXPECT_EQ(call(commands::ScreenHeight), height / scale);

  // Every device pixel of a logical one (the last of them too) reads as that logical pixel.
  for (auto [x, y] : {std::pair{123, 456}, std::pair{0, 0}, std::pair{width / scale - 1, height / scale - 1}})
    for (int within : {0, scale - 1}) {
      std::string at = std::to_string(x * scale + within) + " " + std::to_string(y * scale + within);
      ASSERT_EQ(std::system(("xdotool mousemove " + at).c_str()), 0);
      EXPECT_EQ(call(commands::CursorX), x) << at;
      EXPECT_EQ(call(commands::CursorY), y) << at;
    }
}
