/*
 * Keeps the single shell record in a function-local static made on first use. setText swaps a new
 * runtime text into a field, and releaseShellTexts frees all ten text fields and nulls them.
 */
#include "shell/shell_state.h"

namespace qelto::shell {

ShellState& shellState() {
  static ShellState state;
  return state;
}

void setText(Text& field, std::string_view value) {
  // newText runs before the old text is freed, so a value that views the old text is still
  // readable when it is copied.
  Text previous = field;
  field = newText(value);
  runtimeFree(previous);
}

void releaseShellTexts() {
  ShellState& s = shellState();
  for (Text* field : {&s.platformWord, &s.siteHost, &s.clientTitle, &s.clientVersion, &s.signKey, &s.launchTime,
                      &s.terminalId, &s.launchSign, &s.launchAddress, &s.gameAddress}) {
    runtimeFree(*field);
    *field = nullptr;
  }
}

}  // namespace qelto::shell
