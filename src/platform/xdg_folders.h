// The folders the runtime's special-folder numbers stand for, on XDG directories.
#pragma once

#include <string>

namespace qelto::platform {

// The folder for a special-folder number, as a UTF-8 path (not created):
//  1 documents (XDG_DOCUMENTS_DIR, else the home folder)
//  2 favourites ($XDG_DATA_HOME/favorites; the desktop has no such folder of its own)
//  3 desktop (XDG_DESKTOP_DIR, else ~/Desktop)
//  4 fonts ($XDG_DATA_HOME/fonts, the user's font folder)
//  5 start menu and 6 its programs ($XDG_DATA_HOME/applications)
//  7 start-up programs ($XDG_CONFIG_HOME/autostart)
//  8 application data ($XDG_DATA_HOME)
//  9 the system's folder (/usr) and 10 its libraries (/usr/lib)
// 11 the temporary folder ($TMPDIR, else /tmp)
// Empty for any other number. The XDG locations are read once per process.
std::string specialFolderPath(int number);

}  // namespace qelto::platform
