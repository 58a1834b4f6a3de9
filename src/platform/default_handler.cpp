/*
 * Opens an address either through GIO's default handler for its URI scheme or by spawning the
 * default text/html application directly. Both paths first convert the code-page-936 address to
 * UTF-8 and fail when that gives an empty string. The web-page path reads the application's Exec
 * command line, splits it with splitExec, expands field codes in execArguments and spawns the
 * argument vector without a shell, looking the program up on PATH.
 */
#include "platform/default_handler.h"

#include <gdk/gdk.h>
#include <gio/gio.h>

#include "platform/gbk.h"

namespace qelto::platform {

namespace {

// Null when there is no default display; a non-null context must be unreferenced by the caller.
GAppLaunchContext* launchContext() {
  GdkDisplay* display = gdk_display_get_default();
  return display ? G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display)) : nullptr;
}

// Splits an Exec value into arguments; false on an unterminated quotation.
bool splitExec(std::string_view exec, std::vector<std::string>& args, std::vector<bool>& quoted) {
  std::string current;
  bool inArgument = false, inQuotes = false, wasQuoted = false;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    char c = exec[i];
    if (inQuotes) {
      if (c == '"') {
        inQuotes = false;
      } else if (c == '\\' && i + 1 < exec.size() && std::string_view("\"`$\\").find(exec[i + 1]) != std::string_view::npos) {
        current += exec[++i];
      } else {
        current += c;
      }
    } else if (c == ' ' || c == '\t' || c == '\n') {
      if (inArgument) {
        args.push_back(std::move(current));
        quoted.push_back(wasQuoted);
        current.clear();
        inArgument = wasQuoted = false;
      }
    } else if (c == '"') {
      // Setting inArgument here makes an empty "" count as an empty argument.
      inQuotes = inArgument = wasQuoted = true;
    } else if (c == '\\' && i + 1 < exec.size()) {
      current += exec[++i];
      inArgument = true;
    } else {
      current += c;
      inArgument = true;
    }
  }
  if (inQuotes) return false;
  if (inArgument) {
    args.push_back(std::move(current));
    quoted.push_back(wasQuoted);
  }
  return true;
}

}  // namespace

std::vector<std::string> execArguments(std::string_view exec, std::string_view address) {
  std::vector<std::string> split;
  std::vector<bool> quoted;
  if (!splitExec(exec, split, quoted) || split.empty()) return {};
  std::vector<std::string> out;
  bool placed = false;
  for (std::size_t a = 0; a < split.size(); ++a) {
    const std::string& arg = split[a];
    // A field code standing alone: the address as one argument (even when empty).
    if (!quoted[a] && (arg == "%f" || arg == "%F" || arg == "%u" || arg == "%U")) {
      // Only the first field code takes the address, so "%u %u" yields a single address argument.
      if (!placed) out.emplace_back(address);
      placed = true;
      continue;
    }
    std::string expanded;
    bool dropped = false;
    for (std::size_t i = 0; i < arg.size(); ++i) {
      if (arg[i] != '%' || i + 1 == arg.size()) {
        expanded += arg[i];
        continue;
      }
      char code = arg[++i];
      if (code == '%') {
        expanded += '%';
      } else if (code == 'f' || code == 'F' || code == 'u' || code == 'U') {
        expanded += address;
        placed = true;
      } else {
        dropped = true;  // %i %c %k and the deprecated codes: nothing
      }
    }
    // An argument made only of dropped codes, such as "%i", disappears; a plain empty quoted
    // argument is kept.
    if (!(dropped && expanded.empty())) out.push_back(std::move(expanded));
  }
  if (out.empty()) return {};
  if (!placed) out.emplace_back(address);
  return out;
}

bool openWithDefaultHandler(std::string_view address) {
  std::string uri = gbk::toUtf8(address);
  if (uri.empty()) return false;
  GAppLaunchContext* context = launchContext();
  GError* error = nullptr;
  gboolean ok = g_app_info_launch_default_for_uri(uri.c_str(), context, &error);
  g_clear_error(&error);
  if (context) g_object_unref(context);
  return ok;
}

bool openWithWebPageHandler(std::string_view address) {
  std::string uri = gbk::toUtf8(address);
  if (uri.empty()) return false;
  GAppInfo* app = g_app_info_get_default_for_type("text/html", FALSE);
  if (!app) return false;
  const char* commandLine = g_app_info_get_commandline(app);
  std::vector<std::string> args = execArguments(commandLine ? commandLine : "", uri);
  // commandLine belongs to app, so the arguments are copied out before this reference is dropped.
  g_object_unref(app);
  if (args.empty()) return false;
  std::vector<char*> argv;
  // argv points into args, which must outlive the spawn call.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  GError* error = nullptr;
  gboolean ok = g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, &error);
  g_clear_error(&error);
  return ok;
}

}  // namespace qelto::platform
