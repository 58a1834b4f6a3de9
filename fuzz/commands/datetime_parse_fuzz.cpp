// TextToDateTime over arbitrary bytes: a result is the failure value or a
// whole-second date-time in range that its Chinese text form parses back to;
// TimeInterval over any two results and unit stays finite.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "commands/conversion_commands.h"
#include "commands/datetime_commands.h"

using namespace qelto::commands;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const int unit = in.ConsumeIntegral<int>();
  const double raw = in.ConsumeFloatingPoint<double>();
  std::string text = in.ConsumeRemainingBytesAsString();
  text = text.substr(0, text.find('\0'));

  const double t = textToDateTime(text);
  if (t != kFirstDateTime) {
    // Before 1899-12-30 the day counts backwards and the time of day forwards:
    // 100-01-01 20:00 is -657434.833…, below the first day's number.
    if (!(t > kFirstDateTime - 1 && t < kLastDay + 1)) std::abort();
    if (composeDateTime(splitDateTime(t)) != t) std::abort();
    if (textToDateTime(dateTimeToText(t)) != t) std::abort();
  }
  if (!std::isfinite(timeInterval(t, raw, unit))) std::abort();
  if (!std::isfinite(timeInterval(raw, t, unit))) std::abort();
  (void)dateTimeToText(raw);
  return 0;
}
