// The JPEG reader on any bytes, read through a stream as DecodePicture does.
#include <istream>

#include "fuzz_support.h"
#include "pictures/readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qelto::pictures;
  MemoryStreamBuf buffer(data, size);
  std::istream stream(&buffer);
  Consume(DecodeJpeg(stream));
  return 0;
}
