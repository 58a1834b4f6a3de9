#include "platform/desktop_entry.h"

#include <gio/gio.h>
#include <glib.h>
#include <sys/stat.h>

namespace qelto::platform {

namespace {

// Escapes a string value: backslash, and the control characters a line cannot hold.
std::string escapeValue(std::string_view value) {
  std::string out;
  for (char c : value) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  if (!out.empty() && out.front() == ' ') out.replace(0, 1, "\\s");
  return out;
}

bool plainArgumentCharacter(unsigned char c) {
  return c >= 0x80 || g_ascii_isalnum(c) || std::string_view("-_./+,:@=").find(static_cast<char>(c)) != std::string_view::npos;
}

// One Exec argument: quoted unless every character is plain; inside the quotes
// ", `, $ and \ take a backslash. A "%" is doubled so it is no field code.
std::string execArgument(std::string_view argument) {
  bool plain = !argument.empty();
  for (char c : argument) plain = plain && plainArgumentCharacter(static_cast<unsigned char>(c));
  std::string out;
  if (!plain) out += '"';
  for (char c : argument) {
    if (!plain && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    out += c;
    if (c == '%') out += '%';
  }
  if (!plain) out += '"';
  return out;
}

}  // namespace

std::string formatDesktopEntry(const DesktopEntry& entry) {
  std::string exec = execArgument(entry.program);
  for (const std::string& argument : entry.arguments) exec += ' ' + execArgument(argument);
  std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
  text += "Name=" + escapeValue(entry.name) + "\n";
  // A comment that repeats the name says nothing more (and validators warn about it).
  if (entry.comment && !entry.comment->empty() && *entry.comment != entry.name) {
    text += "Comment=" + escapeValue(*entry.comment) + "\n";
  }
  text += "Exec=" + escapeValue(exec) + "\n";
  if (entry.workingFolder && !entry.workingFolder->empty()) text += "Path=" + escapeValue(*entry.workingFolder) + "\n";
  if (entry.icon && !entry.icon->empty()) text += "Icon=" + escapeValue(*entry.icon) + "\n";
  text += "Terminal=false\n";
  return text;
}

bool writeDesktopEntry(const std::string& file, const DesktopEntry& entry) {
  std::string text = formatDesktopEntry(entry);
  if (!g_file_set_contents(file.c_str(), text.data(), static_cast<gssize>(text.size()), nullptr)) return false;
  if (::chmod(file.c_str(), 0755) != 0) return false;
  // Desktops that read GIO's metadata start a launcher on the desktop only when it is marked trusted;
  // where no metadata store runs the mark is simply not kept.
  GFile* f = g_file_new_for_path(file.c_str());
  g_file_set_attribute_string(f, "metadata::trusted", "true", G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
  g_object_unref(f);
  return true;
}

std::vector<std::string> splitCommandLine(std::string_view line) {
  std::vector<std::string> arguments;
  std::string current;
  bool inArgument = false, quoted = false;
  for (std::size_t i = 0; i < line.size();) {
    char c = line[i];
    if (!quoted && (c == ' ' || c == '\t')) {
      if (inArgument) arguments.push_back(std::move(current));
      current.clear();
      inArgument = false;
      ++i;
      continue;
    }
    inArgument = true;
    if (c == '\\') {
      std::size_t n = 0;
      while (i < line.size() && line[i] == '\\') ++n, ++i;
      if (i < line.size() && line[i] == '"') {
        current.append(n / 2, '\\');
        if (n % 2 == 1) {
          current += '"';
          ++i;
        }
      } else {
        current.append(n, '\\');
      }
      continue;
    }
    if (c == '"') {
      quoted = !quoted;
    } else {
      current += c;
    }
    ++i;
  }
  if (inArgument) arguments.push_back(std::move(current));
  return arguments;
}

}  // namespace qelto::platform
