#include "shell/desktop_process.h"

#include <glib.h>
#include <sys/prctl.h>

#include <cstdio>
#include <cstring>

#include "commands/form_commands.h"
#include "forms/client/client_data.h"
#include "platform/gbk.h"
#include "platform/single_instance.h"
#include "platform/window.h"
#include "shell/form_ids.h"
#include "shell/launch.h"
#include "shell/shell_calls.h"
#include "shell/shell_state.h"

namespace qelto::shell {

namespace {

// The X selection that marks the display's running client.
constexpr const char* kInstanceSelection = "_QELTO_CLIENT";

std::string siteHost() {
  return std::string(siteHostPrefix()) + std::string(platformWordConstant()) + std::string(siteHostSuffix());
}

std::string clientTitle() {
  return gbk::toUtf8(std::string(platformWordConstant()) +
                               std::string(client::constantText(constants::kTitleSuffix)));
}

// The window a later start brings forward: the current form's window, shown
// normally as the tray's "show" does; before the launcher exists, the newest
// visible top-level window of ours.
void bringCurrentWindowForward() {
  const bool game = shellState().activeWindow == kGameActive;
  platform::WindowHandle window = commands::referencedWindow(
      formRef(game ? game::kForm : launcher::kForm, game ? game::kWindow : launcher::kWindow));
  if (window) {
    showCurrentWindow();
  } else {
    for (platform::WindowHandle w : platform::topLevelWindows())
      if (platform::isVisible(w)) window = w;
  }
  if (!window) return;
  platform::placeWindow(window, platform::ZPlace::Top);
  platform::activateWindow(window);
}

}  // namespace

std::string versionText() {
  return std::string(kProgramName) + " " + std::string(client::constantText(constants::kVersion)) + "\n" +
         "site " + siteHost() + "\n";
}

std::string helpText() {
  return "Usage: " + std::string(kProgramName) + " [--help | --version]\n\n" + "Starts the " + clientTitle() +
         " game client of the site " + siteHost() + ".\n" +
         "The launcher shows the platform's client page; each game server opens in a\n"
         "game window of its own. One client runs on a display: starting it again\n"
         "brings the running client's window to the front.\n\n"
         "  --help     show this help and exit\n"
         "  --version  show the version and the site host, and exit\n";
}

std::optional<int> startDesktopProcess(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-V") == 0) {
      std::fputs(versionText().c_str(), stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(helpText().c_str(), stdout);
      return 0;
    }
  }
  // A copy of the program under another file name still shows as the client.
  prctl(PR_SET_NAME, kProgramName, 0, 0, 0);
  g_set_prgname(kProgramName);
  switch (platform::claimSingleInstance(kInstanceSelection, [](const std::string&) { bringCurrentWindowForward(); })) {
    case platform::InstanceRole::First:
      return std::nullopt;
    case platform::InstanceRole::NoDisplay:
      // Nothing can be shown: say so instead of letting the toolkit abort later.
      std::fprintf(stderr, "%s: cannot open the display\n", kProgramName);
      return 1;
    case platform::InstanceRole::Forwarded:
      return 0;
    case platform::InstanceRole::NoAnswer:
      std::fprintf(stderr, "%s: a client already runs on this display but does not answer\n", kProgramName);
      return 1;
  }
  return std::nullopt;
}

}  // namespace qelto::shell
