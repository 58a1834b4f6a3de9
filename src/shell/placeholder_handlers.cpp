// Stand-ins for the handlers that open addresses in the user's browser, until
// the hyperlink control's OpenLink is built.
#include "shell/handlers.h"

namespace qelto::shell {

HandlerResult OnVisitSiteChosen(HandlerArguments) { return {}; }
HandlerResult OnGameNewWindow(HandlerArguments) { return {true, 0}; }

}  // namespace qelto::shell
