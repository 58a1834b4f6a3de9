// A shortcut's command line survives the desktop entry: the arguments split
// from any GBK text come back unchanged when the desktop parses the Exec line.
#include <glib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/desktop_entry.h"
#include "platform/gbk.h"
#include "platform/native_paths.h"

namespace {

// The desktop's own reading of Exec: "%%" is a "%", then shell-style quoting.
std::vector<std::string> parseExec(const std::string& exec) {
  std::string unfielded;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    if (exec[i] == '%' && i + 1 < exec.size() && exec[i + 1] == '%') ++i;
    unfielded += exec[i];
  }
  int argc = 0;
  gchar** argv = nullptr;
  if (!g_shell_parse_argv(unfielded.c_str(), &argc, &argv, nullptr)) abort();
  std::vector<std::string> out(argv, argv + argc);
  g_strfreev(argv);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.substr(0, text.find('\0'));  // a runtime text ends at its first NUL
  std::string utf8 = qelto::gbk::toUtf8(text);

  qelto::platform::DesktopEntry entry;
  entry.name = "shortcut";
  entry.program = qelto::platform::nativePath(text);
  if (entry.program.empty()) entry.program = "/bin/true";
  entry.arguments = qelto::platform::splitCommandLine(utf8);
  std::string file = qelto::platform::formatDesktopEntry(entry);

  GKeyFile* keys = g_key_file_new();
  if (!g_key_file_load_from_data(keys, file.data(), file.size(), G_KEY_FILE_NONE, nullptr)) abort();
  gchar* exec = g_key_file_get_string(keys, "Desktop Entry", "Exec", nullptr);
  if (!exec) abort();
  std::vector<std::string> expected{entry.program};
  expected.insert(expected.end(), entry.arguments.begin(), entry.arguments.end());
  if (parseExec(exec) != expected) abort();
  g_free(exec);
  g_key_file_free(keys);
  return 0;
}
