/*
 * Wraps the runtime calls the shell handlers use. The two declared DLL commands are called by
 * their index, with every argument packed as an integer. The load-form command gets a form
 * reference, an empty owner and the modal flag. The game window's title hint and the refresh
 * question are GBK texts. showCurrentWindow reads the shared shell state to pick the launcher or
 * the game window, then sets its position and visibility.
 */
#include "shell/shell_calls.h"

#include "commands/load_form_command.h"
#include "frame/runtime.h"
#include "platform/gbk.h"
#include "shell/form_ids.h"
#include "shell/runtime_calls.h"
#include "shell/shell_state.h"

namespace qelto::shell {

namespace {
// The program's DLL commands, in the order the program header declares them.
constexpr std::uint32_t kFindWindowA = 0;
constexpr std::uint32_t kShowWindow = 1;
}  // namespace

std::intptr_t findWindowByTitle(std::string_view title) {
  // A string_view need not end in a zero byte, so the title is copied into a terminated buffer
  // that lives until the call returns.
  std::string t(title);
  // The leading 0 leaves the window class open, so only the title selects the window.
  const std::intptr_t args[] = {0, reinterpret_cast<std::intptr_t>(t.c_str())};
  return callDllCommand(kFindWindowA, args);
}

void showWindowCommand(std::intptr_t window, int command) {
  const std::intptr_t args[] = {window, command};
  callDllCommand(kShowWindow, args);
}

bool loadForm(std::uint32_t form, std::uint32_t window, bool modal) {
  return call(commands::LoadForm, {formRef(form, window), TypedValue{}, makeBool(modal)}).asBool();
}

std::string gameTitleSuffix(int spaces) {
  return std::string(static_cast<std::size_t>(spaces), ' ') +
         std::string("快捷键:F5刷新游戏 / F11切换全屏 / Ctrl+F11老板键 快速静音隐藏,再按一次显示"_gbk);
}

bool askRefresh() {
  return ask("是否刷新本页面,如果在副本中会有可能会丢失任务或者重新任务\r\n确认刷新"_gbk, kOkCancelDefaultCancel) ==
         kAnswerOk;
}

void showCurrentWindow() {
  const ShellState& s = shellState();
  std::uint32_t form = 0, window = 0;
  if (s.activeWindow == kLauncherActive) {
    form = launcher::kForm, window = launcher::kWindow;
  } else if (s.activeWindow == kGameActive) {
    form = game::kForm, window = game::kWindow;
  } else {
    return;
  }
  writeInt(form, window, property::kPosition, position::kNormal);
  writeBool(form, window, property::kVisible, true);
}

}  // namespace qelto::shell
