#include "commands/conversion_commands.h"

#include <cstdio>
#include <cstdlib>

#include "commands/datetime_commands.h"
#include "platform/gbk.h"

namespace qelto::commands {

namespace {

template <typename... Args>
std::string format(const char* pattern, Args... args) {
  char buffer[64];
  const int n = std::snprintf(buffer, sizeof buffer, pattern, args...);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

std::string floatToText(float value) {
  // Rounding through 6 significant digits first drops the float's binary
  // tail (0.1f is 0.100000001490116...).
  const std::string rounded = format("%.5e", static_cast<double>(value));
  return format("%.6g", std::strtod(rounded.c_str(), nullptr));
}

std::string doubleToText(double value) { return format("%.13g", value); }

std::string dateTimeToText(double dateTime) {
  const CivilDateTime f = splitDateTime(dateTime);
  std::string text = format("%d", f.year) + std::string("年"_gbk) + format("%d", f.month) + std::string("月"_gbk) +
                     format("%d", f.day) + std::string("日"_gbk);
  if (f.second != 0)
    text += format("%d", f.hour) + std::string("时"_gbk) + format("%d", f.minute) + std::string("分"_gbk) +
            format("%d", f.second) + std::string("秒"_gbk);
  else if (f.minute != 0)
    text += format("%d", f.hour) + std::string("时"_gbk) + format("%d", f.minute) + std::string("分"_gbk);
  else if (f.hour != 0)
    text += format("%d", f.hour) + std::string("时"_gbk);
  return text;
}

}  // namespace qelto::commands
