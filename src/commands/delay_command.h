// Delay: suspends the calling thread; no messages are processed meanwhile.
#pragma once

#include "frame/values.h"

namespace qelto::commands {

// A negative count is 0.
void delay(int milliseconds);

// Command routine: Delay (int milliseconds) -> nothing.
void Delay(TypedValue* result, int argCount, TypedValue* args);

}  // namespace qelto::commands
