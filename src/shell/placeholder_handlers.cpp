// Stand-ins for the shell's handlers until each is built: they do nothing, so
// the forms show and behave as the form engine alone makes them. The
// launcher's creation handler already gives the launcher its outline.
#include "commands/form_commands.h"
#include "forms/client/client_data.h"
#include "forms/engine.h"
#include "shell/handlers.h"

namespace qelto::shell {

HandlerResult OnLauncherCreated(HandlerArguments) {
  commands::shapeWindowByPicture(forms::Engine::instance().formWindow(0x52010001),
                                 client::constantBytes(constants::kShapeMask), commands::kDefaultShapeKey);
  return {};
}
HandlerResult OnTrayNotify(HandlerArguments) { return {}; }
HandlerResult OnMinimiseClicked(HandlerArguments) { return {}; }
HandlerResult OnCloseClicked(HandlerArguments) { return {}; }
HandlerResult OnShowWindowChosen(HandlerArguments) { return {}; }
HandlerResult OnVisitSiteChosen(HandlerArguments) { return {}; }
HandlerResult OnTrayExitChosen(HandlerArguments) { return {}; }
HandlerResult OnLauncherNavigate(HandlerArguments) { return {}; }

HandlerResult OnGameCreated(HandlerArguments) { return {}; }
HandlerResult OnGameCanClose(HandlerArguments) { return {}; }
HandlerResult OnGameDestroyed(HandlerArguments) { return {}; }
HandlerResult OnGameResized(HandlerArguments) { return {}; }
HandlerResult OnGameShown(HandlerArguments) { return {}; }
HandlerResult OnHotkey(HandlerArguments) { return {}; }
HandlerResult OnGameNavigate(HandlerArguments) { return {}; }
HandlerResult OnGameTitleChanged(HandlerArguments) { return {}; }
HandlerResult OnGameNewWindow(HandlerArguments) { return {}; }

HandlerResult OnCloseDialogCreated(HandlerArguments) { return {}; }
HandlerResult OnCloseCancel(HandlerArguments) { return {}; }
HandlerResult OnCloseExit(HandlerArguments) { return {}; }
HandlerResult OnCloseMinimiseToTray(HandlerArguments) { return {}; }

HandlerResult OnSplashCreated(HandlerArguments) { return {}; }
HandlerResult OnSplashPictureDown(HandlerArguments) { return {}; }

void ExitCleanup() {}

}  // namespace qelto::shell
