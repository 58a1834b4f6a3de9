// The script the browser control puts into every frame of its pages, in a
// script world of its own, so that it sees `javascript:` addresses before
// they run.
//
// The view requires trusted types for scripts; the script installs the
// document's default policy, which lets every value through except script
// code about to run from a `javascript:` address. For that it asks the host
// synchronously, through a prompt carrying a per-run token, and lets the
// code run (answer "1") or stops it. Pages cannot see the script's world,
// call its prompt or know the token; calls a page makes on the policy object
// itself are refused without asking.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qelto::controls {

// The name of the script world.
std::string_view browserScriptWorld();
// The script's source (the token inside).
const std::string& browserScriptSource();

// A prompt from the script: the code of the `javascript:` address (percent-decoded
// once, as it runs); nullopt for any other prompt (the page's own).
std::optional<std::string> browserAddressQuestion(std::string_view message, std::string_view defaultText);
// The prompt answers.
inline constexpr const char* kBrowserAllowAnswer = "1";
inline constexpr const char* kBrowserVetoAnswer = "0";

}  // namespace qelto::controls
