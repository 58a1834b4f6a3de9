// Button: the push button, a native toolkit button inside the control's own
// child window. Its caption and font record, the default-button look when
// IsDefault, a bitmap or icon picture, and event 0 on a click by the mouse,
// by Space, or by Enter when the form leaves the key to it.
//
// The control's own window holds the keyboard focus (the toolkit button never
// takes it), so Tab, the focus events and the keys pass through the form
// engine as for every control.
#pragma once

#include <cstdint>

#include "frame/program.h"
#include "platform/message.h"

namespace qelto::controls {

inline constexpr const char* kPushButtonClass = "BUTTON";

ControlOperation pushButtonInterface(std::int32_t operation);

// Whether a push button's window shows the default-button look; for tests.
bool pushButtonLooksDefault(platform::WindowHandle window);

}  // namespace qelto::controls
