// The client as a program on the runtime frame: its program header (handler
// table, constant block, form description, component libraries, DLL
// commands) and the control types its forms are built from.
#pragma once

#include "frame/program.h"

namespace qelto::shell {

const ProgramHeader& clientProgramHeader();

// Installs the control interfaces of every control type the client's forms
// use, and the program's own icon as the forms' default icon.
void registerClientControls();

}  // namespace qelto::shell
