// Program start, the main window's own callbacks and shutdown.
#pragma once

namespace torix {

struct App;
class Platform;
struct SensorSession;

// Connection controls by transport, parameter-dependent states, link fault.
void RefreshDependentControls(SensorSession& sensor, Platform& ui);

}  // namespace torix
