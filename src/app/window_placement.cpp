#include "app/window_placement.h"

#include <algorithm>
#include <cstdint>

namespace torix {
namespace {

// The strip below the window's top edge that must be on a screen, and how
// much of it must be there to grab the window with the mouse.
constexpr int64_t kTitleBarHeight = 30;
constexpr int64_t kGrabWidth = 100;

// The stored numbers can be anything; 64 bits keep every sum exact.
bool TopEdgeOn(const Rect& window, const Rect& screen) {
  const int64_t top = window.top;
  const int64_t left = window.left;
  const int64_t right = left + window.width;
  const int64_t screenTop = screen.top;
  const int64_t screenLeft = screen.left;
  const int64_t screenRight = screenLeft + screen.width;
  if (top < screenTop || top + kTitleBarHeight > screenTop + screen.height) return false;
  const int64_t shared = std::min(right, screenRight) - std::max(left, screenLeft);
  return shared >= std::min<int64_t>(kGrabWidth, window.width);
}

}  // namespace

bool PlacementFits(const Rect& window, const std::vector<Rect>& screens) {
  if (window.width < kDesignedWindowWidth || window.height < kDesignedWindowHeight) return false;
  for (const Rect& screen : screens) {
    if (TopEdgeOn(window, screen)) {
      return window.width <= screen.width && window.height <= screen.height;
    }
  }
  return false;
}

Rect DesignedPlacement(const Rect& screen) {
  Rect r;
  r.height = kDesignedWindowHeight;
  r.width = kDesignedWindowWidth;
  r.top = screen.top + (screen.height - kDesignedWindowHeight) / 2;
  r.left = screen.left + (screen.width - kDesignedWindowWidth) / 2;
  return r;
}

}  // namespace torix
