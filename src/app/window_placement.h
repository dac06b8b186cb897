// Where the main window may go: a stored placement is used only when the
// window can be seen and handled there on one of today's screens.
#pragma once

#include <vector>

#include "platform/platform.h"

namespace torix {

// The size the window is designed for; smaller cuts off controls.
inline constexpr int kDesignedWindowHeight = 548;
inline constexpr int kDesignedWindowWidth = 780;

// True when the window is at least its designed size, no larger than the
// screen that holds its top edge, and that top edge (where the title bar is
// grabbed) lies on a screen with enough of its width to drag it.
bool PlacementFits(const Rect& window, const std::vector<Rect>& screens);

// The designed size, centred on the screen.
Rect DesignedPlacement(const Rect& screen);

}  // namespace torix
