// One running program per X display. The first process owns an X selection
// of the program's name; a later start converts that selection to the
// ACTIVATE target, with its desktop start-up identifier as the parameter, and
// the owner answers by bringing its window forward. The selection belongs to
// an unmapped window on a connection of its own, so it is released by the X
// server when the owner ends, however it ends.
#pragma once

#include <functional>
#include <string>

namespace qelto::platform {

enum class InstanceRole {
  First,      // this process owns the selection and answers later starts
  Forwarded,  // a running process took the request: this one should end
  NoAnswer,   // a running process holds the selection but did not answer in time
  NoDisplay,  // no X display to share: nothing claimed
};

// Called on the GUI thread from the main loop for each later start, with that
// start's desktop start-up identifier (empty when it had none). The start-up
// notification of that identifier is completed after the call.
using ActivationRequest = std::function<void(const std::string& startupId)>;

// Claims the selection `name` (an X atom name) on the display of DISPLAY, or
// asks its owner to come forward. With First, requests are served by a watch
// on the default GLib main context from then on; onRequest is kept.
InstanceRole claimSingleInstance(const std::string& name, ActivationRequest onRequest, int answerTimeoutMs = 10000);

}  // namespace qelto::platform
