/*
 * Tests the date-time commands: day numbers from composeDateTime and splitDateTime, GBK parsing by
 * textToDateTime, differences by timeInterval, and now() against the system clock, followed by the
 * command routines that wrap them. A date-time is a double that counts days from 1899-12-30, with
 * the time of day as the fraction. Failed parses give kFirstDateTime, the start of year 100.
 * Out-of-range values are clamped to the span from year 100 to 9999-12-31.
 */
#include "commands/datetime_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "platform/gbk.h"

using namespace qelto;
using namespace qelto::commands;

namespace {

double dateTime(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return composeDateTime({y, mo, d, h, mi, s}).value();
}

// One second as a fraction of a day, used to step times by whole seconds.
constexpr double kSecond = 1.0 / 86400;

TEST(DateTime, DayNumbers) {
  EXPECT_EQ(dateTime(1899, 12, 30), 0.0);
  // Day 0 is 1899-12-30, so 1900-01-01 is day 2 and 1970-01-01 is day 25569.
  EXPECT_EQ(dateTime(1900, 1, 1), 2.0);
  EXPECT_EQ(dateTime(1970, 1, 1), 25569.0);
  EXPECT_EQ(dateTime(100, 1, 1), kFirstDateTime);
  EXPECT_EQ(dateTime(9999, 12, 31), kLastDay);
  // Before day 0 the whole part counts days back and the fraction counts forward: -1.25 is day -1
  // (1899-12-29) plus a quarter day, which is 6 o'clock.
  EXPECT_EQ(dateTime(1899, 12, 29, 6), -1.25);
  EXPECT_EQ(dateTime(1970, 1, 1, 8), 25569 + 1.0 / 3);
  EXPECT_FALSE(composeDateTime({99, 12, 31}));
  EXPECT_FALSE(composeDateTime({10000, 1, 1}));
  EXPECT_EQ(splitDateTime(-1.25), (CivilDateTime{1899, 12, 29, 6, 0, 0}));
  // splitDateTime clamps instead of failing: 1e300 gives the last second, and NaN gives the first
  // day.
  EXPECT_EQ(splitDateTime(1e300), (CivilDateTime{9999, 12, 31, 23, 59, 59}));
  EXPECT_EQ(splitDateTime(std::numeric_limits<double>::quiet_NaN()), (CivilDateTime{100, 1, 1, 0, 0, 0}));
  // Sunday is 0. Day 0 is a Saturday, 6, and -1.5 lies on day -1, a Friday, 5.
  EXPECT_EQ(dayOfWeek(dateTime(2024, 5, 5)), 0);  // a Sunday
  EXPECT_EQ(dayOfWeek(dateTime(1899, 12, 30)), 6);
  EXPECT_EQ(dayOfWeek(-1.5), 5);
}

TEST(TextToDateTime, Parses) {
  struct Case {
    const char* utf8;  // converted to GBK
    double expected;
  };
  const double eight = dateTime(1970, 1, 1, 8);
  const double full = dateTime(2024, 5, 6, 7, 8, 9);
  // Fields may be split by -, /, ., :, a space or the 年月日时分秒 markers, in half or full width, and a
  // missing time means midnight. In 12345-01-01 the year takes 1234, the fifth digit 5 becomes the
  // month, and the two 01 fields become the day and the hour.
  const std::vector<Case> cases = {
      {"1970-01-01 08:00:00", eight},
      {"1970年1月1日8时", eight},
      {"1970/1/1", dateTime(1970, 1, 1)},
      {"１９７０－０１－０１　０８：００：００", eight},  // full-width digits, hyphens, space, colons
      {"１９７０年１月１日８时", eight},
      {"1970-01-01 08", eight},
      {"2024年5月6日7时8分9秒", full},
      {"2024年05月06日07时08分09秒以后", full},  // anything may follow the second marker
      {"2024.5.6 7.8.9", full},
      {"2024:5:6:7:8:9", full},
      {"2024/5/6/7/8/9", full},
      {"2024-5-6-7-8-9", full},
      {"2024-05-06日07:08:09", full},
      {"2024-05-06 07:08:09秒", full},
      {"20240506070809", full},  // fixed field widths need no separators
      {"2024-5-6 7:8", dateTime(2024, 5, 6, 7, 8)},
      {"2000-02-29", dateTime(2000, 2, 29)},
      {"100-1-1", kFirstDateTime},
      {"9999-12-31 23:59:59", dateTime(9999, 12, 31, 23, 59, 59)},
      {"1899-12-29 06:00", -1.25},
      {"12345-01-01", dateTime(1234, 5, 1, 1)},  // a year takes at most four digits
      // Failures give 100-01-01 00:00:00.
      {"1970-02-30", kFirstDateTime},
      {"1900-02-29", kFirstDateTime},
      {"2100-02-29", kFirstDateTime},
      {"2023-04-31", kFirstDateTime},
      {"99", kFirstDateTime},
      {"99-01-01", kFirstDateTime},
      {"2024", kFirstDateTime},
      {"2024-05", kFirstDateTime},
      {"2024-00-10", kFirstDateTime},
      {"2024-13-01", kFirstDateTime},
      {"2024-01-01 24:00", kFirstDateTime},
      {"2024-01-01 23:60", kFirstDateTime},
      {"2024-01-01 23:59:60", kFirstDateTime},
      {"1970-01-01 08:00:00 x", kFirstDateTime},
      {"1970-01-01  08:00", kFirstDateTime},  // one separator only
      {"1970-01-01 08:00:00～", kFirstDateTime},
      {"1970-01-01 08:00:00＊", kFirstDateTime},
      {"1970年1月1日 8时", kFirstDateTime},
      {"1970–01–01", kFirstDateTime},  // an en dash is no separator
      {" 1970-01-01", kFirstDateTime},
      {"", kFirstDateTime},
  };
  // Each case is written in UTF-8 for readability and converted to GBK, the encoding the parser
  // reads.
  for (const auto& c : cases) EXPECT_EQ(textToDateTime(gbk::fromUtf8(c.utf8)), c.expected) << c.utf8;
  // Broken GBK: a lead byte as the last byte, a lead byte inside the digits.
  EXPECT_EQ(textToDateTime("2024-05-06\x81"), kFirstDateTime);
  EXPECT_EQ(textToDateTime("2024-0\xA3"), kFirstDateTime);
}

TEST(TimeInterval, Units) {
  const double t = dateTime(2024, 5, 6, 7, 8, 9);
  const double earlier = dateTime(2024, 5, 6, 7, 8, 6);
  struct Case {
    double t1, t2;
    int unit;
    double expected;
  };
  // With half a second added before truncation, three seconds forward gives 3, while three seconds
  // back gives -2.5 truncated to -2. By the same rule, an hour back gives 0, and an hour and a
  // second back gives -1. In the clamped cases, -1e9 becomes 100-01-01, so 100 minus 1899 gives
  // -1799; NaN becomes the first day, one day before 100-01-02.
  const std::vector<Case> cases = {
      // Half a second is added before truncating toward zero, whatever the sign.
      {t, earlier, 8, 3},
      {earlier, t, 8, -2},
      {t, earlier, 9, 3},
      {earlier, t, 100, -2},
      {t, t - 1.0 / 24, 6, 1},
      {t - 1.0 / 24, t, 6, 0},
      {t - 1.0 / 24 - kSecond, t, 6, -1},
      {t, t - 1.0 / 1440, 7, 1},
      {t - 1.0 / 1440, t, 7, 0},
      {t - 2.0 / 1440, t, 7, -1},
      {dateTime(2100, 1, 1), dateTime(1900, 1, 1), 8, 6311433600.0},  // beyond 32 bits: kept whole
      {dateTime(1900, 1, 1), dateTime(2100, 1, 1), 8, -6311433599.0},
      // Calendar fields only.
      {dateTime(2024, 1, 1), dateTime(2023, 12, 31, 23, 59, 59), 1, 1},
      {dateTime(2024, 1, 1), dateTime(2023, 12, 31), 0, 1},
      {dateTime(2024, 1, 1), dateTime(2023, 12, 31), -3, 1},
      {dateTime(2024, 4, 1), dateTime(2024, 3, 31), 2, 1},
      {dateTime(2024, 6, 30), dateTime(2024, 4, 1), 2, 0},
      {dateTime(2023, 1, 1), dateTime(2024, 12, 31), 2, -7},
      {dateTime(2024, 3, 1), dateTime(2023, 12, 31), 3, 3},
      {dateTime(2023, 12, 31), dateTime(2024, 3, 1), 3, -3},
      // Weeks: Sunday starts a week.
      {dateTime(2024, 5, 6), dateTime(2024, 5, 4), 4, 1},    // Monday, Saturday
      {dateTime(2024, 5, 4), dateTime(2024, 5, 6), 4, -1},   // Saturday, Monday
      {dateTime(2024, 5, 11), dateTime(2024, 5, 5), 4, 0},   // Saturday, Sunday
      {dateTime(2024, 5, 13), dateTime(2024, 5, 6), 4, 1},   // Monday, Monday
      {dateTime(2024, 5, 20), dateTime(2024, 5, 4), 4, 3},   // Monday, Saturday: 16 days
      {dateTime(2024, 5, 6, 7, 8, 9), dateTime(2024, 4, 29, 7, 8, 9), 4, 1},
      // Days with their fraction.
      {t, t - 1.5, 5, 1.5},
      {dateTime(1900, 1, 1), dateTime(1899, 12, 29, 6), 5, 2.75},
      // Out-of-range date-times are clamped first.
      {1e9, 0, 5, kLastDay},
      {-1e9, 0, 1, -1799},
      {std::numeric_limits<double>::quiet_NaN(), dateTime(100, 1, 2), 5, -1},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(timeInterval(c.t1, c.t2, c.unit), c.expected, 1e-9) << c.t1 << " " << c.t2 << " " << c.unit;
  // Equal times give positive zero for every unit tried, including units outside those in the
  // table.
  for (int unit = -1; unit <= 10; ++unit) {
    const double r = timeInterval(t, t, unit);
    EXPECT_EQ(r, 0.0);
    EXPECT_FALSE(std::signbit(r));
  }
  // Truncation toward zero never yields a negative zero.
  EXPECT_FALSE(std::signbit(timeInterval(t - 1.0 / 24, t, 6)));
}

// Now is local wall-clock time: with the zone at UTC+8, its seconds from
// 1970-01-01 08:00:00 are the Unix time.
TEST(Now, LocalWallClock) {
  // TZ is saved so it can be restored at the end, and later tests keep the zone they started with.
  const char* saved = std::getenv("TZ");
  const std::string savedZone = saved ? saved : "";
  // CST-8 is UTC+8, so its base is 1970-01-01 08:00 local; under UTC0 the base is midnight. In
  // both zones, the seconds from the base must lie between the time() readings taken around now().
  for (const auto& [zone, base] : {std::pair{"CST-8", "1970-01-01 08:00:00"}, std::pair{"UTC0", "1970/1/1"}}) {
    setenv("TZ", zone, 1);
    // tzset makes the C library reread TZ before the clock is read.
    tzset();
    const std::time_t before = std::time(nullptr);
    const double n = now();
    const std::time_t after = std::time(nullptr);
    // now() carries whole seconds only, so splitting and recomposing it gives the same value.
    EXPECT_EQ(composeDateTime(splitDateTime(n)), n);  // whole seconds
    const double seconds = timeInterval(n, textToDateTime(base), 8);
    EXPECT_GE(seconds, static_cast<double>(before)) << zone;
    EXPECT_LE(seconds, static_cast<double>(after)) << zone;
  }
  if (saved)
    setenv("TZ", savedZone.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

}  // namespace

namespace {

TEST(DateTimeCommandRoutines, CallingConvention) {
  TypedValue text = makeText(newText("1970-01-01 08:00:00"));
  TypedValue r{};
  // TextToDateTime converts a text, returns a date-time as it is, and gives kFirstDateTime for any
  // other type or for no arguments.
  TextToDateTime(&r, 1, &text);
  EXPECT_EQ(r.type, type::kDateTime);
  EXPECT_EQ(doubleOf(r), dateTime(1970, 1, 1, 8));
  // The argument text is a runtime allocation and is released by hand; r only ever receives number
  // types here.
  releaseValue(text);

  TypedValue given = makeDateTime(-1.25);  // returned unchanged
  TextToDateTime(&r, 1, &given);
  EXPECT_EQ(r.type, type::kDateTime);
  EXPECT_EQ(doubleOf(r), -1.25);

  for (TypedValue other : {makeDouble(25569.0), makeInt(25569), TypedValue{}}) {
    TextToDateTime(&r, 1, &other);
    EXPECT_EQ(doubleOf(r), kFirstDateTime) << std::hex << other.type;
  }
  TextToDateTime(&r, 0, nullptr);
  EXPECT_EQ(doubleOf(r), kFirstDateTime);

  const double t = dateTime(2024, 5, 6, 7, 8, 9);
  TypedValue args[] = {makeDateTime(t - 3 * kSecond), makeDateTime(t), makeInt(8)};
  // Three seconds back gives -2 by the half-second rounding; after the swap, unit 9 gives 3.
  TimeInterval(&r, 3, args);
  EXPECT_EQ(r.type, type::kDouble);
  EXPECT_EQ(doubleOf(r), -2.0);
  args[2] = makeInt(9);
  std::swap(args[0], args[1]);
  TimeInterval(&r, 3, args);
  EXPECT_EQ(doubleOf(r), 3.0);

  Now(&r, 0, nullptr);
  EXPECT_EQ(r.type, type::kDateTime);
  EXPECT_EQ(composeDateTime(splitDateTime(doubleOf(r))), doubleOf(r));
}

}  // namespace
