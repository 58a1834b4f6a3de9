/*
 * Byte-level GBK text commands. matchesAt compares a pattern at one position, and findText and
 * replaceText walk the text a whole character at a time, so a match never begins on a trail byte.
 * midText slices bytes without regard to characters. The command routines unpack arguments,
 * turning omitted start and count into empty optionals, and wrap results as new runtime texts.
 */
#include "commands/text_commands.h"

#include <algorithm>

#include "commands/command_args.h"

namespace qelto::commands {

namespace {

bool isLead(char c) { return static_cast<unsigned char>(c) >= 0x80; }

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Compares `pattern` with the same number of bytes at `at`, which lies on a
// character boundary. Case folding applies to single-byte characters only:
// a GBK trail byte may be an ASCII letter, and folding it would make two
// different Chinese characters equal.
bool matchesAt(const char* at, std::string_view pattern, bool ignoreCase) {
  if (!ignoreCase) return std::equal(pattern.begin(), pattern.end(), at);
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // A lead byte and its trail are compared exactly as a pair; a lead byte that is the pattern's
    // last byte is compared alone.
    if (isLead(pattern[i])) {
      if (at[i] != pattern[i]) return false;
      if (i + 1 < pattern.size()) {
        ++i;
        if (at[i] != pattern[i]) return false;
      }
    } else if (asciiLower(at[i]) != asciiLower(pattern[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string midText(std::string_view text, std::int64_t start, std::int64_t length) {
  const auto n = static_cast<std::int64_t>(text.size());
  // Example: midText("abcdef", 5, 10) has k 4 and takes min(10, 2) = 2 bytes, giving "ef"; start 7
  // or length 0 gives "".
  if (start < 1 || start > n || length <= 0) return {};
  const std::int64_t k = start - 1;
  return std::string(text.substr(static_cast<std::size_t>(k), static_cast<std::size_t>(std::min(length, n - k))));
}

int findText(std::string_view text, std::string_view sought, std::optional<std::int64_t> start, bool ignoreCase) {
  const std::size_t n = text.size();
  std::size_t pos = 0;
  if (start && *start > 1) {
    const std::int64_t b = *start - 1;
    // A start beyond the text clamps pos to n; a start of 1 or less, or none, searches from byte
    // 0.
    pos = b < static_cast<std::int64_t>(n) ? static_cast<std::size_t>(b) : n;
  }
  // An empty sought text answers 1 whenever the search start lies inside the text, not the start
  // position itself: start 5 in "abcdef" still gives 1.
  if (sought.empty()) return pos < n ? 1 : -1;
  const std::size_t m = sought.size();
  // n - pos cannot wrap around: pos advances by 2 only when pos + 1 < n, so pos never passes n.
  while (n - pos >= m) {
    if (matchesAt(text.data() + pos, sought, ignoreCase)) return static_cast<int>(pos + 1);
    if (isLead(text[pos])) {
      if (pos + 1 >= n) return -1;  // a lead byte before the terminator
      pos += 2;
    } else {
      pos += 1;
    }
  }
  return -1;
}

std::string replaceText(std::string_view text, std::string_view old, std::string_view replacement,
                        std::optional<std::int64_t> start, std::optional<std::int64_t> count, bool caseSensitive) {
  const std::size_t n = text.size();
  // Example: start 3 in "abcabc" copies "ab" unchanged into out and searches from byte index 2.
  const std::int64_t b = start && *start > 1 ? *start - 1 : 0;
  std::int64_t left = count ? *count : -1;
  // Any negative count means no limit, the same as an absent one; a count of 0 returns the text
  // unchanged.
  if (left < 0) left = -1;
  if (text.empty() || old.empty() || b >= static_cast<std::int64_t>(n) || left == 0) return std::string(text);

  std::string out(text.substr(0, static_cast<std::size_t>(b)));
  std::size_t pos = static_cast<std::size_t>(b);
  while (n - pos >= old.size()) {
    if (matchesAt(text.data() + pos, old, !caseSensitive)) {
      out += replacement;
      pos += old.size();
      // With a limit, the loop stops right after the last allowed replacement, and the rest is
      // appended unchanged below.
      if (left != -1 && --left == 0) break;
    } else {
      // One character; a lead byte as the last byte is copied alone.
      const std::size_t step = isLead(text[pos]) && pos + 1 < n ? 2 : 1;
      out.append(text.substr(pos, step));
      pos += step;
    }
  }
  out.append(text.substr(pos));
  return out;
}

void MidText(TypedValue* result, int argCount, TypedValue* args) {
  const std::string part = midText(textOf(argAt(argCount, args, 0)), toInt32(argAt(argCount, args, 1)),
                                   toInt32(argAt(argCount, args, 2)));
  *result = makeText(newText(part));
}

void FindText(TypedValue* result, int argCount, TypedValue* args) {
  const TypedValue start = argAt(argCount, args, 2);
  const int position =
      findText(textOf(argAt(argCount, args, 0)), textOf(argAt(argCount, args, 1)),
               isOmitted(start) ? std::nullopt : std::optional<std::int64_t>(toInt32(start)),
               flagOf(argAt(argCount, args, 3)));
  *result = makeInt(position);
}

void ReplaceText(TypedValue* result, int argCount, TypedValue* args) {
  const TypedValue start = argAt(argCount, args, 3);
  const TypedValue count = argAt(argCount, args, 4);
  const std::string replaced = replaceText(
      textOf(argAt(argCount, args, 0)), textOf(argAt(argCount, args, 1)), textOf(argAt(argCount, args, 2)),
      isOmitted(start) ? std::nullopt : std::optional<std::int64_t>(toInt32(start)),
      isOmitted(count) ? std::nullopt : std::optional<std::int64_t>(toInt32(count)),
      flagOf(argAt(argCount, args, 5)));
  *result = makeText(newText(replaced));
}

}  // namespace qelto::commands
