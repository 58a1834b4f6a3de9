// SpecialFolder: the folder of a special-folder number as a runtime text.
#pragma once

#include <string>

#include "frame/values.h"

namespace qelto::commands {

// The folder (GBK) ending in "/", or the empty text for a number outside 1..11
// or a folder the system cannot name.
std::string specialFolder(int number);

// Command routine: SpecialFolder (int number) -> text.
void SpecialFolder(TypedValue* result, int argCount, TypedValue* args);

}  // namespace qelto::commands
