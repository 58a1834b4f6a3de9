// The message loops the runtime runs: idle rounds (idle callbacks, then the
// forms' Idle events) and the plain and modal loops.
#include <algorithm>

#include "frame/form_engine.h"
#include "frame/runtime.h"
#include "frame/runtime_state.h"
#include "platform/message_loop.h"
#include "platform/message_queue.h"
#include "platform/window.h"

namespace qelto {

using detail::app;

namespace {

// Idle processing of the message loop; count counts the idle rounds since the last message.
bool idleProcessing(int count) {
  detail::RuntimeApp& a = app();
  if (count == 0) {
    a.idleStart = platform::messageClock();
    a.idleDone.clear();
  }
  // Rounds 0 and 1 belong to the framework's own idle work; forms are asked from round 2.
  if (count <= 1) return true;
  FormEngine* engine = formEngine();
  if (!engine) return false;
  bool more = false;
  const std::uint32_t elapsed = platform::messageClock() - a.idleStart;
  for (const FormEngine::FormWindow& f : engine->formWindows()) {
    if (!platform::isWindow(f.window) ||
        std::find(a.idleDone.begin(), a.idleDone.end(), f.window) != a.idleDone.end())
      continue;
    if (engine->raiseIdle(f.formId, elapsed))
      more = true;
    else
      a.idleDone.push_back(f.window);
  }
  return more;
}

bool idleRound(int count) {
  detail::RuntimeApp& a = app();
  for (std::size_t i = a.idleCallbacks.size(); i-- > 0;) {
    if (i >= a.idleCallbacks.size()) continue;  // a callback removed others
    detail::IdleCallback cb = a.idleCallbacks[i];
    if (!platform::isWindow(cb.window))
      a.idleCallbacks.erase(a.idleCallbacks.begin() + static_cast<std::ptrdiff_t>(i));
    else
      cb.routine(cb.argument);
  }
  return idleProcessing(count);
}

void runLoop(bool modal) {
  platform::LoopOptions options;
  options.idle = idleRound;
  if (modal) options.keepRunning = [] { return app().modalForm != 0; };
  platform::runMessageLoop(options);
}

}  // namespace

void runMessageLoop() {
  app().loopEntered = true;
  FormEngine* e = formEngine();
  if (e && e->anyFormWindow()) runLoop(false);
}

void runModalLoop() { runLoop(true); }
void setCurrentModalForm(std::uint32_t formId) { app().modalForm = formId; }
std::uint32_t currentModalForm() { return app().modalForm; }

void addIdleCallback(platform::WindowHandle window, IdleRoutine routine, std::uint32_t argument) {
  app().idleCallbacks.push_back({window, routine, argument});
}

}  // namespace qelto
