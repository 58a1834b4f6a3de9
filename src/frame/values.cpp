/*
 * Provides the runtime's allocator, which ends the process on failure, and the block layouts built
 * on it. Texts are NUL-terminated allocations. Binary blocks carry an 8-byte header holding the
 * length before their bytes. Arrays start with a dimension count and one 32-bit size per
 * dimension, then the elements. resizeArray and releaseValue free text and binary elements, so
 * those slots must hold runtime allocations or null; the conversions read a TypedValue by its type
 * code.
 */
#include "frame/values.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace qelto {

namespace {

// Until the frame installs the error box, a failed allocation still ends the
// process with code -1.
[[noreturn]] void defaultAllocationFailure(std::int64_t bytes) {
  std::fprintf(stderr, "allocation of %" PRId64 " bytes failed\n", bytes);
  std::_Exit(-1);
}

// Atomic so a handler installed on one thread is seen by allocations on another; null leaves the
// default in charge.
std::atomic<AllocationFailureHandler> gAllocationFailure{nullptr};

// If an installed handler returns, the default still ends the process, so callers treat a failure
// as never returning.
[[noreturn]] void allocationFailed(std::int64_t bytes) {
  if (AllocationFailureHandler h = gAllocationFailure.load()) h(bytes);
  defaultAllocationFailure(bytes);
}

// Blocks above this size are refused as failures rather than attempted.
constexpr std::int64_t kMaxBlock = std::int64_t{1} << 40;

}  // namespace

void setAllocationFailureHandler(AllocationFailureHandler handler) { gAllocationFailure.store(handler); }

void* runtimeAlloc(std::int64_t bytes) {
  // Negative and oversized requests fail before malloc is tried. A request for 0 bytes takes 1, so
  // the answer is never null.
  if (bytes < 0 || bytes > kMaxBlock) allocationFailed(bytes);
  void* p = std::malloc(bytes == 0 ? 1 : static_cast<std::size_t>(bytes));
  if (!p) allocationFailed(bytes);
  return p;
}

void* runtimeRealloc(void* block, std::int64_t bytes) {
  if (bytes < 0 || bytes > kMaxBlock) allocationFailed(bytes);
  // Same size rules as runtimeAlloc; a null block makes realloc allocate a fresh one.
  void* p = std::realloc(block, bytes == 0 ? 1 : static_cast<std::size_t>(bytes));
  if (!p) allocationFailed(bytes);
  return p;
}

void runtimeFree(void* block) { std::free(block); }

Text newText(std::string_view bytes) {
  // Always takes size + 1 and terminates, so an empty view yields a one-byte empty string;
  // newTextOrNull answers null for that case instead.
  auto* t = static_cast<char*>(runtimeAlloc(static_cast<std::int64_t>(bytes.size()) + 1));
  if (!bytes.empty()) std::memcpy(t, bytes.data(), bytes.size());
  t[bytes.size()] = '\0';
  return t;
}

Text newTextOrNull(std::string_view bytes) { return bytes.empty() ? nullptr : newText(bytes); }

std::uint8_t* newBinary(std::span<const std::uint8_t> bytes) {
  // The bytes follow an 8-byte header, so a 5-byte input takes a 13-byte block; the stored length
  // is 32 bits.
  auto* b = static_cast<std::uint8_t*>(runtimeAlloc(static_cast<std::int64_t>(bytes.size()) + 8));
  BinaryBlockHeader h{1, static_cast<std::uint32_t>(bytes.size())};
  std::memcpy(b, &h, sizeof h);
  if (!bytes.empty()) std::memcpy(b + 8, bytes.data(), bytes.size());
  return b;
}

std::span<const std::uint8_t> binaryBytes(const void* block) {
  if (!block) return {};
  BinaryBlockHeader h;
  std::memcpy(&h, block, sizeof h);
  // The length comes from the header, not the allocation; a null block reads as empty.
  return {static_cast<const std::uint8_t*>(block) + 8, h.length};
}

std::size_t elementSize(std::uint32_t elementType) {
  // Array type codes are reduced to their element first; any code not listed counts as
  // pointer-sized.
  switch (type::elementOf(elementType)) {
    case type::kByte: return 1;
    case type::kShort: return 2;
    case type::kInt:
    case type::kFloat:
    case type::kBool: return 4;
    case type::kInt64:
    case type::kDouble:
    case type::kDateTime:
    case type::kItemRef: return 8;
    default: return sizeof(void*);  // texts, blocks, subroutines
  }
}

void* newArray(std::uint32_t elementType, std::uint32_t count) {
  // A one-dimensional array: the header is 1 and the count, then zeroed elements. Three ints take
  // 8 + 12 = 20 bytes, with the product computed in 64 bits.
  std::int64_t bytes = 8 + static_cast<std::int64_t>(count) * static_cast<std::int64_t>(elementSize(elementType));
  auto* a = static_cast<std::uint8_t*>(runtimeAlloc(bytes));
  std::memset(a, 0, static_cast<std::size_t>(bytes));
  std::uint32_t head[2] = {1, count};
  std::memcpy(a, head, 8);
  return a;
}

