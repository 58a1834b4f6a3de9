/*
 * Keeps every form in a vector of owned pointers, found by linear search on id or window. load
 * validates the whole description before touching any form, so a failure leaves the table
 * unchanged.
 */
#include "forms/form_table.h"

#include "forms/records.h"
#include "platform/window.h"

namespace qelto::forms {

// A kept handle whose window has since been destroyed reads as not live.
bool LoadedForm::windowLives() const { return window && platform::isWindow(window); }

bool FormTable::load(std::span<const std::uint8_t> description, std::uint32_t handlerCount) {
  auto read = readFormDescription(description);
  if (!read) return false;
  // First pass only: any bad item returns before the table changes.
  for (FormRecord& form : read->forms)
    for (Item& item : form.items.items)
      if (!resolveHandlerOffsets(item.id, item.blob, handlerCount)) return false;
  for (FormRecord& form : read->forms) {
    LoadedForm* target = find(form.id);
    if (!target) target = forms_.emplace_back(std::make_unique<LoadedForm>()).get();
    *target = LoadedForm{};
    target->id = form.id;
    target->templateItems = std::move(form.items);
    target->liveItems = target->templateItems;
  }
  return true;
}

LoadedForm* FormTable::find(std::uint32_t formId) {
  for (auto& f : forms_)
    if (f->id == formId) return f.get();
  return nullptr;
}

const LoadedForm* FormTable::find(std::uint32_t formId) const {
  for (auto& f : forms_)
    if (f->id == formId) return f.get();
  return nullptr;
}

bool FormTable::anyWindowLives() const {
  for (auto& f : forms_)
    if (f->windowLives()) return true;
  return false;
}

LoadedForm* FormTable::findByWindow(platform::WindowHandle w) {
  if (!w) return nullptr;
  for (auto& f : forms_)
    if (f->window == w) return f.get();
  return nullptr;
}

}  // namespace qelto::forms
