/*
 * Derives the launch values from the platform word, the machine code and the start time, and
 * stores them as texts in the shell state. computeLaunchValues is the entry point: it sets the
 * fields in an order where each one's inputs are already stored, ending with the launch address
 * that concatenates them. Digests go through the runtime's ToBytes and DataDigest commands, and
 * times through its date-time commands.
 */
#include "shell/launch.h"

#include "commands/conversion_commands.h"
#include "commands/datetime_commands.h"
#include "commands/digest_command.h"
#include "commands/text_commands.h"
#include "forms/client/client_data.h"
#include "shell/runtime_calls.h"

#ifndef QELTO_SITE_HOST_PREFIX
// With both defaults the host for a platform word "abc" is "abc.localhost:8400".
#define QELTO_SITE_HOST_PREFIX ""
#endif
#ifndef QELTO_SITE_HOST_SUFFIX
#define QELTO_SITE_HOST_SUFFIX ".localhost:8400"
#endif

namespace qelto::shell {

namespace {

constexpr int kSecondsUnit = 8;

std::string constant(std::uint32_t offset) { return std::string(client::constantText(offset)); }

// The Owned byte value stays alive until the digest call has returned, and is released on leaving
// scope.
std::string digestOfText(const std::string& text) {
  Owned bytes = call(commands::ToBytes, {textArg(text)});
  return std::string(call(commands::DataDigest, {bytes.value()}).text());
}

std::string view(Text t) { return std::string(textView(t)); }

}  // namespace

std::string_view platformWordConstant() { return client::constantText(constants::kPlatformWord); }

std::string_view siteHostPrefix() { return QELTO_SITE_HOST_PREFIX; }
std::string_view siteHostSuffix() { return QELTO_SITE_HOST_SUFFIX; }

// The base text comes from the constant block and is parsed to a date-time; the interval from it
// to t is taken in the runtime.
std::int64_t UnixSeconds(double t, std::optional<bool> inSeconds, std::optional<bool> eightHourBase) {
  std::string baseText = constant(eightHourBase.value_or(true) ? constants::kEightHourEpoch : constants::kEpoch);
  Owned base = call(commands::TextToDateTime, {textArg(baseText)});
  double seconds = call(commands::TimeInterval, {makeDateTime(t), base.value(), makeInt(kSecondsUnit)}).asDouble();
  // The cast truncates toward zero, and the millisecond form multiplies before truncating: 1.5
  // seconds gives 1, or 1500 as milliseconds.
  if (inSeconds.value_or(true)) return static_cast<std::int64_t>(seconds);
  return static_cast<std::int64_t>(seconds * 1000.0);
}

std::string terminalIdFor(std::int32_t machineCode, std::string_view platformWord) {
  Owned code = call(commands::ToText, {makeInt(machineCode)});
  // The source is the code's decimal text, then the platform word, then the separator constant.
  std::string source = std::string(code.text()) + std::string(platformWord) + constant(constants::kMachineIdSeparator);
  std::string digest = digestOfText(source);
  return std::string(call(commands::MidText, {textArg(digest), makeInt(9), makeInt(16)}).text());
}

std::string launchSignFor(std::string_view terminalId, std::string_view signKey, std::string_view launchTime) {
  return digestOfText(std::string(terminalId) + std::string(signKey) + std::string(launchTime));
}

void computeLaunchValues(ShellState& s, std::int32_t machineCode, double startTime) {
  std::string word = view(s.platformWord);
  // The platform word must already be set; every later field derives from it.
  setText(s.siteHost, std::string(siteHostPrefix()) + word + std::string(siteHostSuffix()));
  setText(s.clientTitle, word + constant(constants::kTitleSuffix));
  setText(s.clientVersion, constant(constants::kVersion));
  setText(s.signKey, word + constant(constants::kSalt));
  // Both options default, so this is whole seconds from the eight-hour base.
  Owned time = call(commands::ToText, {makeInt64(UnixSeconds(startTime))});
  setText(s.launchTime, time.text());
  setText(s.terminalId, terminalIdFor(machineCode, word));
  // Reads terminalId, signKey and launchTime back from the state, so those three must be set
  // before this line.
  setText(s.launchSign, launchSignFor(textView(s.terminalId), textView(s.signKey), textView(s.launchTime)));
  // The address joins the host, then the terminal id, time, signature and version, each after its
  // key constant.
  setText(s.launchAddress, view(s.siteHost) + constant(constants::kLaunchPath) + view(s.terminalId) +
                               constant(constants::kTimeKey) + view(s.launchTime) + constant(constants::kSignKey) +
                               view(s.launchSign) + constant(constants::kVersionKey) + view(s.clientVersion));
}

}  // namespace qelto::shell
