/*
 * Command routines that copy the runtime's recorded program folder and file name into new runtime
 * texts, ignoring any arguments.
 */
#include "commands/program_commands.h"

#include "frame/runtime.h"

namespace qelto::commands {

void RunDirectory(TypedValue* result, int, TypedValue*) { *result = makeText(newText(programDirectory())); }

void ProgramFileName(TypedValue* result, int, TypedValue*) { *result = makeText(newText(programFileName())); }

}  // namespace qelto::commands
