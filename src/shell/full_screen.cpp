/*
 * Switches the game window between its saved windowed bounds and a borderless window the size of
 * the screen. ToggleFullScreen flips the shared fullScreen flag first and branches on the new
 * value, saving the window's bounds on entry into ShellState so the exit branch can restore them.
 */
#include "commands/form_commands.h"
#include "commands/screen_commands.h"
#include "shell/form_ids.h"
#include "shell/runtime_calls.h"
#include "shell/shell_state.h"
#include "shell/subroutines.h"

namespace qelto::shell {

namespace {
constexpr int kNoBorder = 0;
constexpr int kSizableBorder = 1;
}  // namespace

void ToggleFullScreen() {
  using namespace property;
  ShellState& s = shellState();
  const TypedValue window = makeItemRef(game::kForm, game::kWindow);
  // The flag is flipped before the branch, so true here means full screen is being entered.
  s.fullScreen = !s.fullScreen;
  if (s.fullScreen) {
    // Saved only on entry; the exit branch moves the window back to whatever these held at the
    // last entry.
    s.savedBounds = {readInt(game::kForm, game::kWindow, kLeft), readInt(game::kForm, game::kWindow, kTop),
                     readInt(game::kForm, game::kWindow, kWidth), readInt(game::kForm, game::kWindow, kHeight)};
    writeInt(game::kForm, game::kWindow, kBorder, kNoBorder);
    std::int32_t width = call(commands::ScreenWidth).asInt();
    std::int32_t height = call(commands::ScreenHeight).asInt();
    // The window is placed at the screen origin, sized from ScreenWidth and ScreenHeight.
    call(commands::MoveControl, {window, makeInt(0), makeInt(0), makeInt(width), makeInt(height)});
    // The whole window, over the layout the move's Resized made.
    writeInt(game::kForm, game::kBrowser, kWidth, readInt(game::kForm, game::kWindow, kWidth));
    // OnGameResized's layOutBrowser leaves a 30-unit strip below the browser, so these writes
    // stretch it over the full height.
    writeInt(game::kForm, game::kBrowser, kHeight, readInt(game::kForm, game::kWindow, kHeight));
  } else {
    writeInt(game::kForm, game::kWindow, kBorder, kSizableBorder);
    const Bounds& b = s.savedBounds;
    // Restoring the bounds resizes the window, and the windowed layout with its margin then
    // applies again.
    call(commands::MoveControl, {window, makeInt(b.left), makeInt(b.top), makeInt(b.width), makeInt(b.height)});
  }
}

}  // namespace qelto::shell
