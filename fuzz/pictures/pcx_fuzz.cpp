// The PCX reader (both depths) on any bytes.
#include "fuzz_support.h"
#include "pictures/readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qelto::pictures;
  Consume(DecodePcx(data, size));
  return 0;
}
