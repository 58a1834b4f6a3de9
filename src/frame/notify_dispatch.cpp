// The runtime's notification entry: the codes the frame serves itself, the
// rest handed to the form engine.
#include <cstdlib>

#include "frame/form_engine.h"
#include "frame/runtime.h"
#include "frame/runtime_notify.h"
#include "frame/runtime_state.h"
#include "platform/message_loop.h"

namespace qelto {

using detail::app;

// Hands straight to the platform loop; the two error-depth codes below drain waiting messages this
// way before they change the depth.
void processPendingMessages() { platform::processPendingMessages(); }

// Codes the frame owns are answered here. Every other code goes to the registered form engine, and
// its result counts only if the engine leaves handled true. With no engine, or an unhandled code,
// the answer is 0.
std::intptr_t runtimeNotify(std::int32_t code, std::intptr_t arg, std::intptr_t arg2) {
  detail::RuntimeApp& a = app();
  switch (code) {
    case notifycode::kProgramDirectory: return reinterpret_cast<std::intptr_t>(a.programDirectory.c_str());
    case notifycode::kProgramFileName: return reinterpret_cast<std::intptr_t>(a.programFileName.c_str());
    case notifycode::kRaiseErrorDepth: processPendingMessages(); raiseErrorDepth(); return 0;
    case notifycode::kLowerErrorDepth: processPendingMessages(); lowerErrorDepth(); return 0;
    case notifycode::kProcessPending: processPendingMessages(); return 0;
    case notifycode::kAllocate:
      // When arg2 is 0 this uses the runtime allocator, which ends the process on failure.
      // Otherwise it uses plain malloc: a negative size answers 0 and a size of 0 takes 1 byte.
      if (arg2 == 0) return reinterpret_cast<std::intptr_t>(runtimeAlloc(arg));
      return arg < 0 ? 0 : reinterpret_cast<std::intptr_t>(std::malloc(static_cast<std::size_t>(arg ? arg : 1)));
    default: break;
  }
  if (FormEngine* e = formEngine()) {
    bool handled = true;
    std::intptr_t r = e->notify(code, arg, arg2, handled);
    if (handled) return r;
  }
  return 0;
}

}  // namespace qelto
