// Program start, the main window's own callbacks and shutdown.
#pragma once

namespace torix {

struct App;

// Connection controls by transport, parameter-dependent states, link fault.
void RefreshDependentControls(App& app);

}  // namespace torix
