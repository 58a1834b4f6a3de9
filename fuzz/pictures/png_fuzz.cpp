// The PNG adapter on any bytes. libpng rejects a chunk whose checksum does not
// match, so plain byte mutations hardly ever get past the chunk walk: the
// custom mutator keeps the signature and recomputes every chunk's checksum
// after mutating, so that the mutated chunks reach libpng's parsing and the
// adapter's size and memory limits.
#include <zlib.h>

#include <cstring>

#include "fuzz_support.h"
#include "pictures/readers.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};

std::uint32_t ReadBig32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

void WriteBig32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

// Walks the chunks (length, type, data, checksum) and rewrites each checksum;
// a chunk whose length runs past the end ends the walk.
void FixChecksums(std::uint8_t* data, std::size_t size) {
  std::size_t at = sizeof kSignature;
  while (at + 12 <= size) {
    const std::uint32_t length = ReadBig32(data + at);
    if (length > size - at - 12) break;
    const uLong crc = crc32(0, data + at + 4, static_cast<uInt>(length) + 4);
    WriteBig32(data + at + 8 + length, static_cast<std::uint32_t>(crc));
    at += 12 + length;
  }
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int) {
  size = LLVMFuzzerMutate(data, size, maxSize);
  if (size >= sizeof kSignature) {
    std::memcpy(data, kSignature, sizeof kSignature);
    FixChecksums(data, size);
  }
  return size;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qelto::pictures;
  Consume(DecodePng(data, size));
  return 0;
}
