// The form table: every form of the description as the engine keeps it for
// the whole run — its pristine item list (the template), the live copy that
// loading works on, and the live state of its window.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "forms/description.h"
#include "forms/menu_bar.h"
#include "platform/message.h"

namespace qelto::forms {

struct LoadedForm {
  std::uint32_t id = 0;
  ItemList templateItems;
  ItemList liveItems;
  platform::WindowHandle window = 0;
  bool modal = false;
  bool firstShowPending = false;
  bool markedForDestroy = false;
  bool inActivation = false;   // Activated or Deactivated is being handled
  bool activatedOnce = false;  // FirstActivated was raised for this window
  std::vector<std::pair<platform::WindowHandle, bool>> disabledWindows;  // (window, enabled before)
  platform::WindowHandle lastFocus = 0;     // the child to refocus on reactivation
  std::vector<std::uint32_t> menuCommands;  // command id − 20000 → menu item id
  std::vector<detail::Accelerator> accelerators;  // of the menu items, installed once the form is loaded

  // The form's window exists (the form is loaded).
  bool windowLives() const;
};

class FormTable {
 public:
  // Reads a form description, resolves every handler offset of it against a
  // handler table of handlerCount entries (-1 and offsets outside the table:
  // none), and merges its forms into the table (a form id already present is
  // replaced and starts afresh). Each form's live items start as a copy of
  // its template. False, with the table unchanged, when the description is
  // corrupt or an item is not a well-formed record.
  bool load(std::span<const std::uint8_t> description, std::uint32_t handlerCount);

  LoadedForm* find(std::uint32_t formId);
  const LoadedForm* find(std::uint32_t formId) const;
  // The form whose window is w (null for 0 or a window of no form).
  LoadedForm* findByWindow(platform::WindowHandle w);
  // Some form's window exists.
  bool anyWindowLives() const;

  // Forms keep their address for the whole run (a reload replaces a form's
  // contents, not the form).
  const std::vector<std::unique_ptr<LoadedForm>>& forms() const { return forms_; }
  void clear() { forms_.clear(); }

 private:
  std::vector<std::unique_ptr<LoadedForm>> forms_;
};

}  // namespace qelto::forms
