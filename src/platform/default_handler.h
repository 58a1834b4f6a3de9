// Opening addresses the way the desktop does: the address's default handler,
// and the default web-page application as a fallback.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qelto::platform {

// Opens an address (code page 936) with the handler the desktop registers
// for it (its scheme's handler: a web browser, a mail program). False when
// there is none or it could not be started.
bool openWithDefaultHandler(std::string_view address);

// Starts the desktop's default application for web pages (text/html) on the
// address, with an argument vector made from its command line (never
// through a shell). False when there is no such application or it could not
// be started.
bool openWithWebPageHandler(std::string_view address);

// The argument vector of a desktop entry's Exec value for one address
// (UTF-8): arguments split at blanks outside double quotes, the escapes \" \`
// \$ \\ inside them resolved; the file and URL field codes (%f %F %u %U)
// become the address, "%%" a per cent sign, other field codes nothing; the
// address is added as the last argument when no field code took it. Empty
// for a value that is empty or has an unterminated quotation.
std::vector<std::string> execArguments(std::string_view exec, std::string_view address);

}  // namespace qelto::platform
