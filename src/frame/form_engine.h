// What the frame needs of the form engine. The engine lives above the frame
// and registers itself at start; until it does, the frame behaves as for a
// program without forms.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/program.h"
#include "platform/message.h"

namespace qelto {

class FormEngine {
 public:
  virtual ~FormEngine() = default;

  // Reads the form description into the form table and resolves its handler
  // offsets against the handler table. False when the description is corrupt.
  virtual bool loadDescription(const std::uint8_t* data, std::uint32_t length, const HandlerTable& handlers) = 0;

  // Loads a form, not modal and without owner (an already loaded form is only
  // activated). False when the form is unknown or loading fails.
  virtual bool loadStartupForm(std::uint32_t formId) = 0;

  // Whether any form window exists.
  virtual bool anyFormWindow() = 0;

  // The loaded forms whose window exists, as (form id, form window).
  struct FormWindow {
    std::uint32_t formId;
    platform::WindowHandle window;
  };
  virtual std::vector<FormWindow> formWindows() = 0;

  // Raises a form's Idle event; true when its handler answered true.
  virtual bool raiseIdle(std::uint32_t formId, std::uint32_t elapsedMs) = 0;

  // Exit sequence: destroys every loaded form, then releases the engine's
  // cached resources (the program icons, decoded pictures).
  virtual void destroyAllForms() = 0;
  virtual void releaseResources() = 0;

  // Property access by (form id, item id, property index, sub-index).
  virtual std::uint64_t readProperty(std::uint32_t formId, std::uint32_t itemId, std::int32_t index,
                                     std::int32_t subIndex) = 0;
  virtual void writeProperty(std::uint32_t formId, std::uint32_t itemId, std::int32_t index, std::int32_t subIndex,
                             std::uint32_t low, std::uint32_t high) = 0;

  // The notification codes the engine serves (form table, types, events,
  // windows of items ...). Sets handled to false for a code it does not serve.
  // RuntimeHelp services 4 and 5 (a property of a component-typed value that
  // is not a window) arrive here as codes -4 and -5 with their two arguments.
  virtual std::intptr_t notify(std::int32_t code, std::intptr_t arg, std::intptr_t arg2, bool& handled) = 0;
};

// Registers the engine (null: none). The frame does not own it.
void registerFormEngine(FormEngine* engine);
FormEngine* formEngine();

}  // namespace qelto
