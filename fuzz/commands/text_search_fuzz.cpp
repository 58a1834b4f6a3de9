// FindText, ReplaceText and MidText over arbitrary bytes: no read outside
// the text, results inside it, and matches only on character boundaries.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "commands/text_commands.h"

using namespace qelto::commands;

namespace {

// Byte offsets where a character starts, stepping as the searches do.
std::vector<bool> characterStarts(const std::string& text) {
  std::vector<bool> starts(text.size() + 1, false);
  for (std::size_t i = 0; i < text.size(); i += static_cast<unsigned char>(text[i]) >= 0x80 ? 2 : 1) starts[i] = true;
  return starts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const bool ignoreCase = in.ConsumeBool();
  const auto start = in.ConsumeIntegralInRange<std::int64_t>(-3, 40);
  const auto count = in.ConsumeIntegralInRange<std::int64_t>(-3, 5);
  const std::string sought = in.ConsumeRandomLengthString(8);
  const std::string replacement = in.ConsumeRandomLengthString(8);
  // Texts are NUL-terminated: they hold no zero byte.
  std::string text = in.ConsumeRemainingBytesAsString();
  text = text.substr(0, text.find('\0'));

  const int found = findText(text, sought, std::nullopt, ignoreCase);
  if (found != -1) {
    if (found < 1 || static_cast<std::size_t>(found) > text.size()) std::abort();
    if (!sought.empty()) {
      if (!characterStarts(text)[static_cast<std::size_t>(found - 1)]) std::abort();
      if (!ignoreCase && text.compare(static_cast<std::size_t>(found - 1), sought.size(), sought) != 0) std::abort();
    }
  }
  const int fromStart = findText(text, sought, start, ignoreCase);
  if (fromStart != -1 && (fromStart < 1 || static_cast<std::size_t>(fromStart) > text.size())) std::abort();

  const std::string replaced = replaceText(text, sought, replacement, start, count, !ignoreCase);
  if (fromStart == -1 && replaced != text) std::abort();
  if (replaceText(text, sought, sought, start, count, true) != text) std::abort();

  if (midText(text, start, count * 4).size() > static_cast<std::size_t>(count < 0 ? 0 : count * 4)) std::abort();
  return 0;
}
