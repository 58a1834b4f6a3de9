// GameForm's handlers: set-up and tear-down, layout, hotkeys and the boss
// key, the page command bridge, the title and new windows.
#include "commands/form_commands.h"
#include "commands/hotkeys.h"
#include "controls/sys_volume.h"
#include "forms/client/client_data.h"
#include "platform/gbk.h"
#include "shell/form_ids.h"
#include "shell/handlers.h"
#include "shell/runtime_calls.h"
#include "shell/shell_calls.h"
#include "shell/shell_state.h"
#include "shell/subroutines.h"

namespace qelto::shell {

namespace {

constexpr int kSpeakersLine = 4;
constexpr int kHide = 0;
constexpr int kShowNormal = 1;
// layOutBrowser leaves this much of the window's height below the browser: a window 600 high gets
// a browser 570 high.
constexpr int kWindowedBrowserMargin = 30;

// The same table drives registration and unregistration, so each stored id is paired with its key
// through the pointer-to-member field.
struct Hotkey {
  // The ShellState field that receives the id RegisterHotkey returns; OnHotkey compares against
  // it, and OnGameDestroyed unregisters it.
  int ShellState::*field;
  int modifiers;
  int keyCode;
};
// Registered in this order: F5, F11, Ctrl+F11, Esc.
constexpr Hotkey kHotkeys[] = {
    {&ShellState::hotkeyRefresh, 0, 116},
    {&ShellState::hotkeyFullScreen, 0, 122},
    {&ShellState::hotkeyBoss, 1, 122},
    {&ShellState::hotkeyEscape, 0, 27},
};

TypedValue volume() { return makeItemRef(game::kForm, game::kVolume); }

void setMute(bool on) { call(controls::SetMute, {volume(), makeBool(on)}); }

std::int32_t windowHandleOf(std::uint32_t item) {
  return call(commands::WindowHandle, {makeItemRef(game::kForm, item)}).asInt();
}

// The browser matches the window's width and takes its height less the margin; the double is
// truncated back to an integer.
void layOutBrowser() {
  using namespace property;
  writeInt(game::kForm, game::kBrowser, kWidth, readInt(game::kForm, game::kWindow, kWidth));
  double height = static_cast<double>(readInt(game::kForm, game::kWindow, kHeight)) - kWindowedBrowserMargin;
  writeInt(game::kForm, game::kBrowser, kHeight, static_cast<std::int32_t>(height));
}

// Reloads by writing the address OnLauncherNavigate stored back into the browser's URL.
void reloadGame() { writeText(game::kForm, game::kBrowser, property::kUrl, textView(shellState().gameAddress)); }

// Hides or shows the game window and mutes or unmutes to match, with bossHidden recording which
// state it is in.
void bossKey() {
  ShellState& s = shellState();
  // The caption changes with the page title, so the window is looked up by its current caption on
  // every call.
  std::intptr_t window = findWindowByTitle(readText(game::kForm, game::kWindow, property::kCaption));
  if (!s.bossHidden) {
    showWindowCommand(window, kHide);
    s.bossHidden = true;
    setMute(true);
  } else {
    showWindowCommand(window, kShowNormal);
    s.bossHidden = false;
    setMute(false);
  }
}

}  // namespace

HandlerResult OnGameCreated(HandlerArguments) {
  using namespace property;
  ShellState& s = shellState();
  // OnTrayExitChosen asks for confirmation only while this is set.
  s.activeWindow = kGameActive;
  // Reset per game form, so the hiding hint in OnGameNavigate shows once for each game window.
  s.hideHintShown = false;
  writeBytes(game::kForm, game::kWindow, kIcon, client::constantByteSet(constants::kProgramIcon));
  writeText(game::kForm, game::kBrowser, kUrl, textView(s.gameAddress));
  writeText(game::kForm, game::kWindow, kCaption, std::string(textView(s.clientTitle)) + gameTitleSuffix(21));
  // The window and receiver handles are fetched again on each pass; the ids land in the fields
  // OnHotkey checks.
  for (const Hotkey& h : kHotkeys) {
    std::int32_t window = windowHandleOf(game::kWindow);
    std::int32_t receiver = windowHandleOf(game::kLabel);
    s.*h.field = call(commands::RegisterHotkey, {makeInt(window), makeInt(receiver), makeInt(h.modifiers),
                                                 makeInt(h.keyCode)})
                     .asInt();
  }
  layOutBrowser();
  // The launcher stays hidden while the game is open; OnGameDestroyed shows it again.
  writeBool(launcher::kForm, launcher::kWindow, kVisible, false);
  s.bossHidden = false;
  call(controls::OpenMixerLine, {volume(), makeInt(kSpeakersLine)});
  return {};
}

HandlerResult OnGameResized(HandlerArguments) {
  layOutBrowser();
  return {};
}

HandlerResult OnGameDestroyed(HandlerArguments) {
  ShellState& s = shellState();
  s.activeWindow = kLauncherActive;
  // Unregisters with the ids stored at creation, against the game window's handle.
  for (const Hotkey& h : kHotkeys) {
    call(commands::UnregisterHotkey, {makeInt(windowHandleOf(game::kWindow)), makeInt(s.*h.field)});
  }
  writeBool(launcher::kForm, launcher::kWindow, property::kVisible, true);
  return {};
}

HandlerResult OnGameShown(HandlerArguments) {
  setMute(false);
  return {};
}

HandlerResult OnHotkey(HandlerArguments args) {
  const ShellState& s = shellState();
  // The first argument is the id of the hotkey that fired; without arguments it is 0.
  int k = args.empty() ? 0 : static_cast<std::int32_t>(args[0]);
  // The checks are independent, not else-if: F11 and Esc both toggle full screen, and every
  // matching id runs its action.
  if (k == s.hotkeyFullScreen) ToggleFullScreen();
  if (k == s.hotkeyRefresh && askRefresh()) reloadGame();
  if (k == s.hotkeyEscape) ToggleFullScreen();
  if (k == s.hotkeyBoss) bossKey();
  return {};
}

// Every recognised page command, including those with no action, cancels the navigation through
// refuse(); only "no" lets it proceed.
HandlerResult OnGameNavigate(HandlerArguments) {
  ShellState& s = shellState();
  std::intptr_t window = findWindowByTitle(readText(game::kForm, game::kWindow, property::kCaption));
  std::string_view command = ClassifyPageCommand(readText(game::kForm, game::kBrowser, property::kUrl));
  if (command == "no") return {};
  // Hiding works like the boss key's hide, and setting bossHidden lets the next boss key show the
  // window again.
  if (command == "hiddon") {
    if (!s.hideHintShown) {
      ask("按CTRL+F11重新显示,或者双击右下角图标显示游戏页面"_gbk, kOkOnly);
      s.hideHintShown = true;
    }
    showWindowCommand(window, kHide);
    s.bossHidden = true;
    setMute(true);
  } else if (command == "full") {
    ToggleFullScreen();
  } else if (command == "refresh") {
    if (askRefresh()) reloadGame();
  }
  // "max", "min" and "exit" are swallowed without an action.
  return refuse();
}

HandlerResult OnGameTitleChanged(HandlerArguments) {
  std::string title = readText(game::kForm, game::kBrowser, property::kPageTitle);
  writeText(game::kForm, game::kWindow, property::kCaption, title + gameTitleSuffix(20));
  return {};
}

// Refusing keeps the game form open; any other answer lets it close.
HandlerResult OnGameCanClose(HandlerArguments) {
  if (ask("是否退出当前游戏,如果在副本里面有可能任务失败\r\n确认退出"_gbk, kOkCancelDefaultCancel) == kAnswerCancel) {
    return refuse();
  }
  return {};
}

}  // namespace qelto::shell
