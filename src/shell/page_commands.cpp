#include <array>

#include "shell/subroutines.h"

namespace qelto::shell {

namespace {

struct PageCommand {
  const char* address;
  std::string_view name;
};

constexpr std::array<PageCommand, 6> kPageCommands{{
    {"javascript:veryqelto_max", "max"},
    {"javascript:veryqelto_min", "min"},
    {"javascript:veryqelto_full", "full"},
    {"javascript:veryqelto_hiddon", "hiddon"},
    {"javascript:veryqelto_exit", "exit"},
    {"javascript:veryqelto_refresh", "refresh"},
}};

}  // namespace

std::string_view ClassifyPageCommand(std::string_view address) {
  // Texts end at their terminator: bytes after an embedded zero do not count.
  std::string_view text = address.substr(0, address.find('\0'));
  for (const PageCommand& c : kPageCommands) {
    if (text == c.address) return c.name;
  }
  return "no";
}

}  // namespace qelto::shell
