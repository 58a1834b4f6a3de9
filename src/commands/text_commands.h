// Text commands over GBK byte strings: MidText, FindText, ReplaceText.
//
// Lengths and positions count bytes; positions are 1-based. A byte of 0x80
// or above starts a two-byte character; FindText and ReplaceText step over
// such characters whole, so a match never starts on a trail byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "frame/values.h"

namespace qelto::commands {

// `length` bytes from the 1-based byte position `start`; a cut may split a
// two-byte character. Out-of-range positions and lengths give "".
std::string midText(std::string_view text, std::int64_t start, std::int64_t length);

// 1-based byte position of `sought` in `text` at or after `start`, or -1.
// With `ignoreCase`, ASCII letters of single-byte characters compare without
// case; the bytes of two-byte characters always compare exactly.
int findText(std::string_view text, std::string_view sought, std::optional<std::int64_t> start = std::nullopt,
             bool ignoreCase = false);

// Replaces occurrences of `old` from the 1-based `start`, at most `count`
// times (absent or negative: all). Without `caseSensitive` ASCII letters
// compare without case, as in findText.
std::string replaceText(std::string_view text, std::string_view old, std::string_view replacement = {},
                        std::optional<std::int64_t> start = std::nullopt,
                        std::optional<std::int64_t> count = std::nullopt, bool caseSensitive = false);

// Command routines: MidText (text; start; length) -> text; FindText (text;
// sought; [start]; [ignore case]) -> int; ReplaceText (text; old; [new];
// [start]; [count]; [case-sensitive]) -> text.
void MidText(TypedValue* result, int argCount, TypedValue* args);
void FindText(TypedValue* result, int argCount, TypedValue* args);
void ReplaceText(TypedValue* result, int argCount, TypedValue* args);

}  // namespace qelto::commands
