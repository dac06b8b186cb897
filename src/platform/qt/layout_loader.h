// Reading the layout file (Qt Designer XML) and checking it against the
// control table.
#pragma once

#include <QString>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/control_table.h"

class QWidget;

namespace torix {

// The layout file, built once for all its panels: building the widgets is
// the dearest step of the start, and the start asks for two panels of it.
class LayoutCache {
 public:
  LayoutCache();
  ~LayoutCache();
  // Hands out the widget named `panelName`. The file is read and built again
  // only when the last build does not hold that panel any more (a panel
  // loaded anew after its discard). nullptr with *error set when the file
  // cannot be read or holds no such panel.
  std::unique_ptr<QWidget> TakePanel(const std::string& layoutFile, const QString& panelName,
                                     std::string* error);

 private:
  std::string file_;
  std::unique_ptr<QWidget> root_;
};

// Every control of the table that lives on `panel` or on a page inside it
// must exist there, on its own panel or page, with the widget class of its
// kind and the callback name the table gives it. Returns one line per fault.
std::vector<std::string> CheckLayoutControls(const QWidget* panel, std::span<const ControlSpec> table,
                                             std::span<const std::string_view> panelNames);

// The name of the widget class a control kind is built from (for messages).
const char* WidgetClassOf(ControlKind kind);

}  // namespace torix
