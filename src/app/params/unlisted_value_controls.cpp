/*
 * Lets a drop-down or slider show a value outside its own items or range by altering the control
 * and undoing that later. UnlistedValues remembers, by control name, the extra item or the
 * slider's own maximum, so later calls for a control need the same object.
 */
#include "app/params/unlisted_value_controls.h"

#include "platform/platform.h"

namespace torix {
namespace {

// With items 1, 2 and 8 and value 5, the walk misses 4 and 3 and finds 2 at index 1, so the new
// item goes to index 2, before 8. With no lower item it goes to the front.
int PlaceAfterNearestLower(Platform& ui, const std::string& list, int value) {
  // Lists placed this way hold small numbers (16-bit fields), so the walk
  // down is short.
  for (int lower = value - 1; lower >= 0; --lower) {
    const int index = ui.GetIndexFromValue(list, lower);
    if (index >= 0) return index + 1;
  }
  return 0;
}

}  // namespace

void ShowListValue(Platform& ui, UnlistedValues& unlisted, const std::string& list, int value,
                   ExtraItemPlace place, std::string label) {
  auto& extras = unlisted.items;
  if (auto it = extras.find(list); it != extras.end()) {
    const int index = ui.GetIndexFromValue(list, it->second.value);
    // A refill may have replaced it by a real item of that value: keep that.
    if (index >= 0 && ui.GetListItemLabel(list, index) == it->second.label) {
      ui.DeleteListItem(list, index, 1);
    }
    extras.erase(it);
  }
  if (ui.GetIndexFromValue(list, value) < 0) {
    if (label.empty()) label = std::to_string(value);
    const int at =
        place == ExtraItemPlace::Last ? -1 : PlaceAfterNearestLower(ui, list, value);
    ui.InsertListItem(list, at, label, value);
    extras[list] = ExtraItem{value, label};
  }
  ui.SetCtrlInt(list, value);
}

void ShowSliderValue(Platform& ui, UnlistedValues& unlisted, const std::string& slider,
                     int value) {
  auto& widened = unlisted.sliderMaximums;
  if (auto it = widened.find(slider); it != widened.end()) {
    ui.SetCtrlAttribute(slider, Attr::MaxValue, it->second);
    widened.erase(it);
  }
  // Read only after the restore above, or a widened maximum would be saved as the slider's own.
  // Own 100, showing 150 and then 120: back to 100, then widened to 120.
  const double ownMaximum = ui.GetCtrlAttribute(slider, Attr::MaxValue);
  if (value > ownMaximum) {
    widened[slider] = ownMaximum;
    ui.SetCtrlAttribute(slider, Attr::MaxValue, value);
  }
  ui.SetCtrlInt(slider, value);
}

void NarrowSliderToItsRange(Platform& ui, UnlistedValues& unlisted, const std::string& slider) {
  auto& widened = unlisted.sliderMaximums;
  const auto it = widened.find(slider);
  if (it == widened.end() || ui.GetCtrlDouble(slider) > it->second) return;
  ui.SetCtrlAttribute(slider, Attr::MaxValue, it->second);
  widened.erase(it);
}

}  // namespace torix
