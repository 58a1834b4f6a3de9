// LauncherForm's handlers: start-up, the tray icon and its menu, the
// minimise and close buttons, and the game-server links of its browser.
#include "commands/datetime_commands.h"
#include "commands/delay_command.h"
#include "commands/disk_feature_code.h"
#include "commands/form_commands.h"
#include "commands/screen_commands.h"
#include "commands/text_commands.h"
#include "controls/tray.h"
#include "forms/client/client_data.h"
#include "frame/runtime.h"
#include "platform/gbk.h"
#include "platform/message_queue.h"
#include "platform/window.h"
#include "shell/form_ids.h"
#include "shell/handlers.h"
#include "shell/launch.h"
#include "shell/runtime_calls.h"
#include "shell/shell_calls.h"
#include "shell/shell_state.h"
#include "shell/subroutines.h"

namespace qelto::shell {

namespace {

constexpr int kTrayDoubleClick = 2;
constexpr int kTrayRightClick = 3;

// A binary-typed pointer to the icon bytes in the constant block, passed to SetTrayIcon.
TypedValue programIcon() { return makePointer(type::kBinary, client::constantByteSet(constants::kProgramIcon)); }

// The launcher has no close handler, and the hidden splash keeps the message
// loop alive: a launcher closed by the window manager or by Esc would leave a
// process with no window and no tray icon. Its destruction ends the program
// instead, through the runtime's end request, once the destruction is over.
void endProgramWithLauncher() {
  auto window = static_cast<platform::WindowHandle>(
      call(commands::WindowHandle, {formRef(launcher::kForm, launcher::kWindow)}).asInt());
  // With no handle no procedure is installed, and destroying the launcher does not end the
  // program.
  if (!window) return;
  // The old procedure is known only after replaceProcedure returns, so the lambda reads it through
  // a shared pointer it captures and that is filled afterwards.
  auto previous = std::make_shared<platform::WindowProcedure>();
  *previous = platform::replaceProcedure(
      window, [previous](platform::WindowHandle w, std::uint32_t id, platform::MessageParam a,
                         platform::MessageParam b) -> platform::MessageResult {
        // The original procedure runs first, so the window's own destruction handling finishes
        // before the end request is posted.
        platform::MessageResult r = platform::callProcedure(*previous, w, id, a, b);
        // During an exit already under way no second end request is posted.
        if (id == platform::msg::kFinalDestroy && !exiting()) {
          platform::postMessage(hiddenOwnerWindow(), kEndRequestMessage, 0);
        }
        return r;
      });
}

}  // namespace

HandlerResult OnLauncherCreated(HandlerArguments) {
  using namespace property;
  ShellState& s = shellState();
  s.activeWindow = kLauncherActive;
  // Set before computeLaunchValues, which builds every launch value from this word.
  setText(s.platformWord, platformWordConstant());
  call(commands::SetShapePicture, {formRef(launcher::kForm, launcher::kWindow),
                                   makePointer(type::kBinary, client::constantByteSet(constants::kShapeMask))});
  // The splash is loaded and then hidden; OnSplashCreated is what makes it, and after its delay
  // the launcher, visible.
  loadForm(splash::kForm, splash::kWindow, false);
  writeBool(splash::kForm, splash::kWindow, kVisible, false);
  std::int32_t machineCode = call(commands::DiskFeatureCode).asInt();
  double now = call(commands::Now).asDouble();
  computeLaunchValues(s, machineCode, now);
  // The browser opens the signed launch address that computeLaunchValues has just built.
  writeText(launcher::kForm, launcher::kBrowser, kUrl, textView(s.launchAddress));
  writeBool(launcher::kForm, launcher::kBrowser, kSilent, true);
  writeBool(launcher::kForm, launcher::kBrowser, kDisable, false);
  writeBool(launcher::kForm, launcher::kBrowser, kOffline, false);
  writeText(launcher::kForm, launcher::kWindow, kCaption, textView(s.clientTitle));
  OfferDesktopShortcut();
  std::string tip(textView(s.clientTitle));
  // tip is kept in a local string because textArg only views the text for the duration of the
  // call.
  call(controls::SetTrayIcon, {formRef(launcher::kForm, launcher::kWindow), programIcon(), textArg(tip)});
  // Installed last, once the launcher's window and its tray icon exist.
  endProgramWithLauncher();
  return {};
}

HandlerResult OnTrayNotify(HandlerArguments args) {
  // The first argument is the tray action; a single left click and a call without arguments do
  // nothing.
  int action = args.empty() ? 0 : static_cast<std::int32_t>(args[0]);
  if (action == kTrayDoubleClick) {
    showCurrentWindow();
  } else if (action == kTrayRightClick) {
    // The tray menu pops up at the cursor's current position.
    std::int32_t x = call(commands::CursorX).asInt();
    std::int32_t y = call(commands::CursorY).asInt();
    call(controls::PopupMenu, {formRef(launcher::kForm, launcher::kWindow), makeItemRef(launcher::kForm, launcher::kTrayMenu),
                               makeInt(x), makeInt(y)});
  }
  return {};
}

HandlerResult OnShowWindowChosen(HandlerArguments) {
  showCurrentWindow();
  return {};
}

HandlerResult OnMinimiseClicked(HandlerArguments) {
  writeInt(launcher::kForm, launcher::kWindow, property::kPosition, position::kMinimised);
  return {};
}

// The close button only opens CloseDialog; its handlers choose between cancelling, exiting and
// minimising to the tray.
HandlerResult OnCloseClicked(HandlerArguments) {
  loadForm(closedialog::kForm, closedialog::kWindow, true);
  return {};
}

HandlerResult OnTrayExitChosen(HandlerArguments) {
  // Outside a game it exits without asking; in a game any answer but OK returns and changes
  // nothing.
  if (shellState().activeWindow == kGameActive &&
      ask("是否退出游戏盒子?\r\n>>当前正在游戏中,如果在副本里面有可能任务失败\r\n>>确认退出 选择确定"_gbk,
          kOkCancelDefaultCancel) != kAnswerOk) {
    return {};
  }
  // SetTrayIcon without an icon argument is called before the program ends.
  call(controls::SetTrayIcon, {formRef(launcher::kForm, launcher::kWindow)});
  endProgram(0);
}

HandlerResult OnLauncherNavigate(HandlerArguments) {
  std::string address = readText(launcher::kForm, launcher::kBrowser, property::kUrl);
  // An address where FindText gives less than 1 for "go.asp" proceeds normally in the launcher.
  if (call(commands::FindText, {textArg(address), textArg("go.asp")}).asInt() < 1) return {};
  setText(shellState().gameAddress, readText(launcher::kForm, launcher::kBrowser, property::kUrl));
  loadForm(game::kForm, game::kWindow, false);
  // Refusing keeps the launcher on its own page while the game form opens the stored address.
  return refuse();
}

// Releases the shell's texts when the registered exit routine runs.
void ExitCleanup() { releaseShellTexts(); }

}  // namespace qelto::shell
