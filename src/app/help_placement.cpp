/*
 * Works out where a pop-up can stand and still be seen. VisibleWindowArea gives the visible part
 * of the window in window coordinates, and KeepInside fits the wanted position into it, one axis
 * at a time.
 */
#include "app/help_placement.h"

#include <algorithm>

namespace torix {
namespace {

// One axis: the start of a span of `size` moved into [areaStart, areaStart + areaSize).
int Fit(int wanted, int size, int areaStart, int areaSize) {
  // Also keeps std::clamp's upper bound from falling below its lower one, which would be
  // undefined.
  if (size >= areaSize) return areaStart;
  return std::clamp(wanted, areaStart, areaStart + areaSize - size);
}

Rect Intersection(const Rect& a, const Rect& b) {
  const int top = std::max(a.top, b.top);
  const int left = std::max(a.left, b.left);
  const int bottom = std::min(a.top + a.height, b.top + b.height);
  const int right = std::min(a.left + a.width, b.left + b.width);
  // Without this, two negative extents would multiply to a positive area.
  if (bottom <= top || right <= left) return {};
  return {top, left, bottom - top, right - left};
}

long long AreaOf(const Rect& r) { return static_cast<long long>(r.height) * r.width; }

}  // namespace

Rect VisibleWindowArea(const Rect& window, const std::vector<Rect>& screens) {
  Rect best;
  for (const Rect& screen : screens) {
    const Rect shown = Intersection(window, screen);
    if (AreaOf(shown) > AreaOf(best)) best = shown;
  }
  if (AreaOf(best) == 0) return {0, 0, window.height, window.width};
  // A window at left -100 on a screen starting at 0 gives left 100.
  return {best.top - window.top, best.left - window.left, best.height, best.width};
}

HelpPlacement KeepInside(HelpPlacement wanted, int height, int width, const Rect& area) {
  if (area.height <= 0 || area.width <= 0) return wanted;
  return {Fit(wanted.top, height, area.top, area.height),
          Fit(wanted.left, width, area.left, area.width)};
}

}  // namespace torix
