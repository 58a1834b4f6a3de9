// The browser control (`HtmlViewer`): a child window of a form showing a web
// page through a WebKit web view. The form drives it only through its
// properties and events (navigations, loads, titles, status text, command
// states, new windows), whose handlers may veto navigations and new windows.
#pragma once

#include <cstdint>

#include "frame/program.h"

namespace qelto::controls {

// The control interface of the `HtmlViewer` type.
ControlOperation htmlViewerInterface(std::int32_t number);

// Installs the type's interface with the form engine and prepares the web
// engine (the web process sandbox must be chosen before a web process starts).
void registerHtmlViewer();

}  // namespace qelto::controls
