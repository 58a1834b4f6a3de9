// The runtime's value model, shared by every command, control and handler.
//
// A typed value is three 32-bit words: value low word, value high word, type
// code. Commands are called with a zeroed result record, an argument count and
// an array of typed arguments; an omitted optional argument arrives as all zero
// (type code 0).
//
// Texts, binary blocks and arrays live in runtime memory: whoever receives one
// from the runtime owns it and gives it back with runtimeFree.
//
// Pointers in typed values: the original layout carries a pointer in the low
// word alone. On 64-bit Linux a pointer needs both words, so a Text, a binary
// block, an array or a subroutine pointer is stored with its lower 32 bits in
// the low word and its upper 32 bits in the high word. Always use the helpers
// below (pointerOf, makeText, ...) rather than reading one word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace qelto {

// Type codes of typed values.
namespace type {
constexpr std::uint32_t kByte = 0x80000101;
constexpr std::uint32_t kShort = 0x80000201;
constexpr std::uint32_t kInt = 0x80000301;
constexpr std::uint32_t kInt64 = 0x80000401;
constexpr std::uint32_t kFloat = 0x80000501;
constexpr std::uint32_t kDouble = 0x80000601;
constexpr std::uint32_t kBool = 0x80000002;
constexpr std::uint32_t kDateTime = 0x80000003;  // days since 1899-12-30 00:00 as a double
constexpr std::uint32_t kText = 0x80000004;
constexpr std::uint32_t kBinary = 0x80000005;
constexpr std::uint32_t kSubroutine = 0x80000006;
constexpr std::uint32_t kItemRef = 0x00010001;  // form id in the low word, item id in the high word
constexpr std::uint32_t kArrayFlag = 0x20000000;

constexpr bool isArray(std::uint32_t code) { return (code & kArrayFlag) != 0; }
constexpr std::uint32_t elementOf(std::uint32_t code) { return code & ~kArrayFlag; }
}  // namespace type

struct TypedValue {
  std::uint32_t low = 0;
  std::uint32_t high = 0;
  std::uint32_t type = 0;
};
static_assert(sizeof(TypedValue) == 12, "typed values are three 32-bit words");

// A command routine: fills *result (zeroed by the caller) from argCount typed arguments.
using CommandRoutine = void (*)(TypedValue* result, int argCount, TypedValue* args);

// A runtime text: NUL-terminated code-page-936 bytes in runtime memory (may be null = none).
using Text = char*;

// ---- Runtime memory ----------------------------------------------------------

// Allocates `bytes` bytes of runtime memory. Never returns null: a failed
// allocation is the fatal runtime error "分配 %d 字节内存失败!".
void* runtimeAlloc(std::int64_t bytes);
// Resizes a runtime block (null behaves as runtimeAlloc); failure is fatal as above.
void* runtimeRealloc(void* block, std::int64_t bytes);
// Frees a runtime block; null is ignored.
void runtimeFree(void* block);

// Called with the byte count when an allocation fails; it must not return.
// The frame installs the handler that shows the runtime error box.
using AllocationFailureHandler = void (*)(std::int64_t bytes);
void setAllocationFailureHandler(AllocationFailureHandler handler);

// ---- Texts -------------------------------------------------------------------

// A new runtime text holding `bytes` (always allocated, also when empty).
Text newText(std::string_view bytes);
// As newText, but null for an empty text (properties answer "no text" for empty values).
Text newTextOrNull(std::string_view bytes);
// The bytes of a text without its terminator; null reads as empty.
inline std::string_view textView(const char* text) { return text ? std::string_view(text) : std::string_view(); }

// ---- Binary blocks -----------------------------------------------------------
// Layout: dword 1, dword byte length, the bytes.

struct BinaryBlockHeader {
  std::uint32_t one;
  std::uint32_t length;
};
static_assert(sizeof(BinaryBlockHeader) == 8);

// A new binary block holding a copy of `bytes`.
std::uint8_t* newBinary(std::span<const std::uint8_t> bytes);
inline std::uint8_t* newBinary(const void* data, std::size_t length) {
  return newBinary({static_cast<const std::uint8_t*>(data), length});
}
// The bytes of a binary block; null reads as empty.
std::span<const std::uint8_t> binaryBytes(const void* block);

// ---- Arrays ------------------------------------------------------------------
// Layout: dword dimension count d (at least 1), d dwords of dimension sizes,
// then the elements, one after the other, each elementSize(type) bytes.