// The element total is the product of the dimension sizes: two dimensions of 3 and 4 give 12. Zero
// dimensions or any zero size give 0.
std::uint64_t arrayCount(const void* array) {
  if (!array) return 0;
  auto* p = static_cast<const std::uint8_t*>(array);
  std::uint32_t dims;
  std::memcpy(&dims, p, 4);
  std::uint64_t n = dims == 0 ? 0 : 1;
  for (std::uint32_t i = 0; i < dims; ++i) {
    std::uint32_t d;
    std::memcpy(&d, p + 4 + 4 * i, 4);
    if (d == 0) return 0;
    // No array in memory holds this many; saturate rather than wrap.
    if (n > UINT64_MAX / d) return UINT64_MAX;
    n *= d;
  }
  return n;
}

// Only text and binary elements are separate allocations that the array has to free.
bool ownsElements(std::uint32_t elementType) {
  std::uint32_t e = type::elementOf(elementType);
  return e == type::kText || e == type::kBinary;
}

// Frees slots from up to but not including to, read as pointers; callers pass ranges only for
// owned element types.
void freeElements(void* array, std::uint64_t from, std::uint64_t to) {
  std::uint8_t* data = arrayData(array);
  for (std::uint64_t i = from; i < to; ++i) {
    void* item;
    std::memcpy(&item, data + i * sizeof(void*), sizeof item);
    runtimeFree(item);
  }
}

// The array keeps its element type (the variable's); the kept elements move
// to the new block, owned texts and blocks beyond the new end are freed.
void resizeArray(void** slot, std::uint32_t elementType, std::uint32_t count) {
  // A null slot is ignored, and a null array counts as 0 elements. Example: five texts resized to
  // 2 copy slots 0 and 1, free slots 2 to 4, then free the old block. Growing leaves the new slots
  // zeroed, and the result is always one-dimensional.
  if (!slot) return;
  const std::uint64_t old = *slot ? arrayCount(*slot) : 0;
  const std::uint64_t kept = std::min<std::uint64_t>(old, count);
  void* fresh = newArray(elementType, count);
  if (*slot) {
    std::memcpy(arrayData(fresh), arrayData(*slot), static_cast<std::size_t>(kept) * elementSize(elementType));
    if (ownsElements(elementType)) freeElements(*slot, kept, old);
    runtimeFree(*slot);
  }
  *slot = fresh;
}

const std::uint8_t* arrayData(const void* array) {
  auto* p = static_cast<const std::uint8_t*>(array);
  std::uint32_t dims;
  std::memcpy(&dims, p, 4);
  // Elements start after the 4-byte count and one 4-byte size per dimension, which is 8 bytes for
  // one dimension.
  return p + 4 + 4 * static_cast<std::size_t>(dims);
}

std::uint8_t* arrayData(void* array) {
  return const_cast<std::uint8_t*>(arrayData(static_cast<const void*>(array)));
}

std::int64_t toInt64(const TypedValue& v) {
  switch (v.type) {
    // Byte is zero-extended, short and int sign-extended. NaN and floating values beyond about
    // ±9.2e18 answer 0; others truncate toward zero, so -2.7 gives -2.
    case type::kByte: return static_cast<std::uint8_t>(v.low);
    case type::kShort: return static_cast<std::int16_t>(v.low);
    case type::kInt: return static_cast<std::int32_t>(v.low);
    case type::kBool: return v.low != 0;
    case type::kInt64: return int64Of(v);
    case type::kFloat:
    case type::kDouble:
    case type::kDateTime: {
      double d = v.type == type::kFloat ? floatOf(v) : doubleOf(v);
      if (!(d > -9.2e18 && d < 9.2e18)) return 0;  // NaN and out-of-range values
      return static_cast<std::int64_t>(d);
    }
    default: return 0;
  }
}

std::int32_t toInt32(const TypedValue& v) {
  // Floating values are checked against the 32-bit range before truncating, so 3e9 answers 0.
  // Integer types narrow from the 64-bit value and keep its low 32 bits.
  if (v.type == type::kDouble || v.type == type::kDateTime || v.type == type::kFloat) {
    double d = toDouble(v);
    if (!(d > -2147483649.0 && d < 2147483648.0)) return 0;
    return static_cast<std::int32_t>(d);
  }
  return static_cast<std::int32_t>(toInt64(v));
}

double toDouble(const TypedValue& v) {
  switch (v.type) {
    case type::kFloat: return floatOf(v);
    case type::kDouble:
    case type::kDateTime: return doubleOf(v);
    // Every other type goes through toInt64, so an unknown type answers 0.0.
    default: return static_cast<double>(toInt64(v));
  }
}

void releaseValue(TypedValue& v) {
  // Owned elements are freed first, then the array block; text and binary values free their
  // pointer. Every value, freed or not, ends reset to empty.
  if (type::isArray(v.type)) {
    void* a = pointerOf(v);
    if (a && ownsElements(v.type)) freeElements(a, 0, arrayCount(a));
    runtimeFree(a);
  } else if (v.type == type::kText || v.type == type::kBinary) {
    runtimeFree(pointerOf(v));
  }
  v = {};
}

}  // namespace qelto
