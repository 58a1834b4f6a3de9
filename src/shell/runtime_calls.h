// How the shell reaches the runtime: commands called with typed arguments,
// property reads and writes by (form, item, property), and texts owned by the
// runtime. Nothing here touches a window.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "frame/runtime.h"
#include "frame/values.h"

namespace qelto::shell {

// A value the runtime handed over (a command's result, a property read);
// released when it goes out of scope.
class Owned {
 public:
  explicit Owned(TypedValue value) : value_(value) {}
  ~Owned() { releaseValue(value_); }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  Owned(Owned&& other) noexcept : value_(std::exchange(other.value_, TypedValue{})) {}

  const TypedValue& value() const { return value_; }
  std::string_view text() const { return textOf(value_); }
  std::int32_t asInt() const { return toInt32(value_); }
  std::int64_t asInt64() const { return toInt64(value_); }
  double asDouble() const { return toDouble(value_); }
  bool asBool() const { return value_.type == type::kBool ? value_.low != 0 : toInt64(value_) != 0; }

 private:
  TypedValue value_;
};

// A typed argument viewing a text the caller keeps alive for the call.
inline TypedValue textArg(const char* text) { return makePointer(type::kText, text); }
inline TypedValue textArg(const std::string& text) { return textArg(text.c_str()); }

// Calls a command routine with the given arguments.
inline Owned call(CommandRoutine routine, std::initializer_list<TypedValue> args = {}) {
  return Owned(callCommand(routine, static_cast<int>(args.size()), const_cast<TypedValue*>(args.begin())));
}

// Property access.
std::string readText(std::uint32_t form, std::uint32_t item, int index);
std::int32_t readInt(std::uint32_t form, std::uint32_t item, int index);
void writeText(std::uint32_t form, std::uint32_t item, int index, std::string_view text);
void writeInt(std::uint32_t form, std::uint32_t item, int index, std::int32_t value);
void writeBool(std::uint32_t form, std::uint32_t item, int index, bool value);
void writeBytes(std::uint32_t form, std::uint32_t item, int index, const std::uint8_t* block);

// The message box styles the shell uses, and the OK answer.
constexpr std::int32_t kOkOnly = 0;
constexpr std::int32_t kOkCancelDefaultCancel = 1 + 256;
constexpr std::int32_t kAnswerOk = 0;
constexpr std::int32_t kAnswerCancel = 1;
// MessageBoxCommand with the default caption and no owner.
std::int32_t ask(std::string_view text, std::int32_t style);

}  // namespace qelto::shell
