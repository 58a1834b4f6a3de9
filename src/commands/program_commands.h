// RunDirectory and ProgramFileName: the program file's folder and name, as the
// runtime took them from the module path at initialisation.
#pragma once

#include "frame/values.h"

namespace qelto::commands {

// Command routines, no arguments -> text: the folder without a trailing
// separator; the file name without its folder.
void RunDirectory(TypedValue* result, int argCount, TypedValue* args);
void ProgramFileName(TypedValue* result, int argCount, TypedValue* args);

}  // namespace qelto::commands
