// Construction of the window's platform: the widget part on the core part.
#include "platform/qt/qt_platform.h"

#include <qcustomplot.h>

#include "platform/qt/graph_book.h"
#include "platform/qt/paint_pacer.h"
#include "platform/qt/ui_model.h"

namespace torix {

QtPlatform::QtPlatform(std::span<const ControlSpec> controls,
                       std::span<const std::string_view> panels)
    : ui_(std::make_unique<UiModel>(controls, panels)),
      graphs_(std::make_unique<GraphBook>()),
      paintPacer_(std::make_unique<PaintPacer>()) {
  // The wheel past a strip chart's whole screen goes to the chart's callback.
  graphs_->SetStripZoomHandler([this](QCustomPlot* plot, int step) {
    return ui_->RaiseUserEvent(plot->objectName().toStdString(), Event::StripZoom, step);
  });
  // A saved graph names its files where the program's messages appear.
  graphs_->SetReporter([this](const QString& text) { SetCtrlText("statusLine", text.toStdString()); });
}

QtPlatform::~QtPlatform() {
  if (waitCursor_) SetWaitCursor(false);
}

long QtPlatform::WindowRepaints() const { return paintPacer_->Repaints(); }

QWidget* QtPlatform::PanelWidget(int panel) const { return ui_->Panel(panel); }

QWidget* QtPlatform::CtrlWidget(const std::string& control) const { return ui_->Ctrl(control); }

}  // namespace torix