// Bytes one element of the given element type takes (pointers take 8).
std::size_t elementSize(std::uint32_t elementType);
// A new one-dimensional array of `count` zeroed elements.
void* newArray(std::uint32_t elementType, std::uint32_t count);
// Total number of elements (product of the dimensions); null reads as 0.
std::uint64_t arrayCount(const void* array);
// Whether elements of this type are texts or binary blocks the array owns.
bool ownsElements(std::uint32_t elementType);
// Frees the owned texts or blocks of elements [from, to) of such an array.
void freeElements(void* array, std::uint64_t from, std::uint64_t to);
// Replaces *slot (an array or null) by a one-dimensional array of `count`
// elements of the array's type, keeping the first ones (RuntimeHelp 2).
void resizeArray(void** slot, std::uint32_t elementType, std::uint32_t count);
// Start of the element data.
std::uint8_t* arrayData(void* array);
const std::uint8_t* arrayData(const void* array);

// ---- Making typed values -----------------------------------------------------

inline TypedValue makeWords(std::uint32_t type, std::uint32_t low, std::uint32_t high = 0) { return {low, high, type}; }
inline TypedValue makeByte(std::uint8_t v) { return {v, 0, type::kByte}; }
inline TypedValue makeShort(std::int16_t v) {
  return {static_cast<std::uint32_t>(static_cast<std::int32_t>(v)), 0, type::kShort};
}
inline TypedValue makeInt(std::int32_t v) { return {static_cast<std::uint32_t>(v), 0, type::kInt}; }
inline TypedValue makeInt64(std::int64_t v) {
  auto u = static_cast<std::uint64_t>(v);
  return {static_cast<std::uint32_t>(u), static_cast<std::uint32_t>(u >> 32), type::kInt64};
}
inline TypedValue makeFloat(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, 4);
  return {bits, 0, type::kFloat};
}
inline TypedValue makeDoubleTyped(std::uint32_t code, double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, 8);
  return {static_cast<std::uint32_t>(bits), static_cast<std::uint32_t>(bits >> 32), code};
}
inline TypedValue makeDouble(double v) { return makeDoubleTyped(type::kDouble, v); }
inline TypedValue makeDateTime(double days) { return makeDoubleTyped(type::kDateTime, days); }
inline TypedValue makeBool(bool v) { return {v ? 1u : 0u, 0, type::kBool}; }
inline TypedValue makePointer(std::uint32_t code, const void* p) {
  auto u = reinterpret_cast<std::uintptr_t>(p);
  return {static_cast<std::uint32_t>(u), static_cast<std::uint32_t>(static_cast<std::uint64_t>(u) >> 32), code};
}
// Takes ownership of a runtime text / binary block into a value.
inline TypedValue makeText(Text text) { return makePointer(type::kText, text); }
inline TypedValue makeBinary(std::uint8_t* block) { return makePointer(type::kBinary, block); }
inline TypedValue makeSubroutine(const void* routine) { return makePointer(type::kSubroutine, routine); }
inline TypedValue makeArray(std::uint32_t elementType, void* array) {
  return makePointer(elementType | type::kArrayFlag, array);
}
inline TypedValue makeItemRef(std::uint32_t formId, std::uint32_t itemId) { return {formId, itemId, type::kItemRef}; }

// ---- Reading typed values ----------------------------------------------------

inline bool isOmitted(const TypedValue& v) { return v.type == 0; }
inline std::uint64_t words64(const TypedValue& v) { return static_cast<std::uint64_t>(v.high) << 32 | v.low; }
inline void* pointerOf(const TypedValue& v) {
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(words64(v)));
}
inline double doubleOf(const TypedValue& v) {
  std::uint64_t bits = words64(v);
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}
inline float floatOf(const TypedValue& v) {
  float f;
  std::memcpy(&f, &v.low, 4);
  return f;
}
inline std::int64_t int64Of(const TypedValue& v) { return static_cast<std::int64_t>(words64(v)); }
inline bool boolOf(const TypedValue& v) { return v.low != 0; }
// The text of a value of type kText (null and other types read as empty).
inline std::string_view textOf(const TypedValue& v) {
  return v.type == type::kText ? textView(static_cast<const char*>(pointerOf(v))) : std::string_view();
}
// The bytes of a value of type kBinary (null and other types read as empty).
inline std::span<const std::uint8_t> binaryOf(const TypedValue& v) {
  return v.type == type::kBinary ? binaryBytes(pointerOf(v)) : std::span<const std::uint8_t>();
}

// Numeric conversions by type code: byte, short, int, 64-bit int, float,
// double, date-time and bool convert; anything else (or omitted) gives 0.
std::int32_t toInt32(const TypedValue& v);
std::int64_t toInt64(const TypedValue& v);
double toDouble(const TypedValue& v);

// Frees the runtime memory a value owns (text, binary block, array and the
// texts and blocks inside an array of them) and clears the value.
void releaseValue(TypedValue& v);

}  // namespace qelto
