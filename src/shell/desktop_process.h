// What a desktop user expects of the program before its first window:
// --version and --help answered without a display, the process named
// qelto-client whatever its file is called, and one client per display,
// where a later start brings the running client's current window forward.
#pragma once

#include <optional>
#include <string>

namespace qelto::shell {

// The program's name in process lists, window classes and its desktop entry.
inline constexpr const char* kProgramName = "qelto-client";

// UTF-8 texts of --version and --help.
std::string versionText();
std::string helpText();

// Runs before anything else in main: answers --version and --help, names the
// process, and claims the display for this client or hands the start over to
// the running one. An exit code when the process must end now.
std::optional<int> startDesktopProcess(int argc, char** argv);

}  // namespace qelto::shell
