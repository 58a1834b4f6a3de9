/*
 * Turns what the form writes into what the web view gets. A written address gains a scheme, a
 * load's progress becomes a percentage, and a FontSize step becomes a text scale. Each function
 * stands alone and keeps no state.
 */
#include "controls/html_viewer_address.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

namespace qelto::controls {

namespace {

// This is an ASCII case-blind prefix test. The size check comes first so std::equal never reads
// past the end of text.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

}  // namespace

std::string browserOpenAddress(std::string_view address) {
  const char* blanks = " \t\r\n";
  std::size_t first = address.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  address = address.substr(first, address.find_last_not_of(blanks) - first + 1);
  if (address.find("://") != std::string_view::npos) return std::string(address);
  for (std::string_view scheme : {"about:", "data:", "file:", "javascript:", "mailto:"})
    if (startsWithNoCase(address, scheme)) return std::string(address);
  return "http://" + std::string(address);
}

std::int32_t browserProgressPercent(std::int32_t progress, std::int32_t maximum) {
  if (maximum == 0) return 100;
  std::int64_t product = static_cast<std::int64_t>(progress) * 100;
  // Negating in 64 bits keeps a maximum of INT32_MIN from overflowing. For progress 1 of 8: 100 +
  // 4 = 104 and 104 / 8 = 13, so 12.5 rounds up; -1 of 8 gives -13.
  std::int64_t half = (maximum < 0 ? -static_cast<std::int64_t>(maximum) : maximum) / 2;
  // Round half away from zero, as the platform's MulDiv does.
  bool negative = (product < 0) != (maximum < 0);
  std::int64_t magnitude = (product < 0 ? -product : product) + half;
  std::int64_t quotient = magnitude / (maximum < 0 ? -static_cast<std::int64_t>(maximum) : maximum);
  std::int64_t result = negative ? -quotient : quotient;
  // A result outside 32 bits is MulDiv's overflow: -1.
  return result > INT32_MAX || result < INT32_MIN ? -1 : static_cast<std::int32_t>(result);
}

std::int32_t browserClampFontSize(std::int32_t fontSize) { return std::clamp(fontSize, 0, 4); }

double browserTextScale(std::int32_t fontSize) {
  constexpr std::array<double, 5> kScales = {0.75, 0.875, 1.0, 1.25, 1.5};
  // Clamping first keeps the index within 0..4: step 7 reads 1.5 and step -3 reads 0.75.
  return kScales[static_cast<std::size_t>(browserClampFontSize(fontSize))];
}

}  // namespace qelto::controls
