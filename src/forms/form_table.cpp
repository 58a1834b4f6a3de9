#include "forms/form_table.h"

#include "forms/records.h"

namespace qelto::forms {

bool FormTable::load(std::span<const std::uint8_t> description, std::uint32_t handlerCount) {
  auto read = readFormDescription(description);
  if (!read) return false;
  for (FormRecord& form : read->forms)
    for (Item& item : form.items.items)
      if (!resolveHandlerOffsets(item.id, item.blob, handlerCount)) return false;
  for (FormRecord& form : read->forms) {
    LoadedForm* existing = find(form.id);
    LoadedForm& target = existing ? *existing : forms_.emplace_back();
    target = LoadedForm{};
    target.id = form.id;
    target.templateItems = std::move(form.items);
  }
  return true;
}

LoadedForm* FormTable::find(std::uint32_t formId) {
  for (auto& f : forms_)
    if (f.id == formId) return &f;
  return nullptr;
}

}  // namespace qelto::forms
