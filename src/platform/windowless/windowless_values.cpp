// Control values of the windowless view, kept the way the real widgets
// keep them, so a value the window would clamp or refuse is clamped or
// refused without a window too:
//   numeric box   clamped to its range; reads back the exact number set
//   slider        rounded to its decimals, then clamped to its range
//   drop-down     the value of its current item; a value no item has is refused
//   switches      0/1
//   text controls a number becomes its text, the text reads as a number
//   buttons       no value (plain buttons are not checkable)
// Ranges, decimals, items, values and texts start as the layout gives them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/windowless/compiled_layout.h"
#include "platform/windowless/windowless_view.h"

namespace torix {

using windowless::ControlState;
using windowless::NumericRange;

namespace {

bool IsSpinBox(ControlKind kind) {
  return kind == ControlKind::Numeric || kind == ControlKind::NumericEdit ||
         kind == ControlKind::NumericDisplay;
}
bool IsList(ControlKind kind) {
  return kind == ControlKind::DropDown || kind == ControlKind::ComboBox;
}
bool IsSwitch(ControlKind kind) {
  return kind == ControlKind::BinarySwitch || kind == ControlKind::RadioButton ||
         kind == ControlKind::ToggleButton || kind == ControlKind::Lamp;
}
bool IsText(ControlKind kind) {
  return kind == ControlKind::TextMessage || kind == ControlKind::String ||
         kind == ControlKind::TextBox || kind == ControlKind::Picture;
}
bool HoldsNoValue(ControlKind kind) {
  return kind == ControlKind::Button || kind == ControlKind::CommandButton ||
         kind == ControlKind::PictureButton || kind == ControlKind::Graph ||
         kind == ControlKind::StripChart || kind == ControlKind::Decoration;
}

double Scale(int decimals) { return std::pow(10.0, decimals); }
double RoundTo(double v, int decimals) { return std::round(v * Scale(decimals)) / Scale(decimals); }

// ---- numeric boxes and sliders

void ClampValue(ControlState& c) {
  NumericRange& r = c.range;
  if (r.slider) {
    const double s = Scale(r.decimals);
    const double steps = std::clamp(static_cast<double>(std::lround(c.value * s)),
                                    std::round(r.minimum * s), std::round(r.maximum * s));
    c.value = steps / s;
  } else {
    c.value = std::clamp(c.value, r.minimum, r.maximum);
  }
}

// A slider's range in whole steps; its top never falls below its bottom.
void ApplySliderRange(ControlState& c) {
  NumericRange& r = c.range;
  const double s = Scale(r.decimals);
  r.minimum = static_cast<double>(std::lround(r.setMinimum * s)) / s;
  r.maximum = std::max(r.minimum, static_cast<double>(std::lround(r.setMaximum * s)) / s);
  ClampValue(c);
}

void SetMinimum(ControlState& c, double minimum) {
  NumericRange& r = c.range;
  r.setMinimum = minimum;
  if (r.slider) return ApplySliderRange(c);
  // A numeric box raises its maximum to a minimum above it.
  r.minimum = RoundTo(minimum, r.decimals);
  r.maximum = std::max(r.maximum, r.minimum);
  ClampValue(c);
}

void SetMaximum(ControlState& c, double maximum) {
  NumericRange& r = c.range;
  r.setMaximum = maximum;
  if (r.slider) return ApplySliderRange(c);
  // ... and lowers its minimum to a maximum below it.
  r.maximum = RoundTo(maximum, r.decimals);
  r.minimum = std::min(r.minimum, r.maximum);
  ClampValue(c);
}

void SetDecimals(ControlState& c, int decimals) {
  NumericRange& r = c.range;
  const int before = r.decimals;
  if (r.slider) {
    r.decimals = std::clamp(decimals, 0, 6);
    r.step = 1.0 / Scale(r.decimals);
    return ApplySliderRange(c);
  }
  r.decimals = std::clamp(decimals, 0, 15);
  r.minimum = RoundTo(r.setMinimum, r.decimals);
  r.maximum = std::max(r.minimum, RoundTo(r.setMaximum, r.decimals));
  // The box shows the number it showed, at the new decimals; the exact
  // number survives only where that shows the same.
  const double shown = RoundTo(std::clamp(c.value, r.minimum, r.maximum), before);
  const double reshown = std::clamp(RoundTo(shown, r.decimals), r.minimum, r.maximum);
  if (reshown != shown) c.value = reshown;
  ClampValue(c);
}

// ---- drop-downs

void SelectItem(ControlState& c, int index) {
  c.current = index;
  const bool valid = index >= 0 && index < static_cast<int>(c.items.size());
  c.value = valid ? c.items[static_cast<size_t>(index)].value : 0;
  // An editable box shows the text of the item it selects.
  if (c.kind == ControlKind::ComboBox) c.text = valid ? c.items[static_cast<size_t>(index)].label : "";
}

// An editable box shows what was typed or set into it; changing its list
// leaves that text alone and makes the item that matches it, if any, the
// current one.
void KeepEditText(ControlState& c, const std::string& text) {
  if (c.kind != ControlKind::ComboBox) return;
  for (size_t i = 0; i < c.items.size(); ++i) {
    if (c.items[i].label == text) {
      SelectItem(c, static_cast<int>(i));
      break;
    }
  }
  c.text = text;
}

// Text as a label shows a number (six significant digits).
std::string NumberText(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6g", value);
  return buffer;
}

double TextNumber(const std::string& text) {
  const size_t b = text.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return 0.0;
  const size_t e = text.find_last_not_of(" \t\r\n");
  const std::string trimmed = text.substr(b, e - b + 1);
  char* end = nullptr;
  const double v = std::strtod(trimmed.c_str(), &end);
  // A text that is not wholly a number reads as 0, as in the window.
  return end == trimmed.c_str() + trimmed.size() ? v : 0.0;
}

}  // namespace

void WindowlessView::ApplyLayoutValues(ControlState& c) {
  const auto& layout = CompiledLayoutValues();
  auto it = layout.find(c.name);
  if (it == layout.end()) return;
  const LayoutValues& v = it->second;
  if (IsSpinBox(c.kind) || c.kind == ControlKind::Slider) {
    NumericRange& r = c.range;
    r.active = true;
    r.slider = c.kind == ControlKind::Slider;
    r.decimals = v.decimals;
    r.step = v.singleStep;
    r.setMinimum = v.minimum;
    r.setMaximum = v.maximum;
    c.value = v.value;
    SetDecimals(c, v.decimals);  // rounds the range as the widget does
  } else if (IsSwitch(c.kind)) {
    c.value = v.checked ? 1 : 0;
    c.text = v.text;
  } else if (IsText(c.kind) || HoldsNoValue(c.kind)) {
    c.text = v.text;  // captions of buttons too
  } else if (IsList(c.kind)) {
    c.items.clear();
    for (const LayoutItem& item : v.items) c.items.push_back({item.label, item.value});
    SelectItem(c, c.items.empty() ? -1 : std::clamp(v.currentIndex, 0, static_cast<int>(c.items.size()) - 1));
  }
}

bool WindowlessView::SetRangeAttr(ControlState& c, Attr attr, double value) {
  if (!c.range.active) return false;
  switch (attr) {
    case Attr::MinValue: SetMinimum(c, value); return true;
    case Attr::MaxValue: SetMaximum(c, value); return true;
    case Attr::Precision: SetDecimals(c, static_cast<int>(std::lround(value))); return true;
    default: return false;
  }
}

bool WindowlessView::RangeAttr(const ControlState& c, Attr attr, double* value) {
  if (!c.range.active) return false;
  const NumericRange& r = c.range;
  switch (attr) {
    // A slider reports its limits as set, a numeric box as rounded.
    case Attr::MinValue: *value = r.slider ? r.setMinimum : r.minimum; return true;
    case Attr::MaxValue: *value = r.slider ? r.setMaximum : r.maximum; return true;
    case Attr::Precision: *value = r.decimals; return true;
    default: return false;
  }
}

// ---------------------------------------------------------------- values

void WindowlessView::SetCtrlInt(const std::string& control, int value) {
  SetCtrlDouble(control, value);
}

void WindowlessView::SetCtrlDouble(const std::string& control, double value) {
  ControlState* c = Find(control);
  if (c == nullptr || HoldsNoValue(c->kind)) return;
  if (IsList(c->kind)) {
    const int index = GetIndexFromValue(control, static_cast<int>(value));
    if (index >= 0) SelectItem(*c, index);
  } else if (IsSwitch(c->kind)) {
    c->value = value != 0.0 ? 1 : 0;
  } else if (IsText(c->kind)) {
    c->text = NumberText(value);
  } else {
    c->value = value;
    if (c->range.active) ClampValue(*c);
  }
}

void WindowlessView::SetCtrlText(const std::string& control, const std::string& value) {
  ControlState* c = Find(control);
  if (c == nullptr) return;
  if (c->kind == ControlKind::DropDown) {
    // A drop-down takes a text only as the label of one of its items.
    for (size_t i = 0; i < c->items.size(); ++i) {
      if (c->items[i].label == value) return SelectItem(*c, static_cast<int>(i));
    }
    return;
  }
  // Numbers take the text as a number; buttons and switches take it as
  // their caption.
  if (IsSpinBox(c->kind) || c->kind == ControlKind::Slider || c->kind == ControlKind::Lamp) {
    return SetCtrlDouble(control, TextNumber(value));
  }
  c->text = value;
}

int WindowlessView::GetCtrlInt(const std::string& control) {
  return static_cast<int>(std::lround(GetCtrlDouble(control)));
}

double WindowlessView::GetCtrlDouble(const std::string& control) {
  const ControlState* c = Find(control);
  if (c == nullptr) return 0.0;
  // An editable box reads as the value of its current item, whatever is typed.
  return IsText(c->kind) ? TextNumber(c->text) : c->value;
}

std::string WindowlessView::GetCtrlText(const std::string& control) {
  const ControlState* c = Find(control);
  if (c == nullptr) return {};
  if (c->kind == ControlKind::DropDown) {
    return c->current >= 0 ? c->items[static_cast<size_t>(c->current)].label : std::string();
  }
  return c->text;
}

// ---------------------------------------------------------------- lists

void WindowlessView::ClearListItems(const std::string& control) {
  ControlState* c = Find(control);
  if (c == nullptr) return;
  const std::string text = c->text;
  c->items.clear();
  SelectItem(*c, -1);
  KeepEditText(*c, text);
}

void WindowlessView::InsertListItem(const std::string& control, int index,
                                      const std::string& label, int value) {
  ControlState* c = Find(control);
  if (c == nullptr) return;
  if (index < 0 || index > static_cast<int>(c->items.size())) index = static_cast<int>(c->items.size());
  const std::string text = c->text;
  const bool wasEmpty = c->items.empty();
  c->items.insert(c->items.begin() + index, {label, value});
  if (c->current < 0) {
    // The first item of an empty list becomes the current one.
    SelectItem(*c, 0);
  } else if (index <= c->current) {
    ++c->current;  // the same item stays current
  }
  // An empty box over an empty list shows the first item, as a drop-down does.
  if (!(wasEmpty && text.empty())) KeepEditText(*c, text);
}

void WindowlessView::DeleteListItem(const std::string& control, int index, int count) {
  ControlState* c = Find(control);
  if (c == nullptr || index < 0 || index >= static_cast<int>(c->items.size())) return;
  const std::string text = c->text;
  const int available = static_cast<int>(c->items.size()) - index;
  const int n = count < 0 ? available : std::min(count, available);
  // The window deletes from the last item of the range backwards, one at a
  // time; a deleted current item hands over to the one after it (or the
  // new last one).
  for (int i = index + n - 1; i >= index; --i) {
    c->items.erase(c->items.begin() + i);
    const int size = static_cast<int>(c->items.size());
    if (size == 0) {
      SelectItem(*c, -1);
    } else if (i < c->current) {
      --c->current;
    } else if (i == c->current) {
      SelectItem(*c, std::min(size - 1, c->current));
    }
  }
  KeepEditText(*c, text);
}

int WindowlessView::ListItemCount(const std::string& control) {
  const ControlState* c = Find(control);
  return c ? static_cast<int>(c->items.size()) : 0;
}

std::string WindowlessView::GetListItemLabel(const std::string& control, int index) {
  const ControlState* c = Find(control);
  if (c == nullptr || index < 0 || index >= static_cast<int>(c->items.size())) return {};
  return c->items[static_cast<size_t>(index)].label;
}

int WindowlessView::GetIndexFromValue(const std::string& control, int value) {
  const ControlState* c = Find(control);
  if (c == nullptr) return -1;
  for (size_t i = 0; i < c->items.size(); ++i) {
    if (c->items[i].value == value) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace torix
