// The one list of every control the program addresses: panel, name, kind and
// the callback the layout binds to it.
// The Qt adapter checks the layout file against it at load time (a missing
// control or a control of another widget class fails the load); the headless
// platform builds its in-memory controls from it.
#pragma once

#include <span>
#include <string_view>

namespace torix {

// Kinds as the callback prefixes name them, plus the display-only kinds.
// The Qt widget class each kind is built from in the layout file:
enum class ControlKind {
  Button,          // BTN    QPushButton
  CommandButton,   // CBTN   QPushButton
  DropDown,        // DROP   QComboBox (not editable); items carry int values (item data)
  ComboBox,        // the IP-address field: QComboBox, editable, text items
  Numeric,         // NUM    QDoubleSpinBox
  NumericEdit,     // NEDIT  QDoubleSpinBox
  NumericDisplay,  // read-only numeric indicator: QDoubleSpinBox, readOnly, no buttons
  Slider,          // SLIDE  torix::LabeledSlider (QWidget: QSlider + value, double values)
  BinarySwitch,    // BINSW  QCheckBox (0/1), labels of both states in its text
  ToggleButton,    // TOGG   QPushButton, checkable
  RadioButton,     // RBT    QRadioButton
  PictureButton,   // PICBTN QToolButton
  String,          // STRING QLineEdit
  TextMessage,     // label / text indicator: QLabel
  TextBox,         // TEXT   QPlainTextEdit, read-only
  Graph,           // GRAPH  QCustomPlot
  StripChart,      // roll graph: QCustomPlot driven as a strip chart
  Decoration,      // DECO   QFrame
  Lamp,            // LED indicator: torix::Lamp (QWidget), value 0/1
  Picture,         // QLabel showing an image
  Tab,             // TAB    QTabWidget
};

struct ControlSpec {
  std::string_view panel;     // "mainPanel", "helpPanel" or a tab page ("TabLight", ...)
  std::string_view name;      // object name in the layout, unique in the program
  ControlKind kind;
  std::string_view callback;  // callback the layout binds to it, "" when none
};

// Panels and tab pages, in the order the layout holds them.
std::span<const std::string_view> PanelNames();
std::span<const ControlSpec> ControlTable();
const ControlSpec* FindControl(std::string_view name);

}  // namespace torix
