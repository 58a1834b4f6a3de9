// The shell's event handlers: one function for each handler name the client's
// forms bind (src/forms/client/forms.src), and the handler table that the
// form description's handler offsets count in.
#pragma once

#include <cstdint>
#include <span>

#include "forms/event_dispatch.h"
#include "frame/program.h"

namespace qelto::shell {

using forms::HandlerResult;
using HandlerArguments = std::span<const std::uint64_t>;

// LauncherForm
HandlerResult OnLauncherCreated(HandlerArguments args);
HandlerResult OnTrayNotify(HandlerArguments args);  // 1 left click, 2 left double-click, 3 right click
HandlerResult OnMinimiseClicked(HandlerArguments args);
HandlerResult OnCloseClicked(HandlerArguments args);
HandlerResult OnShowWindowChosen(HandlerArguments args);
HandlerResult OnVisitSiteChosen(HandlerArguments args);
HandlerResult OnTrayExitChosen(HandlerArguments args);
HandlerResult OnLauncherNavigate(HandlerArguments args);

// GameForm
HandlerResult OnGameCreated(HandlerArguments args);
HandlerResult OnGameCanClose(HandlerArguments args);
HandlerResult OnGameDestroyed(HandlerArguments args);
HandlerResult OnGameResized(HandlerArguments args);
HandlerResult OnGameShown(HandlerArguments args);
HandlerResult OnHotkey(HandlerArguments args);
HandlerResult OnGameNavigate(HandlerArguments args);
HandlerResult OnGameTitleChanged(HandlerArguments args);
HandlerResult OnGameNewWindow(HandlerArguments args);

// CloseDialog
HandlerResult OnCloseDialogCreated(HandlerArguments args);
HandlerResult OnCloseCancel(HandlerArguments args);
HandlerResult OnCloseExit(HandlerArguments args);
HandlerResult OnCloseMinimiseToTray(HandlerArguments args);

// SplashForm
HandlerResult OnSplashCreated(HandlerArguments args);
HandlerResult OnSplashPictureDown(HandlerArguments args);  // x, y, key state

// The exit-cleanup routine the start routine registers.
void ExitCleanup();

// The handler table, in the order of the forms' handler declarations.
HandlerTable handlerTable();

}  // namespace qelto::shell
