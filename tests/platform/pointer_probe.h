// The pointer shape the X server shows right now (kept apart from our
// headers: Xlib's macros clash with their names).
#pragma once

#include <cstdint>
#include <vector>

namespace qelto::platform::testing {

struct PointerShape {
  int width = 0, height = 0, xhot = 0, yhot = 0;
  std::vector<std::uint32_t> pixels;  // ARGB, premultiplied, row by row
};

PointerShape currentPointer();

}  // namespace qelto::platform::testing
