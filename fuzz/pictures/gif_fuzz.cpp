// The GIF reader on any bytes: the still picture, then a walk of frames in play mode
// long enough to loop.
#include <cstdlib>

#include "fuzz_support.h"
#include "pictures/gif.h"
#include "pictures/readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qelto::pictures;
  Consume(DecodeGif(data, size));
  auto reader = GifFrameReader::Open(data, size, GifMode::Play);
  if (!reader) return 0;
  for (int i = 0; i < 16; ++i) {
    GifFrame frame;
    if (!NextGifFrame(*reader, frame)) continue;
    RgbaImage pixels;
    PackedPixels(frame.block, frame.blockBytes, pixels);
    std::free(frame.block);
  }
  return 0;
}
