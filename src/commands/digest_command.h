// DataDigest: the MD5 digest of a byte set as 32 lowercase hexadecimal digits.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "frame/values.h"

namespace qelto::commands {

std::string md5Hex(std::span<const std::uint8_t> bytes);

// Command routine: DataDigest (byte set) -> text.
void DataDigest(TypedValue* result, int argCount, TypedValue* args);

}  // namespace qelto::commands
