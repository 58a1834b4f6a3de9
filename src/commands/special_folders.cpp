/*
 * Converts a platform special-folder path into the runtime's path form with a trailing separator,
 * so callers can append file names directly.
 */
#include "commands/special_folders.h"

#include "platform/native_paths.h"
#include "platform/xdg_folders.h"

namespace qelto::commands {

std::string specialFolder(int number) {
  std::string folder = platform::runtimePath(platform::specialFolderPath(number));
  // An empty path stays empty, so the command then returns an empty text.
  if (folder.empty()) return folder;
  if (folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder;
}

}  // namespace qelto::commands

namespace qelto::commands {

void SpecialFolder(TypedValue* result, int argCount, TypedValue* args) {
  *result = makeText(newText(specialFolder(argCount >= 1 ? toInt32(args[0]) : 0)));
}

}  // namespace qelto::commands
