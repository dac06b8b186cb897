// Placeholder body until start-up lands.
#include "app/startup.h"

#include "app/app.h"

namespace torix {

void RefreshDependentControls(App&) {}

}  // namespace torix
