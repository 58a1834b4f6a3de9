// What every drawn control of this folder shares: its window class, the
// record behind its window, raising its events and reporting its end, its
// own property record, and the colours it resolves.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "forms/control_interface.h"
#include "forms/unit_data.h"
#include "platform/colour.h"
#include "platform/window.h"

namespace qelto::controls {

// Registers a window class once (class styles: redraw on resize, double clicks).
void ensureClass(std::string_view name, platform::WindowProcedure procedure);

// The style a control's window is created with: child and clip-siblings,
// plus the visible, disabled and Tab-stop bits the engine passed.
std::uint32_t childStyle(std::uint32_t engineStyle);

// Creates a control's window of a class at the place the engine gives, and
// keeps the control object in its data slot; 0 when it cannot be created.
platform::WindowHandle createControlWindow(std::string_view className, const forms::CreateControlParams& p,
                                           std::intptr_t control, std::string_view text = {});

// The control object kept in a window's data slot (null when there is none).
template <typename T>
T* controlOf(platform::WindowHandle window) {
  return reinterpret_cast<T*>(platform::windowData(window));
}

// Raises a control event with word arguments; answers the handler's
// returned value when it returned one.
std::optional<std::uint32_t> raiseControlEvent(std::uint32_t formId, std::uint32_t itemId, int event,
                                               std::span<const std::uint32_t> args = {});
// Tells the runtime that the control's window is gone.
void reportDestroyed(std::uint32_t formId, std::uint32_t itemId);

// At its window's last message: deletes the control and tells the runtime.
template <typename T>
void endControl(platform::WindowHandle window, T* control) {
  std::uint32_t formId = control->formId, itemId = control->itemId;
  platform::setWindowData(window, 0);
  delete control;
  reportDestroyed(formId, itemId);
}

// A type's own properties read from its UnitData (defaults first); none when
// the block is unreadable or of a later version. The version becomes the
// type's newest, so that reading back writes the full record.
std::optional<forms::UnitData> readProperties(std::uint32_t typeRef, std::span<const std::uint8_t> unitData);

// Stores a set value in the record by the field's kind (word, or bytes).
void storeProperty(forms::UnitData& data, int own, const forms::PropertyValue& value);
// Hands out a stored value; bytes stay valid until the record changes.
forms::PropertyValue propertyOf(const forms::UnitData& data, int own);

// The form's design background colour (its window record's BackColour),
// resolved; the button face when the form or its record is not found.
platform::Colour formBackColour(std::uint32_t formId);

// Clamps a choice into 0..highest.
std::uint32_t clampChoice(std::uint32_t value, std::uint32_t highest);

}  // namespace qelto::controls
