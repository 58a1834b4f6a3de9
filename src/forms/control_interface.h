// The contract between the form engine and every control type.
//
// A type publishes one interface routine (ComponentTypeInfo::controlInterface)
// that hands out its operations by number. A control is named by its window
// handle: the item's object slot holds it, and every operation takes it.
#pragma once

#include <cstdint>
#include <span>

#include "forms/bytes.h"
#include "frame/program.h"

namespace qelto::forms {

// A control's window handle (the window layer's 32-bit handle; 0 = none).
using ControlWindow = std::int32_t;

// Operation numbers of a control interface.
namespace op {
constexpr std::int32_t kCreate = 1;
constexpr std::int32_t kSetProperty = 4;
constexpr std::int32_t kGetAllProperties = 5;
constexpr std::int32_t kGetProperty = 6;
constexpr std::int32_t kIsDefaultButton = 10;
}  // namespace op

// Style bits the engine hands to CreateControl (the window layer's style bits).
namespace createstyle {
constexpr std::uint32_t kChild = 1u << 0;
constexpr std::uint32_t kVisible = 1u << 1;
constexpr std::uint32_t kDisabled = 1u << 2;
constexpr std::uint32_t kTabStop = 1u << 3;
}  // namespace createstyle

struct CreateControlParams {
  std::span<const std::uint8_t> unitData;  // the type's own properties; empty = defaults
  std::uint32_t style = 0;                 // createstyle bits
  ControlWindow parent = 0;
  int childId = 0;
  std::intptr_t menu = 0;  // window record only: its menu bar, a const std::vector<platform::MenuEntry>* (0: none)
  int left = 0, top = 0, width = 0, height = 0;
  std::uint32_t formId = 0;
  std::uint32_t itemId = 0;
  std::intptr_t modalLoad = 0;  // window record only: 1 when the form is loaded as a modal dialog
  std::intptr_t extra2 = 0;     // 0 when the form engine creates a control
  ControlWindow owner = 0;      // window record only: the owner window (or 0)
};

// An own property's raw value as a control stores it.
struct PropertyValue {
  std::uint32_t word = 0;  // integers, booleans, choices, colours; low word of a double
  std::uint32_t high = 0;  // high word of a double or date-time
  const std::uint8_t* data = nullptr;  // texts (GBK, no terminator) and binary values
  std::uint32_t length = 0;

  std::span<const std::uint8_t> bytes() const { return data ? std::span(data, length) : std::span<const std::uint8_t>(); }
};

// 1: the new control's window, or 0.
using CreateControlOp = ControlWindow (*)(const CreateControlParams& params);
// 4: stores an own property; *out is set to 0 by the control. Answers 1 when
// the control must be rebuilt, else 0.
using SetControlPropertyOp = int (*)(ControlWindow window, int own, const PropertyValue& value, int* out);
// 5: the control's current UnitData (for rebuilding and copying).
using GetAllPropertiesOp = Bytes (*)(ControlWindow window);
// 6: reads an own property; data stays valid until the next call on the control.
using GetControlPropertyOp = bool (*)(ControlWindow window, int own, PropertyValue* out);
// 10: whether the control is a default push button (asked for types with typeflag::kDefaultButton).
using IsDefaultButtonOp = bool (*)(ControlWindow window);

// The operation of a type, cast to its routine type; null when the type has
// no interface routine or no such operation.
template <typename Op>
Op controlOperation(const ComponentTypeInfo* type, std::int32_t number) {
  if (!type || !type->controlInterface) return nullptr;
  return reinterpret_cast<Op>(type->controlInterface(number));
}

// The pointer a control's interface routine hands out for an operation.
template <typename Op>
ControlOperation asOperation(Op routine) {
  return reinterpret_cast<ControlOperation>(routine);
}

// The four operations every control type hands out; its interface routine
// answers a number with one of them (null for any other number).
struct ControlOperations {
  CreateControlOp create;
  SetControlPropertyOp setProperty;
  GetAllPropertiesOp getAll;
  GetControlPropertyOp getProperty;

  ControlOperation operator()(std::int32_t number) const {
    switch (number) {
      case op::kCreate: return asOperation(create);
      case op::kSetProperty: return asOperation(setProperty);
      case op::kGetAllProperties: return asOperation(getAll);
      case op::kGetProperty: return asOperation(getProperty);
      default: return nullptr;
    }
  }
};

// Private messages the engine sends to every item's window.
constexpr std::uint32_t kFormLoadedMessage = 0x806F;
constexpr std::uint32_t kFormShownMessage = 0x8076;
constexpr std::uint32_t kFormWindowLoadedMessage = 0x8004;
// Asked of the focused control's window before the form acts on Enter or
// Esc (first = the virtual key). A control answering 1 takes the key itself:
// the form leaves it alone and the control gets it as usual.
constexpr std::uint32_t kTakesKeyMessage = 0x8087;

}  // namespace qelto::forms
