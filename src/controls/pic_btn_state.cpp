#include "controls/pic_btn_state.h"

namespace qelto::controls {

PicBtnOutcome onLeftDown(PicBtnState& s, bool inside, bool enabled) {
  if (!inside || !enabled || s.toggle) return {};
  s.visual = VisualState::Pressed;
  return {.capture = true};
}

PicBtnOutcome onMouseMove(PicBtnState& s, bool over, bool leftHeld, bool enabled) {
  if (s.toggle || !enabled) return {.release = true};
  if (over) {
    s.visual = leftHeld ? VisualState::Pressed : VisualState::Hover;
    return {.capture = true};
  }
  s.visual = VisualState::Normal;
  // Leaving with the button held keeps the capture, so the release is seen.
  return {.release = !leftHeld};
}

PicBtnOutcome onLeftUp(PicBtnState& s, bool inside, bool enabled) {
  PicBtnOutcome out{.release = true};
  if (!inside || !enabled) {
    // A push button released outside pops out without a click, whether or
    // not a move told it that the pointer had left.
    if (!s.toggle) s.visual = VisualState::Normal;
    return out;
  }
  if (s.toggle) {
    setChecked(s, !s.checked);
  } else {
    s.visual = VisualState::Normal;
  }
  out.click = true;
  return out;
}

void setChecked(PicBtnState& s, bool checked) {
  if (!s.toggle) return;
  s.checked = checked;
  s.visual = checked ? VisualState::Pressed : VisualState::Normal;
}

int pictureToDraw(VisualState visual, bool enabled, const std::array<bool, 4>& present) {
  if (!enabled && present[kDisabledSlot]) return kDisabledSlot;
  int candidate = visual == VisualState::Hover ? kHoverSlot : visual == VisualState::Pressed ? kPressedSlot : -1;
  if (candidate >= 0 && present[static_cast<std::size_t>(candidate)]) return candidate;
  return present[kNormalSlot] ? kNormalSlot : -1;
}

}  // namespace qelto::controls
