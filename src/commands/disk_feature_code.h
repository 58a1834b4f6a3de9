// DiskFeatureCode: a 32-bit number derived from the first disk's identification,
// the same on every call on the same machine.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/disk_identity.h"

#include "frame/values.h"

namespace qelto::commands {

// ((w1 + w3 + w6 + w21) << 16) + w10..w19 + w23..w26 + w27..w46, wrapping in 32 bits.
std::int32_t featureCodeOf(const platform::IdentifyBlock& w);

// The code of the first fixed disk; 0 when no disk could be identified.
std::int32_t diskFeatureCode();

// Command routine: DiskFeatureCode () -> int.
void DiskFeatureCode(TypedValue* result, int argCount, TypedValue* args);

}  // namespace qelto::commands
