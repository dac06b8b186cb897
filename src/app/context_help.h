// The help pop-up a right click on a control opens.
#pragma once

#include "platform/platform.h"

namespace torix {

struct App;

// Places helpPanel beside the clicked control and shows its help text.
void ShowContextHelp(App& app, const CallbackArgs& args);

}  // namespace torix
