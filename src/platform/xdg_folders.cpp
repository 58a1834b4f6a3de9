/*
 * Maps special-folder numbers to paths through GLib's user and system directory calls, joining
 * names with g_build_filename and freeing its result.
 */
#include "platform/xdg_folders.h"

#include <glib.h>

namespace qelto::platform {

namespace {

std::string join(const char* folder, const char* name) {
  gchar* path = g_build_filename(folder, name, nullptr);
  std::string result = path;
  g_free(path);
  return result;
}

std::string userDirectory(GUserDirectory which, const char* fallback) {
  // When GLib has no such special directory, falls back to the home folder, with the fallback name
  // appended when one is given: desktop gives home/Desktop, documents the home folder itself.
  if (const char* dir = g_get_user_special_dir(which)) return dir;
  return fallback ? join(g_get_home_dir(), fallback) : std::string(g_get_home_dir());
}

}  // namespace

std::string specialFolderPath(int number) {
  switch (number) {
    case 1:
      return userDirectory(G_USER_DIRECTORY_DOCUMENTS, nullptr);
    case 2:
      return join(g_get_user_data_dir(), "favorites");
    case 3:
      return userDirectory(G_USER_DIRECTORY_DESKTOP, "Desktop");
    case 4:
      return join(g_get_user_data_dir(), "fonts");
    case 5:
    // 5 and 6 give the same folder.
    case 6:
      return join(g_get_user_data_dir(), "applications");
    case 7:
      return join(g_get_user_config_dir(), "autostart");
    case 8:
      return g_get_user_data_dir();
    case 9:
      return "/usr";
    case 10:
      return "/usr/lib";
    case 11:
      return g_get_tmp_dir();
    default:
      // Any other number gives an empty path.
      return {};
  }
}

}  // namespace qelto::platform
