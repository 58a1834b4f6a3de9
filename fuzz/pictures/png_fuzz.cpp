// The PNG adapter on any bytes.
#include "fuzz_support.h"
#include "pictures/readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qelto::pictures;
  Consume(DecodePng(data, size));
  return 0;
}
