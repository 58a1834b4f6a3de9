// Format detection and the whole decoding path from bytes, as pictures arrive.
#include <istream>

#include "fuzz_support.h"
#include "pictures/readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qelto::pictures;
  DetectPictureFormat(data, size);
  MemoryStreamBuf buffer(data, size);
  std::istream stream(&buffer);
  DetectPictureFormat(stream);
  Consume(DecodePicture(data, size));
  return 0;
}
