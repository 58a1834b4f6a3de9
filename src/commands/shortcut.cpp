/*
 * Turns a shortcut request into a freedesktop desktop entry. The link name gets a .desktop
 * extension and becomes a native path, and its base name becomes the entry's name. Target and
 * working folder are made absolute, GBK texts become UTF-8, and a picture beside the target
 * becomes the icon when one exists. The command routine only gathers the optional arguments before
 * calling createShortcut.
 */
#include "commands/shortcut.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/desktop_entry.h"
#include "platform/gbk.h"
#include "platform/native_paths.h"

namespace qelto::commands {

namespace {

constexpr std::string_view kLinkExtension = ".lnk";
constexpr std::string_view kEntryExtension = ".desktop";

bool endsWithLinkExtension(std::string_view name) {
  if (name.size() < kLinkExtension.size()) return false;
  std::string_view tail = name.substr(name.size() - kLinkExtension.size());
  // Only the link name's bytes are lowered; the extension constant is already lower case, so
  // ".LNK" and ".Lnk" both match.
  return std::equal(tail.begin(), tail.end(), kLinkExtension.begin(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

std::string absolute(std::string path) {
  // An empty or already rooted path is returned as is; if the current folder cannot be read, the
  // relative path is kept.
  if (path.empty() || path.front() == '/') return path;
  std::error_code error;
  std::filesystem::path current = std::filesystem::current_path(error);
  return error ? path : (current / path).string();
}

}  // namespace

std::string shortcutFileName(std::string_view link) {
  std::string name(link);
  // The dot test covers the whole path, so a folder with a dot, as in "a.b/Tool", leaves the
  // dotless name "Tool" without an extension.
  if (name.find('.') == std::string::npos) return name + std::string(kEntryExtension);
  if (endsWithLinkExtension(name)) return name.substr(0, name.size() - kLinkExtension.size()) + std::string(kEntryExtension);
  return name;
}

bool createShortcut(std::string_view link, std::string_view target, std::optional<std::string_view> description,
                    std::optional<std::string_view> arguments, std::optional<std::string_view> workingFolder) {
  if (link.empty() || target.empty()) return false;
  std::string file = platform::nativePath(shortcutFileName(link));
  platform::DesktopEntry entry;
  std::string base = file.substr(file.rfind('/') + 1);  // npos + 1 == 0
  // Example: a file ".../Tool.desktop" gives the entry name "Tool"; a name kept without that
  // extension is used whole.
  entry.name = base.ends_with(kEntryExtension) ? base.substr(0, base.size() - kEntryExtension.size()) : base;
  entry.program = absolute(platform::nativePath(target));
  if (description) entry.comment = gbk::toUtf8(*description);
  if (arguments) entry.arguments = platform::splitCommandLine(gbk::toUtf8(*arguments));
  if (workingFolder) entry.workingFolder = absolute(platform::nativePath(*workingFolder));
  // The shortcut shows its target's icon: on this platform a picture beside the program, named after it.
  std::error_code error;
  std::string icon = entry.program + ".png";
  if (std::filesystem::is_regular_file(icon, error)) entry.icon = icon;
  return platform::writeDesktopEntry(file, entry);
}

}  // namespace qelto::commands

namespace qelto::commands {

void CreateShortcut(TypedValue* result, int argCount, TypedValue* args) {
  auto optionalText = [&](int i) -> std::optional<std::string_view> {
    if (i >= argCount || isOmitted(args[i])) return std::nullopt;
    return textOf(args[i]);
  };
  std::string_view link = argCount >= 1 ? textOf(args[0]) : std::string_view();
  std::string_view target = argCount >= 2 ? textOf(args[1]) : std::string_view();
  // With fewer than five arguments, arguments and working folder are dropped even when a fourth
  // argument was passed.
  bool five = argCount >= 5;
  *result = makeBool(createShortcut(link, target, optionalText(2), five ? optionalText(3) : std::nullopt,
                                    five ? optionalText(4) : std::nullopt));
}

}  // namespace qelto::commands
