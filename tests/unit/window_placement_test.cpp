/*
 * Checks which saved window rectangles PlacementFits accepts on a two-screen desktop, and where
 * DesignedPlacement puts a window on a given screen. Both work in desktop coordinates, which turn
 * negative above the first screen, and 548 by 780 is at once the designed size and the smallest
 * accepted one.
 */
#include "app/window_placement.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace torix {
namespace {

// A laptop screen and, to its right, a larger one standing higher.
const std::vector<Rect> kScreens = {{0, 0, 768, 1366}, {-300, 1366, 1440, 2560}};

TEST(WindowPlacement, FitsOnlyWhereItCanBeSeenAndGrabbed) {
  struct Case {
    const char* name;
    Rect window;  // top, left, height, width
    bool fits;
  } const cases[] = {
      {"designed size on the laptop", {100, 100, 548, 780}, true},
      {"smaller than designed", {100, 100, 547, 780}, false},
      {"narrower than designed", {100, 100, 548, 779}, false},
      {"taller than the laptop, top edge on it", {0, 0, 769, 800}, false},
      {"as tall as the large screen, on it", {-300, 1400, 1440, 800}, true},
      {"top edge above the laptop, on the large screen", {-200, 1300, 600, 800}, true},
      {"top edge above both", {-400, 1300, 600, 800}, false},
      {"left of everything", {100, -700, 548, 780}, false},
      {"right of everything", {100, 3900, 548, 780}, false},
      {"huge numbers", {INT_MAX, INT_MAX, INT_MAX, INT_MAX}, false},
      {"most negative numbers", {INT_MIN, INT_MIN, 548, 780}, false},
  };
  // Some overlap is not enough: left -700 with width 780 still reaches 80 columns into the laptop
  // screen, yet is refused.
  for (const Case& c : cases) EXPECT_EQ(PlacementFits(c.window, kScreens), c.fits) << c.name;
  EXPECT_FALSE(PlacementFits({100, 100, 548, 780}, {}));
}

TEST(WindowPlacement, DesignedPlacementIsCentred) {
  const Rect r = DesignedPlacement({-300, 1366, 1440, 2560});
  EXPECT_EQ(r.height, 548);
  EXPECT_EQ(r.width, 780);
  // The screen's own origin must be added: -300 + 446 gives top 146, and 1366 + 890 gives left
  // 2256.
  EXPECT_EQ(r.top, -300 + (1440 - 548) / 2);
  EXPECT_EQ(r.left, 1366 + (2560 - 780) / 2);
}

}  // namespace
}  // namespace torix
