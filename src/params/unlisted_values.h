// Values a sensor may hold that a control's layout has no place for: a
// drop-down without an item of that value, a slider whose range ends below
// it. Such a value is shown all the same, so that the next write gives the
// sensor back what it sent; the extra item or the wider range lasts only
// while that value is shown.
#pragma once

#include <map>
#include <string>

namespace torix {

class Platform;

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

// Where an extra item goes: after the nearest lower value for lists ordered
// by value, or last for lists of codes in no such order.
enum class ExtraItemPlace { AfterNearestLower, Last };

// Selects `value`, first taking away the extra item of the value shown
// before. A value no item has gets an extra item labelled `label` (the
// number itself when empty; a 32-bit code passes its unsigned digits).
void ShowListValue(Platform& ui, UnlistedValues& unlisted, const std::string& list, int value,
                   ExtraItemPlace place = ExtraItemPlace::AfterNearestLower,
                   std::string label = {});

// Shows `value`, giving the slider back its own range first; a value above
// that range widens it to the value.
void ShowSliderValue(Platform& ui, UnlistedValues& unlisted, const std::string& slider,
                     int value);
// Once the user has moved a widened slider into its own range, the wider
// range has nothing left to show.
void NarrowSliderToItsRange(Platform& ui, UnlistedValues& unlisted, const std::string& slider);

}  // namespace torix
