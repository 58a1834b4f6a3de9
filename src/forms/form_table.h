// The form table: every form of the description, each with its pristine
// item list (the template) and the live copy loading works on.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "forms/description.h"
#include "platform/message.h"

namespace qelto::forms {

struct LoadedForm {
  std::uint32_t id = 0;
  ItemList templateItems;
  ItemList liveItems;
  platform::WindowHandle window = 0;
  bool modal = false;
  bool firstShowPending = false;
};

class FormTable {
 public:
  // Reads a form description, resolves every handler offset of it against a
  // handler table of handlerCount entries (-1 and offsets outside the table:
  // none), and merges its forms into the table (a form id already present is
  // replaced). False, with the table unchanged, when the description is
  // corrupt or an item is not a well-formed record.
  bool load(std::span<const std::uint8_t> description, std::uint32_t handlerCount);

  LoadedForm* find(std::uint32_t formId);
  std::vector<LoadedForm>& forms() { return forms_; }
  void clear() { forms_.clear(); }

 private:
  std::vector<LoadedForm> forms_;
};

}  // namespace qelto::forms
