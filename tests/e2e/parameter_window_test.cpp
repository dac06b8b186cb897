// Parameter controls, teach and the AUTO threshold store on the real Qt
// window (offscreen) against the simulated sensor over loopback TCP.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <qcustomplot.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/program.h"
#include "platform/qt/labeled_slider.h"
#include "platform/qt/qt_platform.h"
#include "sim/server/sim_server.h"
#include "support/program_with_sensor.h"
#include "support/test_application.h"
#include "support/when_shown.h"

namespace torix {
namespace {

using testing::WhenShown;

// The graphs shown, in stacking order; deleted ones are hidden for reuse.
std::vector<QCPGraph*> VisibleGraphs(QCustomPlot* plot) {
  std::vector<QCPGraph*> shown;
  // Goes by graph index, so a position in the result counts visible graphs alone and need not
  // match the index in the plot.
  for (int i = 0; i < plot->graphCount(); ++i) {
    if (plot->graph(i)->visible()) shown.push_back(plot->graph(i));
  }
  return shown;
}

using testing::Application;

// Answers the next yes/no question with yes once it is shown.
void AnswerYesSoon() {
  // Must be called before the click that opens the question: that click blocks in the box's own
  // event loop, where this timer then fires. It tries once, after 50 ms; with no message box
  // active by then it does nothing.
  QTimer::singleShot(50, [] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box != nullptr) box->button(QMessageBox::Yes)->click();
  });
}

TEST(ParameterWindow, TeachStoreThresholdAndEvaluationWindowOnTheRealWindow) {
  sim::SensorConfig config;
  config.ram.videoThdMode = 1;   // AUTO: the store button is there from the start
  config.ram.teachValue = 100;   // far from where the object stands
  config.objectPeriodS = 0.0;    // the object stands still
  testing::ProgramWithSensor program("torix-parameter-window", config);
  ASSERT_TRUE(program.started) << program.sensor.Error();
  QtPlatform& ui = program.ui;
  App& app = program.app;
  sim::SimServer& sensor = program.sensor;
  int teachShown = 0, beginShown = 0, previewGraphs = 0, storedGraphs = 0;
  double previewWidth = 0.0, curveWidth = 0.0, drawnAt128 = 0.0;
  std::string storeStatus;
  // The steps only collect values; the checks follow after RunProgram, where the sensor's own
  // state can be compared too.
  WhenShown(app, [&] {
    auto* video = qobject_cast<QCustomPlot*>(ui.CtrlWidget("GRAPHVideo"));

    QTest::mouseClick(ui.CtrlWidget("ButtonTeach"), Qt::LeftButton);
    teachShown = ui.GetCtrlInt("NEDITTeach");

    // Zero lies below the first position: the field is expected to show 1 afterwards.
    qobject_cast<QDoubleSpinBox*>(ui.CtrlWidget("NEDITEdgeLeft"))->setValue(0);
    beginShown = ui.GetCtrlInt("NEDITEdgeLeft");

    ui.SetActiveTabPage("TABmain", kTabLight);
    // Moving the slider alone stores nothing in the sensor; it adds a preview as a third visible
    // graph.
    qobject_cast<LabeledSlider*>(ui.CtrlWidget("SLIDEVideoThreshold"))->setValue(55);
    std::vector<QCPGraph*> shown = VisibleGraphs(video);
    previewGraphs = static_cast<int>(shown.size());
    // Index 1 is the threshold curve and index 2 the preview, expected with the thinner pen.
    // Without exactly three graphs the indexes would mean something else or run past the end, so
    // both widths stay 0 and the comparison below fails too.
    if (previewGraphs == 3) {
      curveWidth = shown[1]->pen().widthF();
      previewWidth = shown[2]->pen().widthF();
    }

    AnswerYesSoon();
    QTest::mouseClick(ui.CtrlWidget("CBTNSaveThreshold"), Qt::LeftButton);
    storeStatus = ui.GetCtrlText("statusLine");
    // Collected again because storing changes what is visible: the preview goes, and two graphs
    // are left.
    shown = VisibleGraphs(video);
    storedGraphs = static_cast<int>(shown.size());
    // at() takes a position in the data, not an x value, so this is the 129th point. It equals the
    // sensor's entry 128 only if the curve is drawn from entry 0 with one point for each entry.
    if (storedGraphs == 2) drawnAt128 = shown[1]->data()->at(128)->value;
    ui.PanelWidget(app.panels.mainPanel)->close();
  });
  EXPECT_EQ(RunProgram(app, {}), 0);

  uint16_t sensorTeach = 0;
  std::array<int16_t, 256> sensorCurve{};
  // The values are copied out inside the callback, so the checks below need no access to the
  // model.
  sensor.WithModel([&](sim::SensorModel& model) {
    sensorTeach = model.Config().ram.teachValue;
    sensorCurve = model.StoredCurve(false);
  });
  // Without this, a teach that did nothing would pass the next two checks, with 100 on every side.
  EXPECT_NE(sensorTeach, 100);
  EXPECT_EQ(app.params.set.teachValue, sensorTeach);
  EXPECT_EQ(teachShown, sensorTeach);
  EXPECT_EQ(beginShown, 1);
  EXPECT_EQ(previewGraphs, 3);
  EXPECT_LT(previewWidth, curveWidth);
  EXPECT_EQ(storeStatus, "SAVE video-threshold to RAM ... -> Ok!");
  EXPECT_EQ(app.params.set.videoThdAuto, 55);
  EXPECT_EQ(storedGraphs, 2);
  EXPECT_EQ(drawnAt128, sensorCurve[128]);
}

