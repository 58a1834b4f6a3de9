// The launch values: the machine identifier, the start time, the signature
// over both and the launch address of the platform's client page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shell/shell_state.h"

namespace qelto::shell {

// The platform word of the constant block.
std::string_view platformWordConstant();

// The site's host name around the platform word, from the build configuration.
std::string_view siteHostPrefix();
std::string_view siteHostSuffix();

// Whole seconds from the base (1970-01-01 08:00:00 when eightHourBase, else
// midnight) to t, a date-time; times 1000 unless inSeconds. An argument not
// passed counts as true.
std::int64_t UnixSeconds(double t, std::optional<bool> inSeconds = std::nullopt,
                         std::optional<bool> eightHourBase = std::nullopt);

// Characters 9 to 24 of the MD5 digest of the machine code's decimal text,
// the platform word and "#".
std::string terminalIdFor(std::int32_t machineCode, std::string_view platformWord);
// MD5 digest of terminalId + signKey + launchTime.
std::string launchSignFor(std::string_view terminalId, std::string_view signKey, std::string_view launchTime);

// Fills the launch fields of the record (siteHost to launchAddress) from the
// platform word already set, the machine code and the start time.
void computeLaunchValues(ShellState& state, std::int32_t machineCode, double startTime);

}  // namespace qelto::shell
