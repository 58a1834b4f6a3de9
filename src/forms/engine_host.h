// What the form engine needs of the runtime around it: the error depth, the
// current event source, fatal errors, the modal loop, the hidden owner
// window and the loop state. The frame provides these; a test may provide
// its own.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/message.h"

namespace qelto::forms {

class EngineHost {
 public:
  virtual ~EngineHost() = default;

  virtual int errorDepth() = 0;
  virtual void raiseErrorDepth() = 0;
  virtual void lowerErrorDepth() = 0;  // never below 0
  // Takes and dispatches messages until none waits or quit is next.
  virtual void processPendingMessages() = 0;
  // Fatal runtime error with a message: shows the error box and ends the program.
  [[noreturn]] virtual void fatal(std::string_view message) = 0;
  virtual void setEventSource(std::uint32_t formId, std::uint32_t itemId) = 0;
  // Runs the message loop in modal mode with formId as the current modal
  // form until it is cleared (or quit), then restores the previous one.
  virtual void runModalLoop(std::uint32_t formId) = 0;
  virtual std::uint32_t currentModalForm() = 0;
  virtual void clearModalForm() = 0;
  virtual platform::WindowHandle hiddenOwnerWindow() = 0;
  virtual bool loopEntered() = 0;
};

}  // namespace qelto::forms
