// Format detection and the whole path from bytes to a drawable bitmap and a region.
#include <istream>

#include "fuzz_support.h"
#include "pictures/readers.h"
#include "pictures/rendering.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qelto::pictures;
  DetectPictureFormat(data, size);
  MemoryStreamBuf buffer(data, size);
  std::istream stream(&buffer);
  DetectPictureFormat(stream);
  Consume(DecodePicture(data, size));
  PictureBytesToRegion(data, size, qelto::platform::rgb(255, 0, 255));
  return 0;
}
