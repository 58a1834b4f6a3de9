/*
 * Converts between date-time doubles and calendar fields, parses GBK date texts and measures
 * intervals. Every value is read through whole seconds counted forward from 1899-12-30
 * (linearSeconds). That count undoes the backward day count before that day and clamps to the
 * years 100..9999. Calendar fields are converted to and from a day count since 1970-01-01.
 * composeDateTime is the single checked path from fields to a value, used by now and the parser,
 * and its failure turns into kFirstDateTime.
 */
#include "commands/datetime_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <string>

#include "commands/command_args.h"
#include "platform/gbk.h"

namespace qelto::commands {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// Days from 1899-12-30 to 1970-01-01.
constexpr std::int64_t kEpochOffset = 25569;
// The clamp bounds in seconds since 1899-12-30: the first second of day -657434 and the last
// second of day 2958465.
constexpr std::int64_t kFirstSecond = -657434 * kSecondsPerDay;
constexpr std::int64_t kLastSecond = 2958465 * kSecondsPerDay + kSecondsPerDay - 1;

// Days since 1970-01-01 of a proleptic Gregorian date.
constexpr std::int64_t daysFromCivil(std::int64_t y, int m, int d) {
  // January and February count as the end of the previous year, so a leap day is the last day of
  // its year and the month-day formula needs no leap case; years are grouped into 400-year eras of
  // 146097 days.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

constexpr void civilFromDays(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int monthLength(int y, int m) {
  static constexpr int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeapYear(y) ? 29 : kLengths[m - 1];
}

// The date-time as days counted forward from 1899-12-30 (undoes the
// backward day count of values before it).
double linearDays(double v) {
  if (v >= 0) return v;
  // Example: -1.25 has whole part -1 and forward fraction 0.25, giving -1 + 0.25 = -0.75 on a
  // plain forward axis.
  const double whole = std::ceil(v);
  return whole - (v - whole);
}

// Seconds since 1899-12-30 00:00:00, rounded to the nearest second and
// clamped to 100-01-01 00:00:00 .. 9999-12-31 23:59:59.
std::int64_t linearSeconds(double v) {
  // NaN would compare false against both bounds below, so it is mapped to the first second before
  // any arithmetic.
  if (std::isnan(v)) return kFirstSecond;
  const double s = std::round(linearDays(v) * kSecondsPerDay);
  if (s <= static_cast<double>(kFirstSecond)) return kFirstSecond;
  if (s >= static_cast<double>(kLastSecond)) return kLastSecond;
  return static_cast<std::int64_t>(s);
}

// Rounds the quotient down rather than toward zero: floorDiv(-64800, 86400) is -1, not 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// Full-width forms become ASCII: the block A3A1..A3FE, the ideographic space
// A1A1, the wave dash A1AB and the two stars A1EE, A1EF.
std::string normalise(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // ASCII bytes and a lone last byte pass through unchanged; any other lead byte is taken with
    // the next byte as one two-byte character.
    if (lead < 0x80 || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    const auto trail = static_cast<unsigned char>(text[i + 1]);
    if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFE)
      out += static_cast<char>(trail & 0x7F);
    else if (lead == 0xA1 && trail == 0xA1)
      out += ' ';
    else if (lead == 0xA1 && trail == 0xAB)
      out += '~';
    else if (lead == 0xA1 && (trail == 0xEE || trail == 0xEF))
      out += '*';
    else
      out.append(text.substr(i, 2));
    ++i;
  }
  return out;
}

class FieldReader {
 public:
  explicit FieldReader(std::string_view text) : rest_(text) {}

  // Reads up to `most` digits; if there is no digit the result is 0, which makes composeDateTime
  // reject a missing month or day.
  int digits(int most) {
    int value = 0;
    for (int k = 0; k < most && !rest_.empty() && rest_[0] >= '0' && rest_[0] <= '9'; ++k) {
      value = value * 10 + (rest_[0] - '0');
      rest_.remove_prefix(1);
    }
    return value;
  }

  // Skips one separator of `singles` or the two-byte `marker`, if present.
  void skip(std::string_view singles, std::string_view marker) {
    // At most one separator is skipped and none is required, so "20240506" reads as 2024, 05, 06.
    if (rest_.starts_with(marker))
      rest_.remove_prefix(marker.size());
    else if (!rest_.empty() && singles.find(rest_[0]) != std::string_view::npos)
      rest_.remove_prefix(1);
  }

  std::string_view rest() const { return rest_; }

 private:
  std::string_view rest_;
};

}  // namespace

std::optional<double> composeDateTime(const CivilDateTime& f) {
  if (f.year < 100 || f.year > 9999 || f.month < 1 || f.month > 12 || f.day < 1 ||
      f.day > monthLength(f.year, f.month) || f.hour < 0 || f.hour > 23 || f.minute < 0 || f.minute > 59 ||
      f.second < 0 || f.second > 59)
    return std::nullopt;
  const std::int64_t days = daysFromCivil(f.year, f.month, f.day) + kEpochOffset;
  const double time = static_cast<double>(f.hour * 3600 + f.minute * 60 + f.second) / kSecondsPerDay;
  // Example: 1899-12-29 is day -1, so 06:00 is stored as -1 - 0.25 = -1.25, keeping the fraction
  // counting forward.
  return days >= 0 ? static_cast<double>(days) + time : static_cast<double>(days) - time;
}

CivilDateTime splitDateTime(double dateTime) {
  const std::int64_t s = linearSeconds(dateTime);
  // Example: -1.25 becomes -64800 seconds; floor division gives day -1 and second 21600 of that
  // day, which is 06:00 on 1899-12-29.
  const std::int64_t days = floorDiv(s, kSecondsPerDay);
  const auto secondOfDay = static_cast<int>(s - days * kSecondsPerDay);
  CivilDateTime f;
  civilFromDays(days - kEpochOffset, f.year, f.month, f.day);
  f.hour = secondOfDay / 3600;
  f.minute = secondOfDay / 60 % 60;
  f.second = secondOfDay % 60;
  return f;
}

int dayOfWeek(double dateTime) {
  // 1899-12-30 was a Saturday.
  const std::int64_t days = floorDiv(linearSeconds(dateTime), kSecondsPerDay);
  // Day 0 plus 6 gives 6 (Saturday); the double modulo keeps negative day counts in 0..6.
  return static_cast<int>(((days + 6) % 7 + 7) % 7);
}

double now() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  // A leap second 60 is held at 59 because composeDateTime rejects 60; a year outside 100..9999
  // yields kFirstDateTime.
  CivilDateTime f{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                  std::min(local.tm_sec, 59)};
  return composeDateTime(f).value_or(kFirstDateTime);
}

