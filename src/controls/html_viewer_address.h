// Addresses and numbers the browser control hands between the page and the
// form: the web address a written `url` is opened as, and the progress
// percentage of a load.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qelto::controls {

// The address the web view is asked to open for a written `url`: an address
// without a scheme (host[:port]/path?query, as the launch address is built)
// gets "http://"; about:, data:, file:, javascript: and mailto: addresses and
// any address with "://" keep theirs. Leading and trailing blanks are dropped.
std::string browserOpenAddress(std::string_view address);

// progress × 100 / maximum, rounded half away from zero with a 64-bit
// intermediate; 100 when maximum is 0; -1 when the result overflows 32 bits.
std::int32_t browserProgressPercent(std::int32_t progress, std::int32_t maximum);

// The text scale of a FontSize step (0..4; 2 is 100 %). Outside the range: the nearest step.
double browserTextScale(std::int32_t fontSize);
std::int32_t browserClampFontSize(std::int32_t fontSize);

}  // namespace qelto::controls
