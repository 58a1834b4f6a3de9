// Conversions of values to texts and byte sets (ToText, ToBytes).
#pragma once

#include <string>

namespace qelto::commands {

// A float rounded to 6 significant digits, widened and printed as "%.6g".
std::string floatToText(float value);

// A double printed as "%.13g".
std::string doubleToText(double value);

// A date-time in the Chinese form: "2024年5月6日", then "7时8分9秒" when the
// seconds are not 0, else "7时8分" when the minutes are not 0, else "7时"
// when the hour is not 0. GBK bytes.
std::string dateTimeToText(double dateTime);

}  // namespace qelto::commands
