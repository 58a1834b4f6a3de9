// Freedesktop desktop entries: the desktop's shortcuts to programs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qelto::platform {

// Everything in UTF-8; program and workingFolder are absolute paths.
struct DesktopEntry {
  std::string name;
  std::string program;
  std::vector<std::string> arguments;
  std::optional<std::string> comment;
  std::optional<std::string> workingFolder;
  std::optional<std::string> icon;  // an icon file's absolute path
};

// The text of the entry: an application started without a terminal, its Exec
// line quoted so that the program receives exactly `arguments`.
std::string formatDesktopEntry(const DesktopEntry& entry);

// Writes the entry to `file` (replacing it) and marks it executable and, where
// the desktop keeps GIO metadata, trusted, as desktops require before they
// start a shortcut found on the desktop.
bool writeDesktopEntry(const std::string& file, const DesktopEntry& entry);

// Splits a command-line text into arguments by the platform's own rules:
// blanks separate, double quotes group, "\"" is a quote, backslashes are
// literal unless they precede a quote (2n backslashes and a quote: n
// backslashes, the quote groups; 2n+1: n backslashes and a literal quote).
std::vector<std::string> splitCommandLine(std::string_view line);

}  // namespace qelto::platform
