// Sensor values the layout has no place for, on the real Qt window
// (offscreen) against the simulated sensor: a threshold above the slider's
// range and calibration codes no drop-down item has are shown as they are
// and go back unchanged, while the slider drags in its own range.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>

#include "app/app.h"
#include "app/program.h"
#include "app/ui_handles.h"
#include "protocol/calibration_record.h"
#include "platform/qt/labeled_slider.h"
#include "platform/qt/qt_platform.h"
#include "support/program_with_sensor.h"
#include "support/when_shown.h"

namespace torix {
namespace {

using testing::WhenShown;

// Asks the widget's style where it draws the handle at the slider's current position, in the
// slider's own coordinates. The option is filled by hand because QSlider keeps its own
// initStyleOption protected. The result goes stale once the value or range changes, so it is
// worked out anew for each drag.
QPoint HandleCentre(QSlider* slider) {
  QStyleOptionSlider option;
  option.initFrom(slider);
  option.orientation = slider->orientation();
  option.minimum = slider->minimum();
  option.maximum = slider->maximum();
  option.sliderPosition = slider->sliderPosition();
  option.sliderValue = slider->value();
  option.singleStep = slider->singleStep();
  option.pageStep = slider->pageStep();
  option.subControls = QStyle::SC_All;
  return slider->style()
      ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider)
      .center();
}

// Qt takes the button that caused the event and the buttons held after it separately: a press
// passes left and left, a move none and left, a release left and none. sendEvent delivers at once,
// so the widget has handled the event on return.
void Mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button,
           Qt::MouseButtons buttons) {
  QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

// Press on the handle, move it to `x` across the track, release.
void DragHandleTo(QSlider* slider, int x) {
  // The press has to land on the handle, since a press on the bare track usually pages the slider
  // instead of grabbing it. Keeping y makes the drag purely horizontal.
  const QPoint from = HandleCentre(slider);
  Mouse(slider, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  Mouse(slider, QEvent::MouseMove, QPoint(x, from.y()), Qt::NoButton, Qt::LeftButton);
  Mouse(slider, QEvent::MouseButtonRelease, QPoint(x, from.y()), Qt::LeftButton, Qt::NoButton);
}

void SetRadio(QtPlatform& ui, const char* name, bool on) {
  auto* radio = qobject_cast<QRadioButton*>(ui.CtrlWidget(name));
  // A click toggles, so it is sent only when the state differs. Switching off this way relies on
  // the button not being auto-exclusive, as Qt keeps such a button checked when clicked.
  if (radio->isChecked() != on) QTest::mouseClick(radio, Qt::LeftButton);
}

TEST(UnlistedValuesWindow, ThresholdAndCalibrationCodesGoBackAndTheSliderDragsInItsRange) {
  sim::SensorConfig config;
  config.ram.videoThdFix = 200;
  config.objectPeriodS = 0.0;
  config.calibration.hwType = 12345;
  config.calibration.objectiveCode = 571999;
  testing::ProgramWithSensor program("torix-unlisted-values", config);
  ASSERT_TRUE(program.started) << program.sensor.Error();
  QtPlatform& ui = program.ui;
  App& app = program.app;
  sim::SimServer& sensor = program.sensor;
  const auto sensorThreshold = [&program] { return program.SensorRam().videoThdFix; };

  // Filled by the steps inside the program's run and checked after it. The steps capture them by
  // reference, so they must outlive RunProgram.
  double shownReceived = 0, maxReceived = 0, maxAfterDragDown = 0, shownMid = 0, maxMid = 0;
  uint16_t sentBack = 0, sentMid = 0;
  std::string hwText, objectiveText, described, headerStatus;
  WhenShown(app, [&] {
    ui.SetActiveTabPage("TABmain", kTabLight);
    auto* threshold = qobject_cast<LabeledSlider*>(ui.CtrlWidget("SLIDEVideoThreshold"));
    shownReceived = threshold->value();
    maxReceived = threshold->maximum();
    // Sent before the slider is touched, so 200 must come back although the slider's own range
    // ends at 95.
    QTest::mouseClick(ui.CtrlWidget("BTNSend"), Qt::LeftButton);
    sentBack = sensorThreshold();

    QSlider* track = threshold->slider();
    // The first drag brings the value into the slider's own range, which drops the maximum from
    // 200 to 95. Only then does the middle of the track mean about 52.5; with the maximum still at
    // 200 it would lie far higher.
    DragHandleTo(track, 0);
    maxAfterDragDown = threshold->maximum();
    DragHandleTo(track, track->width() / 2);
    shownMid = threshold->value();
    maxMid = threshold->maximum();
    QTest::mouseClick(ui.CtrlWidget("BTNSend"), Qt::LeftButton);
    sentMid = sensorThreshold();

    ui.SetActiveTabPage("TABmain", kTabCalibration);
    QTest::mouseDClick(ui.CtrlWidget("TEXTcalibration"), Qt::RightButton);
    auto* objective = qobject_cast<QComboBox*>(ui.CtrlWidget("calibObjective"));
    hwText = qobject_cast<QComboBox*>(ui.CtrlWidget("calibHwType"))->currentText().toStdString();
    objectiveText = objective->currentText().toStdString();
    // Qt emits activated only for a user's choice, not when code sets the index, so the signal is
    // raised by hand.
    emit objective->activated(objective->currentIndex());  // the user picks it again
    described = ui.GetTextBoxLine("hwDescriptionText", 3);
    SetRadio(ui, "RBTHeader", true);
    SetRadio(ui, "RBTLookup", false);
    QTest::mouseClick(ui.CtrlWidget("WriteXFLASH"), Qt::LeftButton);
    headerStatus = ui.GetCtrlText("statusLine");
    // Closing the main panel comes last, as it ends the run and lets RunProgram return.
    ui.PanelWidget(app.panels.mainPanel)->close();
  });
  EXPECT_EQ(RunProgram(app, {}), 0);

  EXPECT_EQ(shownReceived, 200);
  EXPECT_EQ(maxReceived, 200);
  EXPECT_EQ(sentBack, 200);
  EXPECT_EQ(maxAfterDragDown, 95);
  EXPECT_NEAR(shownMid, 52.5, 3.0);
  EXPECT_EQ(maxMid, 95);
  EXPECT_EQ(sentMid, shownMid);

  EXPECT_EQ(hwText, "12345");
  EXPECT_EQ(objectiveText, "571999");
  EXPECT_EQ(described, " objective-type:   UNKNOWN");
  EXPECT_EQ(headerStatus, "WRITE calibration-data to XFLASH ... -> Ok!");
  // Decoded from the sensor's own flash page, so this shows what the write delivered and not just
  // what the window displays.
  sensor.WithModel([&](sim::SensorModel& model) {
    const CalibrationRecord onSensor = DecodeCalibrationRecord(model.XflashPage(1).data());
    EXPECT_EQ(onSensor.hwType, 12345u);
    EXPECT_EQ(onSensor.objectiveCode, 571999u);
  });
}

}  // namespace
}  // namespace torix
