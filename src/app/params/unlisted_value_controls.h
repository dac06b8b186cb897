// Showing values the layout has no place for (see records/unlisted_values.h)
// on the window's drop-downs and sliders.
#pragma once

#include <string>

#include "records/unlisted_values.h"

namespace torix {

class Platform;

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
