/*
 * Turns shell-side values into the runtime's property calls and back. Texts read are copied into
 * std::string and the runtime's copy freed at once; texts written are allocated as runtime texts
 * for the write and freed after it. ask wraps the message box command.
 */
#include "shell/runtime_calls.h"

#include "commands/message_box_command.h"

namespace qelto::shell {

std::string readText(std::uint32_t form, std::uint32_t item, int index) {
  // The property's value is the address of a text the runtime allocated, and the caller receives
  // an independent copy.
  auto* text = reinterpret_cast<char*>(static_cast<std::uintptr_t>(readProperty(form, item, index, 0)));
  std::string out(textView(text));
  runtimeFree(text);
  return out;
}

std::int32_t readInt(std::uint32_t form, std::uint32_t item, int index) {
  return static_cast<std::int32_t>(readProperty(form, item, index, 0));
}

void writeText(std::uint32_t form, std::uint32_t item, int index, std::string_view text) {
  Text value = newText(text);
  TypedValue words = makeText(value);
  // A typed value spans two words, both passed; the runtime text is freed once the write returns.
  writeProperty(form, item, index, 0, words.low, words.high);
  runtimeFree(value);
}

void writeInt(std::uint32_t form, std::uint32_t item, int index, std::int32_t value) {
  // Integers go in the low word with a zero high word; the cast keeps a negative value's bit
  // pattern.
  writeProperty(form, item, index, 0, static_cast<std::uint32_t>(value), 0);
}

void writeBool(std::uint32_t form, std::uint32_t item, int index, bool value) {
  writeProperty(form, item, index, 0, value ? 1u : 0u, 0);
}

void writeBytes(std::uint32_t form, std::uint32_t item, int index, const std::uint8_t* block) {
  TypedValue words = makePointer(type::kBinary, block);
  writeProperty(form, item, index, 0, words.low, words.high);
}

std::int32_t ask(std::string_view text, std::int32_t style) {
  // Copied into a std::string because textArg needs a zero-terminated text, which a string_view
  // need not be.
  std::string content(text);
  return call(commands::MessageBoxCommand, {textArg(content), makeInt(style)}).asInt();
}

}  // namespace qelto::shell
