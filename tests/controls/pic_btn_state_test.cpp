// The picture button's state machine as a table of (state, input) → (state, effects).
#include "controls/pic_btn_state.h"

#include <gtest/gtest.h>

namespace qelto::controls {
namespace {

using V = VisualState;

// Each enumerator stands for one call that run makes with fixed flags. The Outside and Away forms
// pass false as the second argument. The Held forms pass true as the third argument of
// onMouseMove.
enum class In { Down, DownOutside, MoveOver, MoveOverHeld, MoveAway, MoveAwayHeld, Up, UpOutside };

// One row of the table. The first three fields are the state built before the input, then the
// input and the enabled flag. The last five fields are the expected visual, checked flag and the
// capture, release and click flags of the outcome.
struct Case {
  const char* what;
  bool toggle, checked;
  V before;
  In input;
  bool enabled;
  V after;
  bool checkedAfter, capture, release, click;
};

// Turns an In into the matching handler call on s. The handler changes s in place and returns the
// effects.
PicBtnOutcome run(PicBtnState& s, In in, bool enabled) {
  switch (in) {
    case In::Down:
      return onLeftDown(s, true, enabled);
    case In::DownOutside:
      return onLeftDown(s, false, enabled);
    case In::MoveOver:
      return onMouseMove(s, true, false, enabled);
    case In::MoveOverHeld:
      return onMouseMove(s, true, true, enabled);
    case In::MoveAway:
      return onMouseMove(s, false, false, enabled);
    case In::MoveAwayHeld:
      return onMouseMove(s, false, true, enabled);
    case In::Up:
      return onLeftUp(s, true, enabled);
    case In::UpOutside:
      return onLeftUp(s, false, enabled);
  }
  // Only reached for a value outside the enum. It gives a default-built outcome.
  return {};
}

// Example row "toggle: release checks it": an unchecked toggle in Normal gets Up while enabled. It
// ends in Pressed with checked set, release and click both true and no capture. A toggle's look
// follows checked, not hover or press.
TEST(PicBtnState, InputsMoveThePushAndToggleButtonsAsTabled) {
  // clang-format off
  const Case cases[] = {
      // what                               toggle chk  before      input            en     after       chk    cap    rel    click
      {"push: pointer enters",              false, false, V::Normal,  In::MoveOver,     true,  V::Hover,   false, true,  false, false},
      {"push: press over it",               false, false, V::Hover,   In::Down,         true,  V::Pressed, false, true,  false, false},
      {"push: press outside the client",    false, false, V::Hover,   In::DownOutside,  true,  V::Hover,   false, false, false, false},
      {"push: release inside clicks",       false, false, V::Pressed, In::Up,           true,  V::Normal,  false, false, true,  true},
      {"push: leave while held",            false, false, V::Pressed, In::MoveAwayHeld, true,  V::Normal,  false, false, false, false},
      {"push: come back while held",        false, false, V::Normal,  In::MoveOverHeld, true,  V::Pressed, false, true,  false, false},
      {"push: release outside, no click",   false, false, V::Pressed, In::UpOutside,    true,  V::Normal,  false, false, true,  false},
      {"push: pointer leaves",              false, false, V::Hover,   In::MoveAway,       true,  V::Normal,  false, false, true,  false},
      {"push: disabled ignores a press",    false, false, V::Normal,  In::Down,         false, V::Normal,  false, false, false, false},
      {"push: disabled move lets go",       false, false, V::Hover,   In::MoveOver,     false, V::Hover,   false, false, true,  false},
      {"push: disabled release, no click",  false, false, V::Pressed, In::Up,           false, V::Normal,  false, false, true,  false},
      {"toggle: no hover feedback",         true,  false, V::Normal,  In::MoveOver,     true,  V::Normal,  false, false, true,  false},
      {"toggle: no press feedback",         true,  false, V::Normal,  In::Down,         true,  V::Normal,  false, false, false, false},
      {"toggle: release checks it",         true,  false, V::Normal,  In::Up,           true,  V::Pressed, true,  false, true,  true},
      {"toggle: release unchecks it",       true,  true,  V::Pressed, In::Up,           true,  V::Normal,  false, false, true,  true},
      {"toggle: release outside keeps it",  true,  true,  V::Pressed, In::UpOutside,    true,  V::Pressed, true,  false, true,  false},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Each row starts from a freshly built state, so no row depends on the one before it.
    PicBtnState s{c.toggle, c.checked, c.before};
    PicBtnOutcome out = run(s, c.input, c.enabled);
    // The row's description is streamed with every check, so a failure names its row.
    EXPECT_EQ(s.visual, c.after) << c.what;
    EXPECT_EQ(s.checked, c.checkedAfter) << c.what;
    EXPECT_EQ(out.capture, c.capture) << c.what;
    EXPECT_EQ(out.release, c.release) << c.what;
    EXPECT_EQ(out.click, c.click) << c.what;
  }
}

// setChecked leaves a push button as it was: still Hover and still unchecked. On a toggle it moves
// visual to Pressed for true and back to Normal for false.
TEST(PicBtnState, CheckedFromOutsideMovesOnlyAToggleButton) {
  PicBtnState push{false, false, V::Hover};
  setChecked(push, true);
  EXPECT_EQ(push.visual, V::Hover);
  EXPECT_FALSE(push.checked);
  PicBtnState toggle{true, false, V::Normal};
  setChecked(toggle, true);
  EXPECT_EQ(toggle.visual, V::Pressed);
  setChecked(toggle, false);
  EXPECT_EQ(toggle.visual, V::Normal);
}

// pictureToDraw returns the slot to draw from the visual state, the enabled flag and which
// pictures are present, or -1.
TEST(PicBtnState, ThePictureDrawnFallsBackToTheNormalOne) {
  struct Pick {
    V visual;
    bool enabled;
    std::array<bool, 4> present;  // normal, hover, pressed, disabled
    int expected;
  };
  // Per the rows: while disabled, a present disabled picture is chosen over the state's. Otherwise
  // the state's own picture is used if present, falling back to the normal slot. With no normal
  // picture, Normal gives -1.
  const Pick picks[] = {
      {V::Normal, true, {true, true, true, true}, kNormalSlot},
      {V::Hover, true, {true, true, true, true}, kHoverSlot},
      {V::Pressed, true, {true, true, true, true}, kPressedSlot},
      {V::Hover, true, {true, false, false, false}, kNormalSlot},  // only a normal picture: it serves every state
      {V::Pressed, true, {true, false, false, false}, kNormalSlot},
      {V::Hover, false, {true, true, true, true}, kDisabledSlot},  // disabled wins whatever the state
      {V::Hover, false, {true, true, true, false}, kHoverSlot},    // without one: the state's picture
      {V::Normal, true, {false, true, true, true}, -1},            // nothing to draw: black
  };
  // The enum class has no stream operator, so the visual is printed as its integer.
  for (const Pick& p : picks)
    EXPECT_EQ(pictureToDraw(p.visual, p.enabled, p.present), p.expected)
        << static_cast<int>(p.visual) << " enabled " << p.enabled;
}

}  // namespace
}  // namespace qelto::controls
