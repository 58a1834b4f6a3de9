// The form engine: the form table, loading forms into live windows, the
// window component, property access by (form id, item id, property index),
// raising events and the pre-translation of every message for a form.
//
// GUI thread only. One engine per process (Engine::instance()).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "forms/control_interface.h"
#include "forms/description.h"
#include "forms/engine_host.h"
#include "forms/event_dispatch.h"
#include "frame/program.h"
#include "frame/runtime_notify.h"
#include "platform/message.h"

namespace qelto::forms {

// Window events of the window component.
namespace windowevent {
constexpr int kCreated = 0, kCanClose = 1, kWillBeDestroyed = 2, kMoved = 3, kResized = 4, kActivated = 5,
              kDeactivated = 6, kIdle = 7, kFirstActivated = 8, kTrayNotify = 9, kShown = 10, kHidden = 11,
              kCloseRequested = 12;
}
// Common events of every item.
namespace commonevent {
constexpr int kLeftDown = -1, kLeftUp = -2, kLeftDoubleClick = -3, kRightDown = -4, kRightUp = -5, kMouseMove = -6,
              kGotFocus = -7, kLostFocus = -8, kKeyDown = -9, kKeyUp = -10, kCharacter = -11, kWheel = -12;
}

// The RuntimeNotify codes, also by their name in the engine's namespace.
namespace notifycode = ::qelto::notifycode;

// RuntimeNotify 2005's record.
struct LoadFormRequest {
  std::uint32_t formId = 0;
  platform::WindowHandle owner = 0;  // the owner form's window, or 0
  std::uint32_t modal = 0;
};

constexpr std::uint32_t kFirstMenuCommand = 20000;
constexpr std::uint32_t kLastMenuCommand = 57599;
constexpr int kFirstChildId = 100;
constexpr int kChildIdStep = 10;
constexpr std::string_view kDefaultWindowClass = "QZWindow";
// Posted to a form window marked to be destroyed (destroyFormLater).
constexpr std::uint32_t kDestroyFormMessage = 0x8065;

class Engine {
 public:
  static Engine& instance();

  // The runtime services the engine uses (must be set before loading forms).
  void setHost(EngineHost* host);
  EngineHost* host() const;

  // Reads a form description into the form table (replacing forms with the
  // same id); handler offsets index `handlers`. False when it is corrupt.
  bool loadDescription(std::span<const std::uint8_t> description, const HandlerTable& handlers);
  // Forgets every form (their windows must be gone).
  void clearForms();
  // Installs the engine's pre-translation into the message layer.
  void installPreTranslation();

  // LoadForm: false when the form is unknown or cannot be built.
  bool loadForm(std::uint32_t formId, bool modal, platform::WindowHandle owner);
  // RuntimeNotify 2005 and the show that follows it.
  bool loadAndShow(std::uint32_t formId, platform::WindowHandle owner, bool modal);
  // The show-form operation (explicit: set by writing visible).
  void showForm(std::uint32_t formId, bool explicitShow);
  // A close request (close box, Esc, a command): the close sequence.
  void requestClose(std::uint32_t formId);
  // Destroys a form's window without the close sequence.
  void destroyForm(std::uint32_t formId);
  // Marks a form's window to be destroyed and posts it kDestroyFormMessage:
  // the destruction runs when that message arrives while the mark is still
  // set, after the handler that asked for it has returned. Until then the
  // window stays usable; loading the form again destroys it at once.
  void destroyFormLater(std::uint32_t formId);
  // Exit sequence: destroys every form window.
  void destroyAllForms();

  bool isLoaded(std::uint32_t formId) const;
  platform::WindowHandle formWindow(std::uint32_t formId) const;
  // The window of (form, item; 0 = the form's window record), or 0.
  platform::WindowHandle itemWindow(std::uint32_t formId, std::uint32_t itemId) const;
  bool anyFormWindow() const;
  struct FormWindowEntry {
    std::uint32_t formId;
    platform::WindowHandle window;
  };
  std::vector<FormWindowEntry> formWindows() const;

  // Property access (fatal errors through the host).
  std::uint64_t readProperty(std::uint32_t formId, std::uint32_t itemId, std::int32_t index, std::int32_t subIndex);
  void writeProperty(std::uint32_t formId, std::uint32_t itemId, std::int32_t index, std::int32_t subIndex,
                     std::uint32_t low, std::uint32_t high);

  // Raising events: answers whether a handler ran; the record's result is set when it returned a value.
  bool raiseEvent(EventRecord& record);
  bool raiseTypedEvent(TypedEventRecord& record);
  // An event of the engine's own with word arguments.
  HandlerResult raise(std::uint32_t formId, std::uint32_t itemId, int event, std::span<const std::uint32_t> args = {},
                      bool* handled = nullptr);
  // A form's Idle event; true when its handler answered true.
  bool raiseIdle(std::uint32_t formId, std::uint32_t elapsedMs);

  // The RuntimeNotify codes the engine serves; handled false for others.
  std::intptr_t notify(std::int32_t code, std::intptr_t arg, std::intptr_t arg2, bool& handled);

  // Every message for a form window or any of its children passes here
  // before dispatch; true swallows it.
  bool preTranslate(platform::Message& message);

  // The live item list of a form (null when unknown), for tests and tools.
  const ItemList* liveItems(std::uint32_t formId) const;

  struct Impl;

 private:
  Engine();
  std::unique_ptr<Impl> impl_;
};

}  // namespace qelto::forms
