/*
 * Tests the runtime value helpers: packing a type tag and two 32-bit words into a TypedValue,
 * converting between numeric types, the heap layouts of texts, binaries and arrays, and the
 * allocation-failure handler. Each make function is checked against its matching reader, and every
 * heap value built here is handed back through releaseValue or a runtime call, so leaks show up
 * under the leak sanitizer.
 */
#include "frame/values.h"
#include "frame/runtime.h"

#include <gtest/gtest.h>


#include <cstdlib>
#include <limits>
#include <vector>

namespace qelto {
namespace {

// 0x00007F123456789A splits into low 0x3456789A and high 0x00007F12, and pointerOf must join them
// back into the same address.
TEST(Values, PointersUseBothWords) {
  // A pointer above 4 GiB must survive the trip through low and high words.
  auto* fake = reinterpret_cast<void*>(std::uintptr_t{0x00007F12'3456789A});
  TypedValue v = makePointer(type::kText, fake);
  EXPECT_EQ(v.low, 0x3456789Au);
  EXPECT_EQ(v.high, 0x00007F12u);
  EXPECT_EQ(pointerOf(v), fake);
}

TEST(Values, NumbersRoundTrip) {
  EXPECT_EQ(doubleOf(makeDateTime(45000.75)), 45000.75);
  EXPECT_EQ(makeDateTime(1.0).type, type::kDateTime);
  EXPECT_EQ(int64Of(makeInt64(-5'000'000'000)), -5'000'000'000);
  EXPECT_EQ(floatOf(makeFloat(1.5f)), 1.5f);
  // A negative short is sign-extended into the low word, so -2 reads as 0xFFFFFFFE.
  EXPECT_EQ(makeShort(-2).low, 0xFFFFFFFEu);

  // Conversions to int truncate toward zero (2.75 gives 2, -3.5 gives -3), a default TypedValue
  // reads as 0, and 1e300 is out of the int32 range, so it reads as 0 while keeping its value as a
  // double.
  struct Case {
    TypedValue v;
    std::int32_t asInt;
    double asDouble;
  } cases[] = {
      {makeByte(200), 200, 200.0},      {makeShort(-7), -7, -7.0},
      {makeInt(-40000), -40000, -40000}, {makeInt64(1'234'567), 1'234'567, 1'234'567.0},
      {makeFloat(2.75f), 2, 2.75},       {makeDouble(-3.5), -3, -3.5},
      {makeBool(true), 1, 1.0},          {TypedValue{}, 0, 0.0},
      {makeDouble(1e300), 0, 1e300},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toInt32(c.v), c.asInt) << std::hex << c.v.type;
    EXPECT_EQ(toDouble(c.v), c.asDouble) << std::hex << c.v.type;
  }
  // Floats beyond the 64-bit range and NaN read as 0 instead of overflowing.
  EXPECT_EQ(toInt64(makeFloat(1e30f)), 0);
  EXPECT_EQ(toInt64(makeFloat(std::numeric_limits<float>::quiet_NaN())), 0);
  // Truncation toward zero holds for negatives too: -2.5f gives -2, not -3.
  EXPECT_EQ(toInt64(makeFloat(-2.5f)), -2);
}

TEST(Values, TextsAndBlocksHaveTheRuntimeLayout) {
  Text t = newText("ab");
  EXPECT_STREQ(t, "ab");
  TypedValue tv = makeText(t);
  EXPECT_EQ(textOf(tv), "ab");
  releaseValue(tv);
  EXPECT_TRUE(isOmitted(tv));
  EXPECT_EQ(newTextOrNull(""), nullptr);
  EXPECT_EQ(textView(nullptr), "");

  const std::uint8_t bytes[] = {9, 0, 7};
  std::uint8_t* b = newBinary(bytes, sizeof bytes);
  std::uint32_t head[2];
  // A binary block begins with two 32-bit words, here 1 and then the byte count 3, followed by the
  // bytes themselves.
  std::memcpy(head, b, 8);
  EXPECT_EQ(head[0], 1u);
  EXPECT_EQ(head[1], 3u);
  TypedValue bv = makeBinary(b);
  ASSERT_EQ(binaryOf(bv).size(), 3u);
  EXPECT_EQ(binaryOf(bv)[2], 7);
  EXPECT_TRUE(binaryOf(makeInt(1)).empty());
  releaseValue(bv);

  // The texts are copied in as raw pointers, so the array owns them from then on and releaseValue
  // frees them with it.
  void* a = newArray(type::kText, 2);
  EXPECT_EQ(arrayCount(a), 2u);
  Text items[2] = {newText("x"), newText("y")};
  std::memcpy(arrayData(a), items, sizeof items);
  TypedValue av = makeArray(type::kText, a);
  EXPECT_TRUE(type::isArray(av.type));
  releaseValue(av);  // frees the texts too (checked by the leak sanitizer)

  // The element count is the full product of the dimensions, never cut to 32 bits.
  const std::uint32_t header[][4] = {{2, 65536, 65536, 0}, {3, 0x10000, 0x10000, 3}, {2, 7, 0, 0}, {0, 0, 0, 0}};
  // The first header word is the dimension count. {2, 65536, 65536} gives 2^32 and {3, 0x10000,
  // 0x10000, 3} gives 3 x 2^32; a zero dimension or no dimensions at all gives 0.
  const std::uint64_t counts[] = {std::uint64_t{1} << 32, std::uint64_t{3} << 32, 0, 0};
  for (std::size_t i = 0; i < std::size(counts); ++i) EXPECT_EQ(arrayCount(header[i]), counts[i]) << i;

  // Shrinking an array of texts frees the texts it drops (the leak sanitizer
  // checks) and keeps the others.
  void* texts = newArray(type::kText, 3);
  Text owned[3] = {newText("a"), newText("b"), newText("c")};
  std::memcpy(arrayData(texts), owned, sizeof owned);
  // The address of the array pointer is passed because resizing may replace the block; 1 is the
  // new element count.
  runtimeHelp(help::kResizeArray, reinterpret_cast<std::intptr_t>(&texts), type::kText, 1);
  ASSERT_EQ(arrayCount(texts), 1u);
  TypedValue kept = makeArray(type::kText, texts);
  Text first;
  std::memcpy(&first, arrayData(texts), sizeof first);
  EXPECT_STREQ(first, "a");
  releaseValue(kept);
}

TEST(Values, FailedAllocationEndsInTheHandler) {
  // Each EXPECT_EXIT body runs in its own child process. The handler gets the requested size
  // unchanged, so exit code 7 shows that -5 reached it as is.
  EXPECT_EXIT(
      {
        setAllocationFailureHandler([](std::int64_t bytes) { std::_Exit(bytes == -5 ? 7 : 8); });
        runtimeAlloc(-5);
      },
      ::testing::ExitedWithCode(7), "");
  // A reallocation of 2^50 bytes fails and reaches the handler in place of returning.
  EXPECT_EXIT(
      {
        setAllocationFailureHandler([](std::int64_t) { std::_Exit(9); });
        runtimeRealloc(nullptr, std::int64_t{1} << 50);
      },
      ::testing::ExitedWithCode(9), "");
}

}  // namespace
}  // namespace qelto
