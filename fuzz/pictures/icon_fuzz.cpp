// The icon and cursor reader on any bytes, for both preferred widths.
#include "fuzz_support.h"
#include "pictures/readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qelto::pictures;
  Consume(DecodeIconFile(data, size, 32));
  Consume(DecodeIconFile(data, size, 16));
  return 0;
}
