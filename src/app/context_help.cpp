// Placeholder body until context help lands.
#include "app/context_help.h"

#include "app/app.h"

namespace torix {

void ShowContextHelp(App&, const CallbackArgs&) {}

}  // namespace torix
