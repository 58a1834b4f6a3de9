/*
 * Implements the LoadForm command. It checks the form reference and the optional owner, fills a
 * LoadFormRequest, and hands it to the runtime as a kLoadForm notification, whose zero reply means
 * the form was loaded.
 */
#include "commands/load_form_command.h"

#include "commands/command_args.h"
#include "forms/engine.h"
#include "frame/runtime.h"

namespace qelto::commands {

void LoadForm(TypedValue* result, int argCount, TypedValue* args) {
  *result = makeBool(false);
  TypedValue form = argAt(argCount, args, 0);
  TypedValue owner = argAt(argCount, args, 1);
  if (form.type != type::kItemRef) return;
  forms::LoadFormRequest request;
  request.formId = form.low;
  request.modal = flagOf(argAt(argCount, args, 2)) ? 1 : 0;
  if (!isOmitted(owner)) {
    if (owner.type != type::kItemRef) return;
    // An owner given but not loaded yields no window, and the command stops with false.
    request.owner = forms::Engine::instance().formWindow(owner.low);
    if (!request.owner) return;
  }
  *result = makeBool(runtimeNotify(forms::notifycode::kLoadForm, reinterpret_cast<std::intptr_t>(&request), 0) == 0);
}

}  // namespace qelto::commands
