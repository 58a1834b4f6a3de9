// Conversions of values to texts and byte sets (ToText, ToBytes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/values.h"

namespace qelto::commands {

// A float rounded to 6 significant digits, widened and printed as "%.6g".
std::string floatToText(float value);

// A double printed as "%.13g".
std::string doubleToText(double value);

// A date-time in the Chinese form: "2024年5月6日", then "7时8分9秒" when the
// seconds are not 0, else "7时8分" when the minutes are not 0, else "7时"
// when the hour is not 0. GBK bytes.
std::string dateTimeToText(double dateTime);

// The text of any typed value: numbers in decimal, "真"/"假", date-times in
// the Chinese form, texts copied, byte sets and numeric arrays as their bytes
// up to the first zero byte; anything else "".
std::string valueToText(const TypedValue& value);

// The bytes of any typed value: texts without terminator, byte sets, numbers
// little-endian in their own width, numeric arrays' element bytes; anything
// else none.
std::vector<std::uint8_t> valueToBytes(const TypedValue& value);

// Command routines: ToText (any value) -> text; ToBytes (any value) -> byte set.
void ToText(TypedValue* result, int argCount, TypedValue* args);
void ToBytes(TypedValue* result, int argCount, TypedValue* args);

}  // namespace qelto::commands
