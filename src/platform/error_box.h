// The runtime's error box: a modal message box with a stop icon and one OK
// button, without owner, run inside our own message loop so that posted
// messages keep being dispatched while it is shown.
#pragma once

#include <string_view>

namespace qelto::platform {

// Caption and text are code page 936; CR LF in the text breaks lines.
// Returns when the box is answered (OK, Enter, Esc or its close box).
void showStopBox(std::string_view caption, std::string_view text);

}  // namespace qelto::platform
