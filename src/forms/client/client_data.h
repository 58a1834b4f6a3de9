// The client's form description and constant block, compiled from forms.src
// and constants.src by the build and linked into the program as data.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "clientConstants.h"  // qelto::constants: offsets in the constant block

extern const std::uint8_t clientForms[];
extern const std::uint32_t clientFormsLength;
extern const std::uint8_t clientConstants[];
extern const std::uint32_t clientConstantsLength;

namespace qelto::client {

inline std::span<const std::uint8_t> formDescription() { return {clientForms, clientFormsLength}; }
inline std::span<const std::uint8_t> constantBlock() { return {clientConstants, clientConstantsLength}; }

// A text constant: its GBK bytes.
inline std::string_view constantText(std::uint32_t offset) {
  return reinterpret_cast<const char*>(clientConstants + offset);
}

// A byte-set constant as the runtime's binary block (dword 1, dword length,
// the bytes), ready to be passed where a byte set is expected.
inline const std::uint8_t* constantByteSet(std::uint32_t offset) { return clientConstants + offset; }

// The bytes of a byte-set constant.
inline std::span<const std::uint8_t> constantBytes(std::uint32_t offset) {
  std::uint32_t length;
  std::memcpy(&length, clientConstants + offset + 4, 4);
  return {clientConstants + offset + 8, length};
}

}  // namespace qelto::client
