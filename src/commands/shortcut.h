// CreateShortcut: a desktop shortcut to a program, as a freedesktop desktop entry.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "frame/values.h"

namespace qelto::commands {

// The file the shortcut is written to: a name without any "." gets
// ".desktop", a name ending in ".lnk" (any letter case) has it replaced by
// ".desktop" (the desktop starts only entries named so); any other name is
// used as it is.
std::string shortcutFileName(std::string_view link);

// Writes a shortcut `link` that starts `target` with the arguments of the
// command-line text `arguments` in `workingFolder`, described by
// `description`. All texts are GBK; "\" and "/" both separate folders.
// The shortcut's name is the link file's name without its extension; its
// icon is the target's: the file target + ".png" when it exists.
bool createShortcut(std::string_view link, std::string_view target, std::optional<std::string_view> description,
                    std::optional<std::string_view> arguments, std::optional<std::string_view> workingFolder);

// Command routine: CreateShortcut (text link file; text target; optional text
// description; optional text arguments; optional text working folder) -> bool.
// The arguments and the working folder count only when five arguments are passed.
void CreateShortcut(TypedValue* result, int argCount, TypedValue* args);

}  // namespace qelto::commands
