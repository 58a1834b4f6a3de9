// Addresses opened in the user's own web browser: the platform site from the
// tray menu, and what a game page tries to open in a new window.
#include "controls/hyper_linker.h"
#include "shell/form_ids.h"
#include "shell/handlers.h"
#include "shell/runtime_calls.h"
#include "shell/shell_calls.h"
#include "shell/shell_state.h"
#include "shell/subroutines.h"

namespace qelto::shell {

namespace {

void openInUsersBrowser(std::uint32_t form, std::uint32_t hyperlink, std::string_view address) {
  writeText(form, hyperlink, property::kWebAddress, address);
  call(controls::OpenLink, {makeItemRef(form, hyperlink)});
}

}  // namespace

HandlerResult OnVisitSiteChosen(HandlerArguments) {
  openInUsersBrowser(launcher::kForm, launcher::kHyperlink, textView(shellState().siteHost));
  return {};
}

HandlerResult OnGameNewWindow(HandlerArguments) {
  if (IsWebAddress(readText(game::kForm, game::kBrowser, property::kStatusText))) {
    openInUsersBrowser(game::kForm, game::kHyperlink, readText(game::kForm, game::kBrowser, property::kStatusText));
  }
  // The page never opens a window of its own.
  return refuse();
}

}  // namespace qelto::shell
