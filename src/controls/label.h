// Label: static text with a font record, alignment, word wrap, border and
// background styles. A sent LabelFeedbackMessage (first, second) raises its
// event 0 with both parameters and answers the handler's value (else 0): the
// hotkey service delivers hotkeys to the client this way.
// Window class "_QZ_Label".
#pragma once

#include <cstdint>

#include "frame/program.h"

namespace qelto::controls {

inline constexpr const char* kLabelClass = "_QZ_Label";
inline constexpr std::uint32_t kLabelFeedbackMessage = 0x8075;
// A BackColour of this value lets the label show what its parent paints
// beneath it (the form's background colour and picture).
inline constexpr std::uint32_t kTransparentColour = 0xFFFFFFFF;

ControlOperation labelInterface(std::int32_t operation);

}  // namespace qelto::controls
