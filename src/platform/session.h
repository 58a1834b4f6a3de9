// The end of the desktop session, as the program's windows see it.
//
// When the session is about to end, the top-level windows are sent
// msg::kQueryEndSession one after the other; a window answering 0 refuses,
// the others are not asked, and the session manager is asked to cancel.
// Afterwards the windows get msg::kEndSession: first = 1 when the session
// ends (the layer then posts the quit message, so that the program leaves
// its loop and runs its exit sequence), 0 when it goes on.
//
// The session manager is the X session management protocol's, named by the
// SESSION_MANAGER environment variable.
#pragma once

namespace qelto::platform {

// Registers the program with the session manager, asking not to be
// restarted in a later session. False when there is none or it cannot be
// reached; the program runs on without. Repeated calls answer the first result.
bool joinSession();

// Asks the top-level windows in creation order whether the session may end,
// stopping at the first refusal; after a refusal the windows asked are sent
// kEndSession with 0. Answers whether none refused.
bool queryEndSession();

// Tells every top-level window whether the session ends; when it does,
// posts the quit message.
void endSession(bool ending);

}  // namespace qelto::platform
