/*
 * Tests a text against the address pattern through the runtime's regex commands. A regex variable
 * on the stack is constructed, compiled with the pattern, matched against a copy of the text and
 * destroyed, in that order. Only then is the match result returned.
 */
#include "commands/regex_commands.h"
#include "shell/runtime_calls.h"
#include "shell/subroutines.h"

namespace qelto::shell {

namespace {
// The address pattern, character for character, "&amp;" inside the classes included.
constexpr const char* kWebAddressPattern =
    "((http|ftp|https):\\/\\/)?[\\w\\-_]+(\\.[\\w\\-_]+)+([\\w\\-\\.,@?^=%&amp;:/~\\+#]*[\\w\\-\\@?^=%&amp;/~\\+#])?";
}  // namespace

bool IsWebAddress(std::string_view text) {
  commands::RegexVariable variable{};
  const TypedValue var = makePointer(commands::kRegexTypeRef, &variable);
  call(commands::RegexConstruct, {var});
  call(commands::RegexCompile, {var, textArg(kWebAddressPattern), makeBool(false)});
  std::string subject(text);
  bool result = call(commands::RegexMatch, {var, textArg(subject)}).asBool();
  // The variable is destroyed before returning, since only the boolean result is needed
  // afterwards.
  call(commands::RegexDestroy, {var});
  return result;
}

}  // namespace qelto::shell
