// Reading the typed arguments of a command routine.
#pragma once

#include "frame/values.h"

namespace qelto::commands {

// Argument i, or an omitted (all-zero) value when the caller passed fewer.
inline TypedValue argAt(int argCount, const TypedValue* args, int i) {
  return i < argCount && args ? args[i] : TypedValue{};
}

// A flag argument: a boolean's word, or any other value that is not zero.
inline bool flagOf(const TypedValue& v) { return v.type == type::kBool ? v.low != 0 : toInt64(v) != 0; }

}  // namespace qelto::commands
