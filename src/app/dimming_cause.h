// Which setting dims a control: the help of a dimmed control names it, so a
// user who cannot type into a field learns where to change that.
#pragma once

#include <string>

namespace torix {

struct App;
class Platform;

// "\"Housing controls\" on the Trigger tab is BUTTON + POTI" for a control
// another setting dims now; empty when none does (the control is usable, or
// something else dims it, such as a missing connection).
std::string DimmingCause(Platform& ui, const std::string& control);

}  // namespace torix
