// Message loops.
#include "platform/message_loop.h"

#include "platform/message_queue.h"
#include "platform/window_internal.h"

namespace qelto::platform {
namespace {

// Number of runMessageLoop calls now running on the GUI thread.
int g_depth = 0;

// Entering the outermost loop accepts cross-thread sends again; leaving it refuses every send
// still queued, and later ones too.
struct DepthGuard {
  DepthGuard() {
    if (g_depth++ == 0) detail::setLoopLeft(false);
  }
  ~DepthGuard() {
    if (--g_depth == 0) detail::setLoopLeft(true);
  }
};

// A message swallowed by the hook is neither translated nor dispatched.
void handle(Message& m) {
  if (preTranslateMessage(m)) return;
  translateMessage(m);
  dispatchMessage(m);
}

}  // namespace

int runMessageLoop(const LoopOptions& options) {
  DepthGuard depth;
  int idleCount = 0;
  bool idling = true;
  for (;;) {
    if (options.keepRunning && !options.keepRunning()) return 0;
    Message m;
    // Once idle answers false, no idle rounds run until a message other than kTimer is handled.
    while (idling && options.idle && !peekMessage(m, false)) {
      if (!options.idle(idleCount++)) idling = false;
    }
    if (!getMessage(m)) {
      int code = static_cast<int>(m.first);
      // Every enclosing loop ends too.
      if (g_depth > 1) postQuitMessage(code);
      return code;
    }
    handle(m);
    if (m.id != msg::kTimer) {
      idling = true;
      idleCount = 0;
    }
  }
}

int loopDepth() { return g_depth; }

bool processPendingMessages() {
  for (;;) {
    Message m;
    if (!peekMessage(m, false)) return true;
    // kQuit is only peeked, so it stays queued for a loop to take.
    if (m.id == msg::kQuit) return false;
    peekMessage(m, true);
    handle(m);
  }
}

}  // namespace qelto::platform
