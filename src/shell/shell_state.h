// The shell's one global record: the launch values, which window is current,
// the game address, the game window's flags, its saved bounds and the hotkey
// identifiers. Texts are runtime texts, empty (null) until set.
#pragma once

#include <string_view>

#include "frame/values.h"

namespace qelto::shell {

struct Bounds {
  int left = 0, top = 0, width = 0, height = 0;
};

// Which window the tray restores.
enum ActiveWindow : int { kLauncherActive = 0, kGameActive = 1 };

struct ShellState {
  int activeWindow = kLauncherActive;
  Text platformWord = nullptr;
  Text siteHost = nullptr;
  Text clientTitle = nullptr;
  Text clientVersion = nullptr;
  Text signKey = nullptr;
  Text launchTime = nullptr;
  Text terminalId = nullptr;
  Text launchSign = nullptr;
  Text launchAddress = nullptr;
  Text gameAddress = nullptr;
  bool hideHintShown = false;
  bool bossHidden = false;
  bool fullScreen = false;
  Bounds savedBounds;
  int hotkeyRefresh = 0, hotkeyFullScreen = 0, hotkeyBoss = 0, hotkeyEscape = 0;
};

ShellState& shellState();

// Replaces a text field with a new runtime text holding `value`, releasing the previous one.
void setText(Text& field, std::string_view value);

// The shell's exit-cleanup routine: releases every text the record holds.
void releaseShellTexts();

}  // namespace qelto::shell
