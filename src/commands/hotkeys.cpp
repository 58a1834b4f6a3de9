#include "commands/hotkeys.h"

#include "platform/hotkeys.h"
#include "platform/message_queue.h"
#include "platform/window.h"

namespace qelto::commands {

namespace {

// One per process; the GUI thread alone touches it.
struct HotkeyService {
  int nextNumber = 0;
  int lastIdentifier = 0;
  platform::WindowHandle receiver = 0;
  int registrations = 0;
  platform::WindowHandle watched = 0;  // 0: no window is watched
  platform::WindowProcedure previous;
};

HotkeyService& service() {
  static HotkeyService state;
  return state;
}

// The watched window's procedure. It keeps no state of its own, so replacing
// it while it runs (an unregistration inside a handler) is harmless.
platform::MessageResult watchHotkeys(platform::WindowHandle window, std::uint32_t id, platform::MessageParam first,
                                     platform::MessageParam second) {
  HotkeyService& s = service();
  platform::WindowProcedure previous = s.previous;  // survives an unregistration during the send
  if (id == platform::kHotkeyMessage && first >= kFirstHotkeyIdentifier && first <= s.lastIdentifier) {
    platform::sendMessage(s.receiver, kLabelFeedbackMessage, first, 0);
  }
  if (id == platform::msg::kFinalDestroy && window == s.watched) {
    // A window that is gone cannot be given its procedure back; the next registration watches afresh.
    s.watched = 0;
    s.previous = nullptr;
  }
  return platform::callProcedure(previous, window, id, first, second);
}

}  // namespace

unsigned hotkeyModifierFlags(int modifiers) {
  using namespace platform::hotkeymod;
  switch (modifiers) {
    case 1:
      return kControl;
    case 2:
      return kShift;
    case 3:
      return kControl | kShift;
    case 4:
      return kAlt;
    case 5:
      return kControl | kAlt;
    case 6:
      return kShift | kAlt;
    default:
      return static_cast<unsigned>(modifiers);
  }
}

int registerHotkey(platform::WindowHandle window, platform::WindowHandle receiver, int modifiers, int keyCode) {
  HotkeyService& s = service();
  s.receiver = receiver;
  unsigned flags = hotkeyModifierFlags(modifiers);
  if (s.watched == 0 && platform::isWindow(window)) {
    s.previous = platform::replaceProcedure(window, watchHotkeys);
    s.watched = window;
  }
  s.registrations += 1;
  int identifier = kFirstHotkeyIdentifier + s.nextNumber;
  s.nextNumber += 1;
  s.lastIdentifier = identifier;
  return platform::registerHotkey(window, identifier, flags, keyCode) ? identifier : 0;
}

bool unregisterHotkey(platform::WindowHandle window, int identifier) {
  HotkeyService& s = service();
  bool released = platform::unregisterHotkey(window, identifier);
  s.registrations -= 1;
  bool restored = false;
  if (s.registrations == 0 && s.watched != 0) {
    // The watched window gets its own procedure back, whichever window was named here.
    platform::replaceProcedure(s.watched, std::move(s.previous));
    s.previous = nullptr;
    s.watched = 0;
    restored = true;
  }
  return released || restored;
}

void RegisterHotkey(TypedValue* result, int argCount, TypedValue* args) {
  auto arg = [&](int i) { return i < argCount ? toInt32(args[i]) : 0; };
  *result = makeInt(registerHotkey(arg(0), arg(1), arg(2), arg(3)));
}

void UnregisterHotkey(TypedValue* result, int argCount, TypedValue* args) {
  auto arg = [&](int i) { return i < argCount ? toInt32(args[i]) : 0; };
  *result = makeBool(unregisterHotkey(arg(0), arg(1)));
}

}  // namespace qelto::commands
