// The icon and cursor reader on any bytes, for both preferred widths, and cursors made from them.
#include "fuzz_support.h"
#include "pictures/readers.h"
#include "pictures/rendering.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qelto::pictures;
  Consume(DecodeIconFile(data, size, 32));
  Consume(DecodeIconFile(data, size, 16));
  CursorFromBytes(data, size);
  return 0;
}