TEST(ParameterWindow, EepromSendAsksWithTheChangingFieldsOnTheRealWindow) {
  testing::ProgramWithSensor program("torix-eeprom-window");
  ASSERT_TRUE(program.started) << program.sensor.Error();
  QtPlatform& ui = program.ui;
  App& app = program.app;
  std::string question, declinedStatus, sentStatus;
  uint16_t beginAfterNo = 0;
  WhenShown(app, [&] {
    // Chooses the EEPROM as the target of Send, which makes the program ask before it writes.
    QTest::mouseClick(ui.CtrlWidget("RBTEeprom"), Qt::LeftButton);
    // The sensor starts with 1 here, so the question must list this field as 1 -> 5.
    qobject_cast<QDoubleSpinBox*>(ui.CtrlWidget("NEDITEdgeLeft"))->setValue(5);
    // AnswerYesSoon does not fit here: the text has to be read while the box is still open, and
    // the answer is No.
    QTimer::singleShot(50, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      question = box->text().toStdString();
      box->button(QMessageBox::No)->click();
    });
    QTest::mouseClick(ui.CtrlWidget("BTNSend"), Qt::LeftButton);
    declinedStatus = ui.GetCtrlText("statusLine");
    // Read between the two sends, so a write despite the No would show as 5 instead of 1.
    beginAfterNo = program.SensorEeprom().evalBegin;
    AnswerYesSoon();
    // Nothing is entered again: the declined 5 must still stand in the field for this send to
    // write it.
    QTest::mouseClick(ui.CtrlWidget("BTNSend"), Qt::LeftButton);
    sentStatus = ui.GetCtrlText("statusLine");
    ui.PanelWidget(app.panels.mainPanel)->close();
  });
  EXPECT_EQ(RunProgram(app, {}), 0);

  EXPECT_NE(question.find("Eval-Begin: 1 -> 5\n"), std::string::npos) << question;
  EXPECT_EQ(declinedStatus, "Parameter not sent to EEPROM!");
  EXPECT_EQ(beginAfterNo, 1);
  EXPECT_EQ(sentStatus, "Transmission successful - Line Ok!");
  EXPECT_EQ(program.SensorEeprom().evalBegin, 5);
}

}  // namespace
}  // namespace torix
