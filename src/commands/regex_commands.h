// The commands of the regular-expression type: Construct, Compile, Match,
// Destroy. Argument 0 is always the variable, passed as a pointer to its
// storage with the type's TypeRef as its type code.
#pragma once

#include <cstdint>

#include "frame/values.h"

namespace qelto::commands {

inline constexpr std::uint32_t kRegexTypeRef = 0x00030001;

// A regular-expression variable's storage, zeroed by its owner before
// Construct and discarded by it after Destroy.
struct RegexVariable {
  void* expression = nullptr;  // a regex::Expression owned by the variable, or null
  std::uint32_t lineMode = 0;  // non-zero: ^ and $ also match at line breaks; Construct sets 1
};

// Construct (variable) -> none: a new empty expression; lineMode 1.
void RegexConstruct(TypedValue* result, int argCount, TypedValue* args);
// Destroy (variable) -> none: frees the expression (the pointer is left as it is).
void RegexDestroy(TypedValue* result, int argCount, TypedValue* args);
// Compile (variable, text pattern, optional bool case-sensitive: true when omitted) -> bool.
void RegexCompile(TypedValue* result, int argCount, TypedValue* args);
// Match (variable, text subject) -> bool: whether the whole subject matches.
void RegexMatch(TypedValue* result, int argCount, TypedValue* args);

}  // namespace qelto::commands
