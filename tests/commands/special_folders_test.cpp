/*
 * Checks that commands::specialFolder maps the numbers 1 to 11 to folder paths that end in "/",
 * and answers an empty string for 0, 12 and -1. The expected paths come from the XDG locations of
 * a throwaway home. A file-scope object creates that home and sets the environment before the test
 * runs, and removes it at exit.
 */
#include "commands/special_folders.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/gbk.h"

using namespace qelto;
namespace fs = std::filesystem;

namespace {

// GLib reads the XDG locations once per process, so the environment is set up
// before any test runs: a home with Chinese documents and desktop folders.
struct XdgHome {
  XdgHome() {
    std::string pattern = (fs::temp_directory_path() / "xdg-XXXXXX").string();
    // mkdtemp fills in the XXXXXX inside the buffer it is given, so the writable pattern.data() is
    // passed rather than a literal.
    root = mkdtemp(pattern.data());
    fs::create_directories(root / "config");
    // The desktop and documents entries point under $HOME, so cases 3 and 1 expect those names
    // below the root, converted to GBK.
    std::ofstream(root / "config" / "user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/桌面\"\n"
                                                         "XDG_DOCUMENTS_DIR=\"$HOME/文档\"\n";
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    // The data directory is never created here, so the last check can tell whether specialFolder
    // made any folders.
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);  // no trailing "/": one is added
    setenv("TMPDIR", (root / "tmp").c_str(), 1);
  }
  ~XdgHome() { fs::remove_all(root); }
  fs::path root;
};

// Built during static initialisation, so the environment is already in place when the test first
// asks GLib for a location.
const XdgHome home;

}  // namespace

TEST(SpecialFolder, ElevenNumbersEndInASeparator) {
  std::string r = home.root.string();
  struct Case {
    int number;
    std::string folder;
  } cases[] = {
      {1, r + "/" + std::string("文档"_gbk) + "/"},
      {2, r + "/data/favorites/"},
      {3, r + "/" + std::string("桌面"_gbk) + "/"},
      {4, r + "/data/fonts/"},
      {5, r + "/data/applications/"},
      {6, r + "/data/applications/"},
      {7, r + "/config/autostart/"},
      {8, r + "/data/"},
      {9, "/usr/"},
      {10, "/usr/lib/"},
      {11, r + "/tmp/"},
      {0, ""},
      {12, ""},
      {-1, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(commands::specialFolder(c.number), c.folder) << c.number;
  // The data directory must still be missing after all the calls, so specialFolder only builds
  // paths.
  EXPECT_FALSE(fs::exists(home.root / "data")) << "folders are named, not created";
}
