/*
 * Tests valueToText and valueToBytes on each value type, and the ToText and ToBytes routines that
 * wrap them. Owned frees a test value's runtime memory at scope end, arrayOf builds runtime arrays
 * from vectors, and dateTime builds day numbers through composeDateTime. Cases sit in tables
 * checked in a loop, and each failure is tagged with the value's type in hex.
 */
#include "commands/conversion_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "commands/datetime_commands.h"
#include "platform/gbk.h"

using namespace qelto;
using namespace qelto::commands;

namespace {

// Owns the runtime memory of a value for the length of a test.
struct Owned {
  TypedValue value{};
  ~Owned() { releaseValue(value); }
};

double dateTime(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  // value() assumes the date composes; every date these tests pass lies in the supported years.
  return composeDateTime({y, mo, d, h, mi, s}).value();
}

template <typename T>
TypedValue arrayOf(std::uint32_t elementType, const std::vector<T>& elements) {
  // The elements are copied as raw bytes, so T must match the width of the runtime element type:
  // int32 for kInt, uint8 for kByte, double for kDateTime.
  void* a = newArray(elementType, static_cast<std::uint32_t>(elements.size()));
  std::memcpy(arrayData(a), elements.data(), elements.size() * sizeof(T));
  return makeArray(elementType, a);
}

TEST(ToText, Numbers) {
  struct Case {
    TypedValue value;
    std::string expected;
  };
  // The expected texts follow %g with 6 significant digits for floats and 13 for doubles.
  // 123456.7f gives 123457, but 16777216.0f and 1e15 switch to exponent form. A byte value keeps
  // only its low byte, so 0x1FF shows 255, and a bool word of 2 still reads as true.
  const std::vector<Case> cases = {
      {makeByte(200), "200"},
      {makeWords(type::kByte, 0x1FF), "255"},
      {makeShort(-5), "-5"},
      {makeInt(-5), "-5"},
      {makeInt(std::numeric_limits<std::int32_t>::min()), "-2147483648"},
      {makeInt64(4294967301LL), "4294967301"},
      {makeInt64(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {makeFloat(0.1f), "0.1"},
      {makeFloat(1.0f / 3), "0.333333"},
      {makeFloat(123456.7f), "123457"},
      {makeFloat(16777216.0f), "1.67772e+07"},
      {makeFloat(2.5e-7f), "2.5e-07"},
      {makeFloat(std::numeric_limits<float>::max()), "3.40282e+38"},
      {makeFloat(-0.0f), "-0"},
      {makeDouble(0.1), "0.1"},
      {makeDouble(1.0 / 3), "0.3333333333333"},
      {makeDouble(-2.5), "-2.5"},
      {makeDouble(123456789012.5), "123456789012.5"},
      {makeDouble(9007199254740992.0), "9.007199254741e+15"},
      {makeDouble(1e15), "1e+15"},
      {makeDouble(static_cast<double>(0.1f)), "0.1000000014901"},
      {makeBool(true), std::string("真"_gbk)},
      {makeWords(type::kBool, 2), std::string("真"_gbk)},
      {makeBool(false), std::string("假"_gbk)},
      {makeItemRef(0x52010001, 0x16010001), ""},
      {TypedValue{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(valueToText(c.value), c.expected) << std::hex << c.value.type;
}

// A date at midnight shows the date alone. Otherwise the hour always shows, the minute shows when
// it or the second is nonzero, and the second shows when it is nonzero.
TEST(ToText, DateTimesInChineseForm) {
  struct Case {
    double value;
    const char* utf8;
  };
  const std::vector<Case> cases = {
      {dateTime(1970, 1, 1, 8), "1970年1月1日8时"},
      {dateTime(2024, 5, 6, 7, 8, 9), "2024年5月6日7时8分9秒"},
      {dateTime(2024, 5, 6, 0, 8), "2024年5月6日0时8分"},
      {dateTime(2024, 5, 6, 0, 0, 9), "2024年5月6日0时0分9秒"},
      {dateTime(2024, 12, 31), "2024年12月31日"},
      {dateTime(100, 1, 1), "100年1月1日"},
      {dateTime(9999, 12, 31, 23, 59, 59), "9999年12月31日23时59分59秒"},
      {dateTime(2024, 5, 6, 23, 59, 59) + 0.6 / 86400, "2024年5月7日"},  // to the nearest second
      {-1.25, "1899年12月29日6时"},                                     // before the epoch the time counts forward
      {0.5, "1899年12月30日12时"},
  };
  for (const auto& c : cases) EXPECT_EQ(gbk::toUtf8(valueToText(makeDateTime(c.value))), c.utf8) << c.value;
}

// A binary block stops at its first zero byte. The int array is read as its raw bytes: the first
// int gives four characters, the second gives two before its zero high bytes end the text, and the
// third is never read. A date-time array gives the empty text.
TEST(ToText, TextsBlocksAndArrays) {
  Owned text{makeText(newText("中文"_gbk))};
  EXPECT_EQ(valueToText(text.value), "中文"_gbk);
  const std::uint8_t bytes[] = {'a', 'b', 0, 'c'};
  Owned block{makeBinary(newBinary(bytes, sizeof bytes))};
  EXPECT_EQ(valueToText(block.value), "ab");
  Owned noZero{makeBinary(newBinary("xyz", 3))};
  EXPECT_EQ(valueToText(noZero.value), "xyz");
  Owned ints{arrayOf<std::int32_t>(type::kInt, {0x64636261, 0x00006665, 0x41414141})};
  EXPECT_EQ(valueToText(ints.value), "abcdef");
  Owned letters{arrayOf<std::uint8_t>(type::kByte, {'h', 'i'})};
  EXPECT_EQ(valueToText(letters.value), "hi");
  Owned dates{arrayOf<double>(type::kDateTime, {1.0})};
  EXPECT_EQ(valueToText(dates.value), "");
}

// Each scalar gives its little-endian bytes at its own width, except that a byte value keeps one
// byte and a bool takes four. An item reference and an empty value give no bytes.
TEST(ToBytes, EveryType) {
  using Bytes = std::vector<std::uint8_t>;
  struct Case {
    TypedValue value;
    Bytes expected;
  };
  const std::vector<Case> cases = {
      {makeWords(type::kByte, 0x1FF), {0xFF}},
      {makeShort(-2), {0xFE, 0xFF}},
      {makeInt(0x01020304), {4, 3, 2, 1}},
      {makeFloat(1.0f), {0, 0, 0x80, 0x3F}},
      {makeInt64(0x0102030405060708LL), {8, 7, 6, 5, 4, 3, 2, 1}},
      {makeDouble(1.0), {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
      {makeDateTime(2.0), {0, 0, 0, 0, 0, 0, 0, 0x40}},
      {makeBool(true), {1, 0, 0, 0}},
      {makeItemRef(1, 2), {}},
      {TypedValue{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(valueToBytes(c.value), c.expected) << std::hex << c.value.type;

  Owned text{makeText(newText("abc"))};
  EXPECT_EQ(valueToBytes(text.value), (Bytes{'a', 'b', 'c'}));  // no terminator
  const std::uint8_t raw[] = {0, 1, 0, 2};
  Owned block{makeBinary(newBinary(raw, sizeof raw))};
  EXPECT_EQ(valueToBytes(block.value), (Bytes{0, 1, 0, 2}));
  Owned shorts{arrayOf<std::int16_t>(type::kShort, {1, 0, -1})};
  // Array elements come back to back with no count or header.
  EXPECT_EQ(valueToBytes(shorts.value), (Bytes{1, 0, 0, 0, 0xFF, 0xFF}));
  Owned texts{makeArray(type::kText, newArray(type::kText, 2))};
  // A text array gives no bytes even though it holds two elements.
  EXPECT_EQ(valueToBytes(texts.value), Bytes{});
  int routine = 0;
  // A subroutine gives the bytes of its pointer, one pointer wide.
  EXPECT_EQ(valueToBytes(makeSubroutine(&routine)).size(), sizeof(void*));
}

// Each routine takes a result slot, an argument count and an argument array, and stores a new
// runtime value in the slot; Owned frees it at the end of each block.
TEST(ConversionCommandRoutines, CallingConvention) {
  {
    Owned r;
    TypedValue args[] = {makeInt64(-4294967296LL)};
    ToText(&r.value, 1, args);
    ASSERT_EQ(r.value.type, type::kText);
    EXPECT_EQ(textOf(r.value), "-4294967296");
  }
  {
    Owned r;  // an item reference has no text: the empty text
    TypedValue args[] = {makeItemRef(1, 2)};
    ToText(&r.value, 1, args);
    // The empty text is still an allocated text, not a null pointer.
    ASSERT_NE(pointerOf(r.value), nullptr);
    EXPECT_EQ(textOf(r.value), "");
  }
  {
    Owned text{makeText(newText("1#"))};
    Owned r;
    TypedValue args[] = {text.value};
    ToBytes(&r.value, 1, args);
    ASSERT_EQ(r.value.type, type::kBinary);
    const auto bytes = binaryOf(r.value);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "1#");
  }
}

}  // namespace
