// What the layout file fixes about the value of each control: the range and
// decimals of numeric boxes and sliders, the items of drop-downs, and the
// value or text the control starts with. The real window gets these from the layout
// file through its loader; the headless platform reads them here from the
// same file, so both clamp and refuse the same values.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace torix {

struct LayoutItem {
  std::string label;
  int value = 0;  // the item's number from "itemValues", else its index
};

struct LayoutValues {
  std::string widgetClass;  // as the layout names it: "QDoubleSpinBox", "LabeledSlider", ...
  // Numeric boxes and sliders.
  double minimum = 0.0;
  double maximum = 0.0;
  int decimals = 0;
  double singleStep = 1.0;
  double value = 0.0;  // start value as given (before clamping)
  // Drop-downs and combo boxes.
  std::vector<LayoutItem> items;
  int currentIndex = 0;  // when items exist
  bool editable = false;
  // Buttons and switches.
  bool checked = false;
  // Labels, text fields and text boxes.
  std::string text;
};

// Controls of the layout file by object name: numeric boxes, sliders,
// drop-downs, buttons and switches, labels, text fields and text boxes
// (graphs, frames and panels are left out). Properties
// the file does not set take the widget's own defaults. Empty with *error
// set when the file cannot be read or is not well-formed XML.
std::map<std::string, LayoutValues> ReadLayoutValues(const std::string& layoutFile,
                                                     std::string* error);

// The same from the file's text.
std::map<std::string, LayoutValues> ParseLayoutValues(const std::string& xml, std::string* error);

}  // namespace torix
