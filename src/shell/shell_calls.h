// Calls the handlers share: form references, the declared DLL commands,
// loading forms and the game window's texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "frame/values.h"
#include "shell/handlers.h"

namespace qelto::shell {

// A reference to a form's window record.
inline TypedValue formRef(std::uint32_t form, std::uint32_t window) { return makeItemRef(form, window); }

// The declared DLL commands of "user32": the top-level window titled exactly
// so (0 for none), and ShowWindow with 0 hide, 1 show normally.
std::intptr_t findWindowByTitle(std::string_view title);
void showWindowCommand(std::intptr_t window, int command);

// The load-form command: not modal, or modal (returns when the form is gone); no owner.
bool loadForm(std::uint32_t form, std::uint32_t window, bool modal);

// The handler result that refuses an action.
inline HandlerResult refuse() { return {true, 0}; }

// The game window's title suffixes: 21 spaces at creation, 20 on title changes.
std::string gameTitleSuffix(int spaces);

// The refresh question; true when answered OK.
bool askRefresh();

// Shows the current window (launcher or game window) normally.
void showCurrentWindow();

}  // namespace qelto::shell
