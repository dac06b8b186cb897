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

// Builds the whole layout and hands out the widget named `panelName` (the
// rest is thrown away). nullptr with *error set when the file cannot be read
// or holds no such panel.
std::unique_ptr<QWidget> LoadLayoutPanel(const std::string& layoutFile, const QString& panelName,
                                         std::string* error);

// Every control of the table that lives on `panel` or on a page inside it
// must exist there, on its own panel or page, with the widget class of its
// kind and the callback name the table gives it. Returns one line per fault.
std::vector<std::string> CheckLayoutControls(const QWidget* panel, std::span<const ControlSpec> table,
                                             std::span<const std::string_view> panelNames);

// The name of the widget class a control kind is built from (for messages).
const char* WidgetClassOf(ControlKind kind);

}  // namespace torix
