// The handler table: the names the client's forms declare, in their order,
// resolved to the shell's functions. A declared name without a function of
// that name and shape fails the build here.
#include <iterator>

#include "shell/handlers.h"

namespace qelto::shell {

namespace {

const void* const kHandlers[] = {
#define QELTO_HANDLER(name) reinterpret_cast<const void*>(static_cast<forms::EventHandler>(&name)),
#include "clientForms_handlers.inc"
#undef QELTO_HANDLER
};

}  // namespace

HandlerTable handlerTable() { return {kHandlers, static_cast<std::uint32_t>(std::size(kHandlers))}; }

}  // namespace qelto::shell
