// Keeping the help pop-up wholly in view: it lives inside the main window,
// so what the window does not show of it (beyond the window's edges, or
// beyond the screen's where the window reaches past them) is cut off.
#pragma once

#include <vector>

#include "platform/platform.h"

namespace torix {

struct HelpPlacement {
  int top = 0;
  int left = 0;
};

// The part of a window at `window` (screen coordinates) that the screen
// holding most of it shows, in the window's own coordinates. The whole
// window when no screen holds any of it.
Rect VisibleWindowArea(const Rect& window, const std::vector<Rect>& screens);

// `wanted` moved by the least distance that puts a pop-up of `height` x
// `width` inside `area`. On a side where the pop-up is larger than the area
// it starts at the area's top or left edge, so its first line and the
// beginnings of its lines stay in view. An empty area (size unknown) moves
// nothing.
HelpPlacement KeepInside(HelpPlacement wanted, int height, int width, const Rect& area);

}  // namespace torix
