// PicBtn: a button drawn entirely from up to four pictures (normal, hover,
// pressed, disabled), push or toggle, whose window can be cut to the shape
// of the picture it draws. Window class "_QZ_RgnButton"; event 0 = click.
#pragma once

#include <cstdint>

#include "frame/program.h"
#include "platform/message.h"

namespace qelto::controls {

inline constexpr const char* kPicBtnClass = "_QZ_RgnButton";

// The type's control interface routine (operations 1, 4, 5, 6).
ControlOperation picBtnInterface(std::int32_t operation);

// The visual state (0 normal, 1 hover, 2 pressed) of a picture button's
// window, or -1 when it is not one; for tests and tools.
int picBtnVisualState(platform::WindowHandle window);

}  // namespace qelto::controls
