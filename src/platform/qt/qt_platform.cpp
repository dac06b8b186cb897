// Construction of the window's platform: the widget part on the core part.
#include "platform/qt/qt_platform.h"

#include <QTimer>
#include <qcustomplot.h>

#include "platform/qt/graph_book.h"
#include "platform/qt/paint_pacer.h"
#include "platform/qt/ui_model.h"
#include "platform/windowless/windowless_view.h"

namespace torix {
namespace {

// The controls of the pages not built yet; it never shows a pop-up.
class HeldControls final : public WindowlessView {
 public:
  void MessagePopup(const std::string&, const std::string&) override {}
  int ConfirmPopup(const std::string&, const std::string&) override { return 0; }
  int FileSelectPopup(const FileSelectOptions&, std::string*) override { return 0; }
};

}  // namespace

QtPlatform::QtPlatform(std::span<const ControlSpec> controls,
                       std::span<const std::string_view> panels)
    : ui_(std::make_unique<UiModel>(controls, panels)),
      graphs_(std::make_unique<GraphBook>()),
      paintPacer_(std::make_unique<PaintPacer>()),
      heldView_(std::make_unique<HeldControls>()) {
  // The wheel past a strip chart's whole screen goes to the chart's callback.
  graphs_->SetStripZoomHandler([this](QCustomPlot* plot, int step) {
    return ui_->RaiseUserEvent(plot->objectName().toStdString(), Event::StripZoom, step);
  });
  // A saved graph names its files where the program's messages appear.
  graphs_->SetReporter([this](const QString& text) { SetCtrlText("statusLine", text.toStdString()); });
  // The pages not built at the start are built while the start-up waits.
  SetIdleWork([this] { return ui_->BuildNextPage(); });
}

void QtPlatform::RunUserInterface() {
  BuildPagesLater();
  QtSystem::RunUserInterface();
}

void QtPlatform::BuildAllPages() {
  while (ui_->BuildNextPage()) {
  }
}

bool QtPlatform::Held(const std::string& control) const {
  return ui_->IsPending(control) && heldView_->HasCtrl(control);
}

void QtPlatform::BuildPagesLater() {
  // One page a pass of the event loop, so the window answers in between.
  QTimer::singleShot(0, ui_.get(), [this] {
    if (ui_->BuildNextPage()) BuildPagesLater();
  });
}

QtPlatform::~QtPlatform() {
  if (waitCursor_) SetWaitCursor(false);
}

long QtPlatform::WindowRepaints() const { return paintPacer_->Repaints(); }

QWidget* QtPlatform::PanelWidget(int panel) const { return ui_->Panel(panel); }

QWidget* QtPlatform::CtrlWidget(const std::string& control) const { return ui_->Ctrl(control); }

}  // namespace torix
