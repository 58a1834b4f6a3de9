// Small helpers for tests that compare bitmaps pixel by pixel.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "platform/bitmap.h"
#include "platform/colour.h"

namespace qelto::platform::testing {

// A w × h colour bitmap filled row by row from the colour list.
inline Bitmap bitmapOf(int w, int h, std::initializer_list<Colour> colours) {
  // Colour i goes to column i % w and row i / w, so with w 2 the third colour lands at (0, 1);
  // pixels past the list are left as created.
  Bitmap b = Bitmap::create(w, h);
  int i = 0;
  for (Colour c : colours) {
    b.setPixel(i % w, i / w, c);
    ++i;
  }
  return b;
}

// Same order as bitmapOf on a monochrome bitmap; a nonzero bit becomes white 0xFFFFFF and zero
// becomes black.
inline Bitmap monoOf(int w, int h, std::initializer_list<int> bits) {
  Bitmap b = Bitmap::createMonochrome(w, h);
  int i = 0;
  for (int bit : bits) {
    b.setPixel(i % w, i / w, bit ? 0xFFFFFF : 0);
    ++i;
  }
  return b;
}

// Row by row, the order bitmapOf and monoOf fill in, so a round trip gives back the list.
inline std::vector<Colour> pixelsOf(const Bitmap& b) {
  std::vector<Colour> out;
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) out.push_back(b.pixel(x, y));
  return out;
}

// Each channel within tolerance.
inline ::testing::AssertionResult coloursNear(const std::vector<Colour>& got, const std::vector<Colour>& want,
                                              int tolerance) {
  // Fails at a size mismatch or at the first pixel whose red, green or blue differs by more than
  // tolerance, naming its index and both colours in hex.
  if (got.size() != want.size()) return ::testing::AssertionFailure() << "sizes differ";
  for (std::size_t i = 0; i < got.size(); ++i) {
    Colour g = got[i], w = want[i];
    if (std::abs(redOf(g) - redOf(w)) > tolerance || std::abs(greenOf(g) - greenOf(w)) > tolerance ||
        std::abs(blueOf(g) - blueOf(w)) > tolerance)
      return ::testing::AssertionFailure() << "pixel " << i << ": got " << std::hex << g << ", want " << w;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace qelto::platform::testing
