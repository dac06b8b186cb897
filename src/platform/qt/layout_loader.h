// Reading the layout file (Qt Designer XML) and checking it against the
// control table.
#pragma once

#include <QString>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/control_table.h"
#include "platform/qt/layout_split.h"

class QWidget;
struct QMetaObject;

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
  // The next build leaves the pages of tab control `tabControl` empty;
  // TakeDeferredPages hands out their contents with the panel that holds them.
  void DeferPagesOf(const std::string& tabControl, std::span<const std::string_view> panelNames);
  std::vector<LayoutPage> TakeDeferredPages(const QWidget* panel);
  // The layout's Tab order when the pages were left out (else empty).
  const std::vector<std::string>& TabStops() const { return tabStops_; }
  // A deferred page's contents, built: a top-level widget whose children
  // belong on the page. nullptr when they cannot be built.
  std::unique_ptr<QWidget> BuildContents(const QByteArray& contents);
  // The class a widget of that class name is built as (for the checks of
  // widgets not built yet).
  const QMetaObject* ClassOf(const std::string& className);

 private:
  std::string file_;
  std::unique_ptr<QWidget> root_;
  std::string deferredTab_;
  std::span<const std::string_view> panelNames_;
  std::vector<LayoutPage> pages_;
  std::vector<std::string> tabStops_;
  QString workingDir_;
  std::map<std::string, const QMetaObject*> classes_;
};

// Every control of the table that lives on `panel` or on a page inside it
// must exist there (built, or in `deferred`, the pages not built yet), on its
// own panel or page, with the widget class of its kind and the callback name
// the table gives it. Returns one line per fault.
std::vector<std::string> CheckLayoutControls(const QWidget* panel, std::span<const ControlSpec> table,
                                             std::span<const std::string_view> panelNames,
                                             std::span<const LayoutPage> deferred = {},
                                             LayoutCache* classes = nullptr);

// A drop-down's "itemValues" become its items' values.
void ApplyItemValues(QWidget* w);

// The name of the widget class a control kind is built from (for messages).
const char* WidgetClassOf(ControlKind kind);

}  // namespace torix
