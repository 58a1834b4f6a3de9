// The control tests' forms (forms/forms.src) and a journal of the handlers
// they call: each call is noted as its handler's name followed by its
// arguments ("OnTrayNotify 3"); a hook named after the handler runs after.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qelto::testing {

std::vector<std::string>& journal();
std::map<std::string, std::function<void()>>& hooks();
int journalCount(const std::string& entry);

// Sets up the runtime and the engine and loads the forms; false on failure.
bool loadControlForms();
// Loads a form (not modal, no owner); its window or 0.
int loadForm(std::uint32_t formId);

}  // namespace qelto::testing
