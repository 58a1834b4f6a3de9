// LoadForm: the load-form command of the runtime's core library.
#pragma once

#include "frame/values.h"

namespace qelto::commands {

// Command routine: LoadForm (form reference; optional owner form reference;
// optional bool modal) -> bool. The owner form must be loaded; a modal form
// returns once it is gone. True when the form was loaded.
void LoadForm(TypedValue* result, int argCount, TypedValue* args);

}  // namespace qelto::commands
