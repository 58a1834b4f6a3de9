// A minimal control type for engine tests: one interface routine serving any
// TypeRef. Its window paints a flat face, keeps the type's UnitData as its
// own properties, takes the focus on a click when its type can, raises its
// event 0 when a Button is clicked, answers is-default-button from a
// Button's IsDefault and asks to be rebuilt whenever a PicBox property is set.
// A PicBox raises its event 0 when told that its form is shown. Every test
// control notes the key, character and left-button-down messages it gets, and
// answers whether it takes Enter or Esc itself as a test told it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "forms/control_interface.h"

namespace qelto::forms::testing {

// Installs the test control as the interface of every control type of the program.
void installTestControls();

// Makes a test control answer that it takes these keys (Enter, Esc) itself.
void setKeysTaken(ControlWindow window, std::vector<int> keys);

// Runs inside every property write a test control takes, after the write (none: empty).
void setOnPropertySet(std::function<void()> hook);

// How many test controls were created so far (a rebuild creates one more).
int testControlsCreated();
// The TypeRef of a test control's window (0 when it is not one).
std::uint32_t testControlType(ControlWindow window);

// The input messages test controls got, in order (cleared by the caller).
struct ReceivedInput {
  ControlWindow window;
  std::uint32_t message;
  std::uint64_t first;
};
std::vector<ReceivedInput>& receivedInput();

}  // namespace qelto::forms::testing
