// Message loops: the main loop, nested (modal) loops and pending-message processing.
#pragma once

#include <functional>

#include "platform/message.h"

namespace qelto::platform {

struct LoopOptions {
  // Called while no message waits, with the number of idle rounds since the
  // last message (0 first); answering true asks for another round at once,
  // false waits for the next message.
  std::function<bool(int idleCount)> idle;
  // Checked after each dispatched message; false ends the loop (a modal
  // form that is gone). Answers 0 then.
  std::function<bool()> keepRunning;
};

// Takes messages, offers each to the pre-translation hook, translates key
// downs, dispatches, until kQuit: answers its exit code. A loop running
// inside another one posts kQuit again before it returns, so that every
// enclosing loop ends too. Loops nest freely.
int runMessageLoop(const LoopOptions& options = {});

// How many loops are running (0 outside any).
int loopDepth();

// Takes and dispatches messages (through the hook) until none is waiting or
// kQuit is next; kQuit stays in the queue. Answers false when kQuit is next.
bool processPendingMessages();

}  // namespace qelto::platform