double textToDateTime(std::string_view gbk) {
  const std::string text = normalise(gbk);
  if (text.empty()) return kFirstDateTime;
  FieldReader r(text);
  CivilDateTime f;
  // Fields are read in fixed order from year to second; missing trailing fields stay 0, so
  // "2024-05-06" means midnight.
  f.year = r.digits(4);
  r.skip("-./:", "年"_gbk);
  f.month = r.digits(2);
  r.skip("-./:", "月"_gbk);
  f.day = r.digits(2);
  r.skip(" -./:", "日"_gbk);
  f.hour = r.digits(2);
  r.skip("-./:", "时"_gbk);
  f.minute = r.digits(2);
  r.skip("-./:", "分"_gbk);
  f.second = r.digits(2);
  // Leftover text makes the whole text invalid unless it starts with the seconds marker.
  if (!r.rest().empty() && !r.rest().starts_with("秒"_gbk)) return kFirstDateTime;
  return composeDateTime(f).value_or(kFirstDateTime);
}

double timeInterval(double t1, double t2, int unit) {
  unit = std::clamp(unit, 1, 8);
  auto clampDate = [](double t) { return std::isnan(t) ? kFirstDateTime : std::clamp(t, kFirstDateTime, kLastDay); };
  t1 = clampDate(t1);
  t2 = clampDate(t2);
  if (t1 == t2) return 0;

  // These units compare calendar fields only and ignore day and time: 2024-01-01 minus 2023-12-31
  // is 1 year, 1 quarter and 1 month.
  if (unit <= 3) {
    const CivilDateTime a = splitDateTime(t1), b = splitDateTime(t2);
    const int years = a.year - b.year;
    if (unit == 1) return years;
    if (unit == 2) return years * 4 + (a.month - 1) / 3 - (b.month - 1) / 3;
    return years * 12 + a.month - b.month;
  }

  const double d = linearDays(t1) - linearDays(t2);
  switch (unit) {
    case 4: {
      // Whole days of the span, counted from the span rounded to the second
      // so that a span of exactly n days never truncates to n - 1.
      const auto days = static_cast<std::int64_t>(std::round(d * kSecondsPerDay)) / kSecondsPerDay;
      const std::int64_t weeks = days / 7;
      const int dow1 = dayOfWeek(t1), dow2 = dayOfWeek(t2);
      // Counts Sunday boundaries crossed: from a Saturday to the Monday two days later there are 0
      // whole weeks, but Monday's weekday 1 is below Saturday's 6, so the result is 1.
      if (d > 0 && dow1 < dow2) return static_cast<double>(weeks + 1);
      if (d < 0 && dow2 < dow1) return static_cast<double>(weeks - 1);
      return static_cast<double>(weeks);
    }
    case 5:
      return d;
    default: {
      // The final + 0.0 below turns a negative zero result into 0.
      const double perDay = unit == 6 ? 24 : unit == 7 ? 1440 : 86400;
      // Truncated toward zero after adding half a second whatever the sign.
      // Counts beyond 32 bits are kept whole rather than wrapped.
      return std::trunc(d * perDay + kHalfSecond) + 0.0;
    }
  }
}

void Now(TypedValue* result, int, TypedValue*) { *result = makeDateTime(now()); }

void TextToDateTime(TypedValue* result, int argCount, TypedValue* args) {
  const TypedValue value = argAt(argCount, args, 0);
  if (value.type == type::kDateTime)
    *result = value;
  else if (value.type == type::kText)
    *result = makeDateTime(textToDateTime(textOf(value)));
  else
    *result = makeDateTime(kFirstDateTime);
}

void TimeInterval(TypedValue* result, int argCount, TypedValue* args) {
  *result = makeDouble(timeInterval(toDouble(argAt(argCount, args, 0)), toDouble(argAt(argCount, args, 1)),
                                    toInt32(argAt(argCount, args, 2))));
}

}  // namespace qelto::commands
