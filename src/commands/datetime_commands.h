// Date-times: a double holding days since 1899-12-30 00:00:00, the fraction
// being the time of day. Before that day the whole part counts backwards and
// the fraction still counts forwards (-1.25 is 1899-12-29 06:00).
#pragma once

#include <optional>
#include <string_view>

#include "frame/values.h"

namespace qelto::commands {

// 100-01-01 00:00:00, also the result of a failed parse, and 9999-12-31 00:00:00.
inline constexpr double kFirstDateTime = -657434.0;
inline constexpr double kLastDay = 2958465.0;
// The double nearest to half a second in days.
inline constexpr double kHalfSecond = 0.000005787037037037037;

struct CivilDateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  bool operator==(const CivilDateTime&) const = default;
};

// The date-time of valid calendar fields in 100..9999, or nothing.
std::optional<double> composeDateTime(const CivilDateTime& fields);

// The calendar fields of a date-time rounded to the nearest second. Values
// outside 100-01-01 .. 9999-12-31 23:59:59 (and NaN) are clamped into it.
CivilDateTime splitDateTime(double dateTime);

// Day of the week, 0 Sunday .. 6 Saturday.
int dayOfWeek(double dateTime);

// The local wall-clock time in whole seconds.
double now();

// Parses a GBK date-time text ("2024-05-06 07:08:09", "2024年5月6日7时",
// full-width digits, ...); kFirstDateTime when it is not one.
double textToDateTime(std::string_view gbk);

// t1 - t2 in a unit: 1 years, 2 quarters, 3 months, 4 weeks, 5 days,
// 6 hours, 7 minutes, 8 seconds (above 8 counts as 8, below 1 as 1).
double timeInterval(double t1, double t2, int unit);

// Command routines: Now () -> date-time; TextToDateTime (text or date-time)
// -> date-time; TimeInterval (date-time; date-time; int unit) -> double.
void Now(TypedValue* result, int argCount, TypedValue* args);
void TextToDateTime(TypedValue* result, int argCount, TypedValue* args);
void TimeInterval(TypedValue* result, int argCount, TypedValue* args);

}  // namespace qelto::commands
