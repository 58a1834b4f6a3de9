/*
 * Turns a runtime typed value into text or into raw bytes for the ToText and ToBytes command
 * routines. valueToText picks a form by type code: integers through printf patterns,
 * floating-point numbers through floatToText and doubleToText, and booleans and date-times as GBK
 * Chinese text. valueToBytes gives the little-endian value words cut to the type's width, or the
 * content bytes of texts, binaries and numeric arrays. Both functions read numeric arrays as their
 * flat element bytes and give nothing for other arrays.
 */
#include "commands/conversion_commands.h"

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

#include "commands/command_args.h"
#include "commands/datetime_commands.h"
#include "platform/gbk.h"

namespace qelto::commands {

namespace {

template <typename... Args>
std::string format(const char* pattern, Args... args) {
  char buffer[64];
  const int n = std::snprintf(buffer, sizeof buffer, pattern, args...);
  // A failed or empty format gives an empty string.
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

// Only these element types let an array be read as raw bytes; arrays of booleans, date-times or
// texts are excluded.
bool isNumeric(std::uint32_t code) {
  switch (code) {
    case type::kByte:
    case type::kShort:
    case type::kInt:
    case type::kInt64:
    case type::kFloat:
    case type::kDouble:
      return true;
    default:
      return false;
  }
}

// The element bytes of a numeric array; none for other arrays.
std::span<const std::uint8_t> numericArrayBytes(const TypedValue& value) {
  const std::uint32_t element = type::elementOf(value.type);
  const void* array = pointerOf(value);
  if (!isNumeric(element) || !array) return {};
  // The byte count is elements times element size, so three ints give 12 bytes.
  return {arrayData(array), std::size_t{arrayCount(array)} * elementSize(element)};
}

// The bytes up to the first zero: 'a', 'b', 0, 'c' gives "ab", and bytes with no zero are kept
// whole.
std::string upToZero(std::span<const std::uint8_t> bytes) {
  std::string text(bytes.begin(), bytes.end());
  return text.substr(0, text.find('\0'));
}

}  // namespace

// For example, 0.1f prints as "1.00000e-01", which parses back to 0.1 and then prints as "0.1".
std::string floatToText(float value) {
  // Rounding through 6 significant digits first drops the float's binary
  // tail (0.1f is 0.100000001490116...).
  const std::string rounded = format("%.5e", static_cast<double>(value));
  return format("%.6g", std::strtod(rounded.c_str(), nullptr));
}

// Thirteen significant digits: 0.1 gives "0.1" and 1e20 gives "1e+20".
std::string doubleToText(double value) { return format("%.13g", value); }

std::string dateTimeToText(double dateTime) {
  const CivilDateTime f = splitDateTime(dateTime);
  std::string text = format("%d", f.year) + std::string("年"_gbk) + format("%d", f.month) + std::string("月"_gbk) +
                     format("%d", f.day) + std::string("日"_gbk);
  // The smallest non-zero time part decides how much time is shown: a non-zero second prints hour,
  // minute and second, and 0:05 prints "0时5分". Midnight prints the date alone.
  if (f.second != 0)
    text += format("%d", f.hour) + std::string("时"_gbk) + format("%d", f.minute) + std::string("分"_gbk) +
            format("%d", f.second) + std::string("秒"_gbk);
  else if (f.minute != 0)
    text += format("%d", f.hour) + std::string("时"_gbk) + format("%d", f.minute) + std::string("分"_gbk);
  else if (f.hour != 0)
    text += format("%d", f.hour) + std::string("时"_gbk);
  return text;
}

std::string valueToText(const TypedValue& value) {
  // A numeric array reads as text up to its first zero byte; any other array gives an empty text.
  if (type::isArray(value.type)) return upToZero(numericArrayBytes(value));
  switch (value.type) {
    case type::kByte:
      return format("%u", value.low & 0xFFu);
    case type::kShort:
      // The low 16 bits are sign-extended, so a low word of 0xFFFF gives "-1".
      return format("%d", static_cast<int>(static_cast<std::int16_t>(value.low)));
    case type::kInt:
      return format("%d", static_cast<std::int32_t>(value.low));
    case type::kInt64:
      return format("%lld", static_cast<long long>(int64Of(value)));
    case type::kFloat:
      return floatToText(floatOf(value));
    case type::kDouble:
      return doubleToText(doubleOf(value));
    case type::kBool:
      return std::string(value.low != 0 ? "真"_gbk : "假"_gbk);
    case type::kDateTime:
      return dateTimeToText(doubleOf(value));
    case type::kText:
      return std::string(textOf(value));
    case type::kBinary:
      return upToZero(binaryOf(value));
    default:
      return {};
  }
}

std::vector<std::uint8_t> valueToBytes(const TypedValue& value) {
  if (type::isArray(value.type)) {
    const auto bytes = numericArrayBytes(value);
    return {bytes.begin(), bytes.end()};
  }
  // Both value words, little-endian; a number takes its own width of them.
  std::uint8_t words[8];
  // Lowest byte first: a low word of 0x01020304 gives 04 03 02 01, followed by the high word in
  // the same order.
  for (int i = 0; i < 4; ++i) {
    words[i] = static_cast<std::uint8_t>(value.low >> (8 * i));
    words[4 + i] = static_cast<std::uint8_t>(value.high >> (8 * i));
  }
  auto first = [&](std::size_t n) { return std::vector<std::uint8_t>(words, words + n); };
  switch (value.type) {
    case type::kText: {
      const std::string_view text = textOf(value);
      return {text.begin(), text.end()};
    }
    case type::kBinary: {
      const auto bytes = binaryOf(value);
      return {bytes.begin(), bytes.end()};
    }
    case type::kByte:
      return first(1);
    case type::kShort:
      return first(2);
    case type::kInt:
    case type::kFloat:
    case type::kBool:
      return first(4);
    case type::kInt64:
    case type::kDouble:
    case type::kDateTime:
      return first(8);
    case type::kSubroutine:
      // A routine address takes both words on a 64-bit platform.
      return first(sizeof(void*));
    // A type not listed here gives no bytes.
    default:
      return {};
  }
}

void ToText(TypedValue* result, int argCount, TypedValue* args) {
  *result = makeText(newText(valueToText(argAt(argCount, args, 0))));
}

void ToBytes(TypedValue* result, int argCount, TypedValue* args) {
  *result = makeBinary(newBinary(valueToBytes(argAt(argCount, args, 0))));
}

}  // namespace qelto::commands
