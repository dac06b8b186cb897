/*
 * Checks the geometry of placing a pop-up with tables of rectangles: one test moves a wanted
 * position into an area, the other works out which part of a window the screens show. Rectangles
 * are given as top, left, height, width, and the visible area is measured from the window's own
 * corner, not the screen's.
 */
#include "app/help_placement.h"

#include <gtest/gtest.h>

namespace torix {
namespace {

// A 340 x 118 pop-up in a 780 x 548 window.
TEST(HelpPlacement, KeepsThePopUpInsideTheArea) {
  // For the usual pop-up the furthest left is 780 - 340 = 440 and the furthest top 548 - 118 =
  // 430. A pop-up 600 high would get 548 - 600 = -52, so the near edge has to win over the far one
  // and the top becomes 0. An area without size sets no limits, and even a negative position
  // stays.
  const Rect window{0, 0, 548, 780};
  const struct {
    const char* what;
    HelpPlacement wanted;
    int height, width;
    Rect area;
    HelpPlacement placed;
  } cases[] = {
      {"fits where asked", {100, 200}, 118, 340, window, {100, 200}},
      {"touches the right edge", {100, 440}, 118, 340, window, {100, 440}},
      {"past the right edge", {100, 500}, 118, 340, window, {100, 440}},
      {"past the bottom edge", {500, 100}, 118, 340, window, {430, 100}},
      {"past the bottom right corner", {473, 600}, 118, 340, window, {430, 440}},
      {"above the top edge", {-5, 100}, 118, 340, window, {0, 100}},
      {"left of the left edge (E-END)", {40, -290}, 118, 340, window, {40, 0}},
      {"higher than the area: starts at its top", {50, 100}, 600, 340, window, {0, 100}},
      {"wider than the area: starts at its left", {50, 300}, 118, 900, window, {50, 0}},
      {"larger both ways", {50, 300}, 600, 900, window, {0, 0}},
      {"area not at the origin", {10, 10}, 118, 340, {20, 30, 200, 400}, {20, 30}},
      {"area of unknown size moves nothing", {-5, 900}, 118, 340, {}, {-5, 900}},
  };
  for (const auto& c : cases) {
    const HelpPlacement placed = KeepInside(c.wanted, c.height, c.width, c.area);
    EXPECT_EQ(placed.top, c.placed.top) << c.what;
    EXPECT_EQ(placed.left, c.placed.left) << c.what;
  }
}

// A window at top 700, left 1500 shows 1080 - 700 = 380 rows and 1920 - 1500 = 420 columns. At
// left 1800 the first screen shows 120 columns and the second 660, so the larger part counts and
// starts at column 120.
TEST(HelpPlacement, VisibleAreaIsWhatTheScreenShowsOfTheWindow) {
  const Rect screen{0, 0, 1080, 1920};
  const Rect second{0, 1920, 1080, 1920};
  const struct {
    const char* what;
    Rect window;
    std::vector<Rect> screens;
    Rect area;
  } cases[] = {
      {"wholly on the screen", {100, 200, 548, 780}, {screen}, {0, 0, 548, 780}},
      {"past the right and bottom edges", {700, 1500, 548, 780}, {screen}, {0, 0, 380, 420}},
      {"past the top left corner", {-48, -80, 548, 780}, {screen}, {48, 80, 500, 700}},
      {"mostly on the second screen", {100, 1800, 548, 780}, {screen, second}, {0, 120, 548, 660}},
      {"on no screen: the whole window", {2000, 5000, 548, 780}, {screen}, {0, 0, 548, 780}},
      {"no screens known", {100, 200, 548, 780}, {}, {0, 0, 548, 780}},
  };
  for (const auto& c : cases) {
    const Rect area = VisibleWindowArea(c.window, c.screens);
    EXPECT_EQ(area.top, c.area.top) << c.what;
    EXPECT_EQ(area.left, c.area.left) << c.what;
    EXPECT_EQ(area.height, c.area.height) << c.what;
    EXPECT_EQ(area.width, c.area.width) << c.what;
  }
}

}  // namespace
}  // namespace torix
