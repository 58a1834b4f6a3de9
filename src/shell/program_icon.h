// The program icon as a PNG file's bytes, for the desktop shortcut's icon.
#pragma once

#include <cstdint>
#include <vector>

namespace qelto::shell {

// The constant block's program icon re-encoded as PNG; empty when it does not decode.
std::vector<std::uint8_t> programIconPng();

}  // namespace qelto::shell
