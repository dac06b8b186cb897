// Values a sensor may hold that a control's layout has no place for: a
// drop-down without an item of that value, a slider whose range ends below
// it. Such a value is shown all the same, so that the next write gives the
// sensor back what it sent; the extra item or the wider range lasts only
// while that value is shown.
#pragma once

#include <map>
#include <string>

namespace torix {

struct ExtraItem {
  int value = 0;
  std::string label;
};

struct UnlistedValues {
  // Drop-down -> the extra item it shows.
  std::map<std::string, ExtraItem> items;
  // Slider -> its own maximum while a larger value widens it.
  std::map<std::string, double> sliderMaximums;
};

}  // namespace torix
