// The engine's subclass of every control's window: focus changes raise the
// item's common events, and a control destroyed without telling the engine
// leaves its item.
#include "forms/engine.h"
#include "forms/engine_internal.h"
#include "platform/message.h"

namespace qelto::forms {

using platform::WindowHandle;
namespace pw = qelto::platform;

void Engine::Impl::adoptControlWindow(WindowHandle w, std::uint32_t formId, std::uint32_t itemId) {
  itemWindows[w] = {formId, itemId};
  previousProcedures[w] = pw::replaceProcedure(
      w, [this](WindowHandle window, std::uint32_t id, pw::MessageParam a, pw::MessageParam b) {
        return controlProcedure(window, id, a, b);
      });
}

// Every control's window passes its focus changes to its item's common events.
pw::MessageResult Engine::Impl::controlProcedure(WindowHandle w, std::uint32_t id, pw::MessageParam a,
                                                 pw::MessageParam b) {
  pw::WindowProcedure previous;
  if (auto it = previousProcedures.find(w); it != previousProcedures.end()) previous = it->second;
  detail::ItemRef ref;
  if (auto it = itemWindows.find(w); it != itemWindows.end()) ref = it->second;
  if (ref.formId && (id == pw::msg::kSetFocus || id == pw::msg::kKillFocus)) {
    if (id == pw::msg::kSetFocus)
      if (LoadedForm* form = table.find(ref.formId)) form->lastFocus = w;
    pw::MessageResult r = pw::callProcedure(previous, w, id, a, b);
    raise(ref.formId, ref.itemId, id == pw::msg::kSetFocus ? commonevent::kGotFocus : commonevent::kLostFocus, {},
          nullptr);
    return r;
  }
  pw::MessageResult r = pw::callProcedure(previous, w, id, a, b);
  if (id == pw::msg::kFinalDestroy && !rebuilding && ref.formId) {
    // The control's destruction (when it did not report it itself).
    if (LoadedForm* form = table.find(ref.formId))
      if (Item* item = form->liveItems.find(ref.itemId); item && objectOf(*item) == w)
        setObjectOf(*item, 0);
    itemWindows.erase(w);
    previousProcedures.erase(w);
  }
  return r;
}

}  // namespace qelto::forms
