/*
 * Builds the client's program header once, from the handler table, the constant block, the form
 * description, the component libraries and the DLL commands. Then it registers the control types
 * and the program icon the forms use.
 */
#include "shell/client_program.h"

#include "controls/desktop_controls.h"
#include "controls/drawn_controls.h"
#include "controls/html_viewer.h"
#include "forms/client/client_data.h"
#include "forms/component_types.h"
#include "forms/window_pictures.h"
#include "shell/handlers.h"

namespace qelto::shell {

namespace {

// Parallel arrays: entry i pairs library i with function i, and dllCommandCount must match their
// length of 2.
const char* const kDllLibraries[] = {"user32", "user32"};
const char* const kDllFunctions[] = {"FindWindowA", "ShowWindow"};

}  // namespace

const ProgramHeader& clientProgramHeader() {
  // A static local initialised by a lambda, so the header is built on the first call only, and the
  // pointers it takes stay valid for the process.
  static const ProgramHeader header = [] {
    ProgramHeader h;
    h.mode = 3;
    h.programNumber = 0x10159;
    h.handlerBase = handlerTable();
    h.constantBlock = client::constantBlock().data();
    h.constantBlockLength = static_cast<std::uint32_t>(client::constantBlock().size());
    h.formDescription = client::formDescription().data();
    h.formDescriptionLength = static_cast<std::uint32_t>(client::formDescription().size());
    h.componentLibraryCount = forms::kLibraryCount;
    h.libraries = forms::programLibraries();
    h.dllCommandCount = 2;
    h.dllLibraryNames = kDllLibraries;
    h.dllFunctionNames = kDllFunctions;
    return h;
  }();
  return header;
}

void registerClientControls() {
  controls::registerDrawnControls();
  controls::registerDesktopControls();
  controls::registerHtmlViewer();
  // Makes the icon from the constant block the default for the forms.
  forms::setProgramIconBytes(client::constantBytes(constants::kProgramIcon));
}

}  // namespace qelto::shell
