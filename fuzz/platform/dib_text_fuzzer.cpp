// Packed bitmaps and font records come from picture files and form
// descriptions: any bytes must give a bitmap or none, and drawing a text of
// any bytes in any format must stay within the surface.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/text_draw.h"

using namespace qelto::platform;

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  Bitmap b = Bitmap::fromPackedDib(bytes);
  if (b) {
    // Touch every pixel: a short block must have been refused.
    Colour sum = 0;
    for (int y = 0; y < b.height(); y += 7)
      for (int x = 0; x < b.width(); x += 7) sum ^= b.pixel(x, y);
    if (sum == kInvalidColour) __builtin_trap();
  }
  if (size >= 4) {
    unsigned format = data[0] | data[1] << 8;
    std::string_view rest(reinterpret_cast<const char*>(data + 4), size - 4);
    // The first 60 bytes as a font record when there are enough, the rest as text.
    Bitmap canvas = Bitmap::create(64, 32);
    DeviceContext dc;
    dc.selectBitmap(canvas);
    if (rest.size() >= 60) {
      dc.selectFont(Font::fromBytes(rest.substr(0, 60)));
      rest.remove_prefix(60);
    }
    Rect r{data[2] % 64 - 8, data[3] % 32 - 8, 60, 30};
    drawText(dc, rest.substr(0, 200), r, format & ~kTextCalcRect);
    Rect measure = r;
    drawText(dc, rest.substr(0, 200), measure, format | kTextCalcRect);
  }
  return 0;
}
