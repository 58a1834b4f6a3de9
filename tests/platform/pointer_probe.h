// The pointer shape the X server shows right now (kept apart from our
// headers: Xlib's macros clash with their names).
#pragma once

namespace qelto::platform::testing {

struct PointerShape {
  int width = 0, height = 0, xhot = 0, yhot = 0;
};

PointerShape currentPointer();

}  // namespace qelto::platform::testing
