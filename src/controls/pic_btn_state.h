// The picture button's behaviour, apart from its window: how mouse input and
// the checked state move it between its visual states, and which of its four
// pictures it draws.
#pragma once

#include <array>
#include <cstdint>

namespace qelto::controls {

enum class VisualState : std::uint8_t { Normal = 0, Hover = 1, Pressed = 2 };

struct PicBtnState {
  bool toggle = false;   // ButtonKind 1: stays pressed in after a click
  bool checked = false;  // live pressed-in state of a toggle button
  VisualState visual = VisualState::Normal;
};

// What the window must do after an input.
struct PicBtnOutcome {
  bool capture = false;  // take the mouse capture (if not held already)
  bool release = false;  // release the mouse capture
  bool click = false;    // raise event 0
};

// A left-button press; inside: the point lies in the client rectangle.
PicBtnOutcome onLeftDown(PicBtnState& s, bool inside, bool enabled);
// A mouse move; over: the pointer is over the button (the window under the
// point is this one, or there is none and the point lies inside).
PicBtnOutcome onMouseMove(PicBtnState& s, bool over, bool leftHeld, bool enabled);
// A left-button release.
PicBtnOutcome onLeftUp(PicBtnState& s, bool inside, bool enabled);
// Checked set from outside: only a toggle button follows it.
void setChecked(PicBtnState& s, bool checked);

// The picture drawn, by index into (normal, hover, pressed, disabled); -1 = none.
enum PictureSlot : int { kNormalSlot = 0, kHoverSlot = 1, kPressedSlot = 2, kDisabledSlot = 3 };
int pictureToDraw(VisualState visual, bool enabled, const std::array<bool, 4>& present);

}  // namespace qelto::controls
