// CloseDialog's and SplashForm's handlers.
#include "commands/delay_command.h"
#include "commands/form_commands.h"
#include "controls/tray.h"
#include "frame/runtime.h"
#include "platform/tray_icon.h"
#include "shell/form_ids.h"
#include "shell/handlers.h"
#include "shell/runtime_calls.h"
#include "shell/shell_calls.h"
#include "shell/shell_state.h"

namespace qelto::shell {

namespace {
constexpr int kHide = 0;
constexpr int kSplashMilliseconds = 1000;

void closeDialog() { call(commands::DestroyForm, {formRef(closedialog::kForm, closedialog::kWindow)}); }
}  // namespace

HandlerResult OnCloseDialogCreated(HandlerArguments) { return {}; }

HandlerResult OnCloseCancel(HandlerArguments) {
  showCurrentWindow();
  closeDialog();
  return {};
}

HandlerResult OnCloseExit(HandlerArguments) { endProgram(0); }

HandlerResult OnCloseMinimiseToTray(HandlerArguments) {
  // The icon stays registered when its notification area goes away: ask for a host too.
  if (controls::trayIconShown(launcher::kForm) && platform::currentTrayHost() != platform::TrayHost::None) {
    std::intptr_t window = findWindowByTitle(textView(shellState().clientTitle));
    showWindowCommand(window, kHide);
  } else {
    // No notification area shows the icon: a hidden launcher could not be found again.
    writeInt(launcher::kForm, launcher::kWindow, property::kPosition, position::kMinimised);
  }
  closeDialog();
  return {};
}

HandlerResult OnSplashCreated(HandlerArguments) {
  writeBool(splash::kForm, splash::kWindow, property::kVisible, true);
  writeInt(splash::kForm, splash::kWindow, property::kPosition, position::kCentred);
  call(commands::Delay, {makeInt(kSplashMilliseconds)});
  writeBool(launcher::kForm, launcher::kWindow, property::kVisible, true);
  return {};
}

HandlerResult OnSplashPictureDown(HandlerArguments) { return {}; }

}  // namespace qelto::shell
