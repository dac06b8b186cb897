// The whole program on the real Qt window (offscreen) against the simulated
// sensor over loopback TCP.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/program.h"
#include "calib/calib_file.h"
#include "platform/qt/qt_platform.h"
#include "sim/server/sim_server.h"
#include "support/file_text.h"
#include "support/program_dir.h"
#include "support/quiet_listener.h"
#include "support/test_application.h"
#include "support/when_shown.h"

namespace torix {
namespace {

namespace fs = std::filesystem;
using testing::Application;
using testing::ReadText;
using testing::WhenShown;

// Runs the whole program in-process, with a temporary directory of its own for each test as the
// program directory. A test prepares that directory, registers a WhenShown hook that plays the
// user, then calls RunProgram, which runs the hook from inside. The hook only gathers what it sees
// into locals of the test and closes the main window as its last step, because RunProgram returns
// only after that. The checks follow once it is back.
class ProgramTest : public ::testing::Test {
 protected:
  // Qt needs its application object before the first widget is made, so this comes ahead of every
  // QtPlatform a test builds.
  static void SetUpTestSuite() { Application(); }

  void SetUp() override {
    // The process id keeps parallel runs apart and the test name keeps the tests of one run apart.
    dir_ = fs::temp_directory_path() /
           ("torix-program-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // An aborted earlier run may have left the same directory behind, and copy_file refuses to
    // overwrite a file that exists.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Puts the layout and the logo where the program looks for them. TORIX_BIN_DIR must be set, and
  // a missing source file makes copy_file throw, which fails the test.
  void InstallLayout() {
    const fs::path bin = std::getenv("TORIX_BIN_DIR");
    for (const char* file : {"TORIX-LineViewV40.uir", "logo_brand2.bmp"}) {
      fs::copy_file(bin / file, dir_ / file);
    }
  }
  fs::path dir_;
};

TEST_F(ProgramTest, IdentifiesTheStoredSensorShowsHelpAndRewritesSettingsOnClose) {
  sim::SimServer sensor;
  ASSERT_TRUE(sensor.Start()) << sensor.Error();
  InstallLayout();
  testing::StoreTcpConnection(dir_, sensor.Port());

  QtPlatform ui;
  ui.SetProgramDir(dir_.string());
  App app(ui);
  std::string title, log, helpText;
  int activePage = -1;
  bool helpShown = false, helpHiddenAgain = false;
  Rect helpAt, expectedAt;
  WhenShown(app, [&] {
    QWidget* main = ui.PanelWidget(app.panels.mainPanel);
    title = main->windowTitle().toStdString();
    // Has to be read before the hook itself switches to the light page, since the check is about
    // the page that start-up chose.
    activePage = ui.GetActiveTabPage("TABmain");
    log = ui.GetCtrlText("connectionLog");

    ui.SetActiveTabPage("TABmain", kTabLight);
    QTest::mouseClick(ui.CtrlWidget("SLIDEpower"), Qt::RightButton);
    helpShown = ui.IsPanelVisible(app.panels.helpPanel);
    helpText = ui.GetCtrlText("helpTextBox");
    helpAt = ui.GetPanelRect(app.panels.helpPanel);
    const Rect t = ui.GetCtrlBoundingRect("TABmain");
    const Rect c = ui.GetCtrlBoundingRect("SLIDEpower");
    // The slider's rectangle counts from its tab page, so the tab's own top is added, plus 25.
    // With the tab at top 10, left 20, width 600 and the slider at top 100, the help belongs at
    // top 135, left 625. Only top and left are compared, so the size stays 0.
    expectedAt = {t.top + c.top + 25, t.left + t.width + 5, 0, 0};
    QTest::mouseClick(ui.PanelWidget(app.panels.helpPanel), Qt::LeftButton);
    helpHiddenAgain = !ui.IsPanelVisible(app.panels.helpPanel);

    main->close();  // the window's close button
  });
  EXPECT_EQ(RunProgram(app, {}), 0);

  EXPECT_EQ(title, "TORIX-CAM-Series CONTROL-PANEL");
  EXPECT_EQ(activePage, kTabEvaluation);
  EXPECT_NE(log.find("TORIX-CAM.V4"), std::string::npos) << log;
  EXPECT_NE(log.find("Serial-No:1234"), std::string::npos) << log;
  EXPECT_TRUE(helpShown);
  // rfind with position 0 can match only at the very start, so this is a prefix check.
  EXPECT_EQ(helpText.rfind("POWER:\n", 0), 0u) << helpText;
  EXPECT_EQ(helpAt.top, expectedAt.top);
  EXPECT_EQ(helpAt.left, expectedAt.left);
  EXPECT_TRUE(helpHiddenAgain);

  // Every key, in its order, with what the connection tab showed.
  const std::string settings = ReadText(dir_ / "LineView.ini");
  std::vector<std::string> keys;
  // Captures the text before " = " on each line. A line such as PORT NUMBER = "5000" gives PORT
  // NUMBER, while a section header gives nothing because a key may not contain an opening bracket.
  const std::regex item(R"(^([^\[=\r\n]+?) = )", std::regex::multiline);
  for (auto it = std::sregex_iterator(settings.begin(), settings.end(), item);
       it != std::sregex_iterator(); ++it) {
    keys.push_back((*it)[1]);
  }
  // Comparing whole vectors catches a missing, an extra and a misplaced key alike.
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "COMM TYPE", "RS232 PORT", "RS232 BAUDRATE", "IP ADDRESS", "PORT NUMBER",
                      "LIST ITEMS", "Panel max", "Panel pos. x", "Panel pos. y", "Panel width",
                      "Panel height", "GUI mmButtonState", "Hardware-Type"}));
  EXPECT_NE(settings.find("PORT NUMBER = \"" + std::to_string(sensor.Port()) + "\""),
            std::string::npos);
}

// The window is up and alive at once while the start-up connect waits for
// an address that never answers; the first page follows the outcome.
TEST_F(ProgramTest, AnUnansweringAddressShowsTheWindowAtOnce) {
  testing::QuietListener silent(testing::QuietListener::Kind::Silent);
  ASSERT_NE(silent.Port(), 0u);
  InstallLayout();
  testing::StoreTcpConnection(dir_, silent.Port());

  QtPlatform ui;
  ui.SetProgramDir(dir_.string());
  App app(ui);
  const double start = ui.Timer();
  // The starting values here are failing ones: if the timer below never sees the window, -1.0 and
  // true remain and the checks fail.
  double shownAfter = -1.0;
  std::string statusWhileWaiting, finalStatus;
  bool doneWhileWaiting = true;
  int finalPage = -1;
  // The WhenShown hook runs only after the connect has ended, too late for this test, so a timer
  // of its own polls for the window meanwhile.
  auto* watch = new QTimer(&Application());
  QObject::connect(watch, &QTimer::timeout, [&] {
    // The handle is positive only once the panel has been loaded, so visibility is not asked
    // before that.
    if (app.panels.mainPanel <= 0 || !ui.IsPanelVisible(app.panels.mainPanel)) return;
    // Only the first sighting counts. The timer is released with deleteLater because its own
    // signal is still being delivered.
    watch->stop();
    watch->deleteLater();
    shownAfter = ui.Timer() - start;
    statusWhileWaiting = ui.GetCtrlText("statusLine");
    doneWhileWaiting = app.startUpDone;
  });
  watch->start(20);
  WhenShown(app, [&] {
    finalStatus = ui.GetCtrlText("statusLine");
    finalPage = ui.GetActiveTabPage("TABmain");
    ui.PanelWidget(app.panels.mainPanel)->close();
  });
  EXPECT_EQ(RunProgram(app, {}), 0);

  // Seen while the connect still waited: no fixed time, the machine may be
  // busy; what counts is that the window did not wait for the link.
  EXPECT_GE(shownAfter, 0.0);
  EXPECT_EQ(statusWhileWaiting, "Connecting ...");
  EXPECT_FALSE(doneWhileWaiting);
  EXPECT_EQ(finalStatus, "TimeOutError");
  EXPECT_EQ(finalPage, kTabConnection);
  // A connect refused at once would also end on the connection page; the lower bound shows that it
  // really waited.
  EXPECT_GE(ui.Timer() - start, 4.0);  // the connect waited its full time
}

// InstallLayout is left out on purpose, so the program directory is empty and RunProgram must
// return without a window to close.
TEST_F(ProgramTest, MissingLayoutEndsWithMinusOneAndShowsNothing) {
  QtPlatform ui;
  ui.SetProgramDir(dir_.string());
  App app(ui);
  EXPECT_EQ(RunProgram(app, {}), -1);
  EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty() ||
              std::none_of(QApplication::topLevelWidgets().begin(),
                           QApplication::topLevelWidgets().end(),
                           [](QWidget* w) { return w->isVisible(); }));
}

// The service path on the real window: the hidden gesture, the file dialog,
// the XFLASH write over TCP and the read-back.
TEST_F(ProgramTest, CalibrationFileGoesToTheSensorAndReadsBack) {
  sim::SimServer sensor;
  ASSERT_TRUE(sensor.Start()) << sensor.Error();
  InstallLayout();
  testing::StoreTcpConnection(dir_, sensor.Port());
  const fs::path file = dir_ / "TORIX-CAM.DAT";
  fs::copy_file(fs::path(std::getenv("TORIX_SOURCE_DIR")) / "docs/example-calibration.dat", file);

  QtPlatform ui;
  ui.SetProgramDir(dir_.string());
  App app(ui);
  bool serviceShown = false;
  std::string fileText, afterWrite, afterRead;
  int serialAfterRead = 0;
  WhenShown(app, [&] {
    ui.SetActiveTabPage("TABmain", kTabCalibration);
    QTest::mouseDClick(ui.CtrlWidget("TEXTcalibration"), Qt::RightButton);
    serviceShown = ui.GetCtrlAttr("WriteXFLASH", Attr::Visible) != 0;
    // The dialog runs its own loop; the user picks the file there.
    QTimer::singleShot(50, [&] {
      // The cast also gives null when some other modal widget is in front.
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      dialog->selectFile(QString::fromStdString(file.string()));
      // accept is protected in QFileDialog, so it is called by name through the meta-object.
      QMetaObject::invokeMethod(dialog, "accept");  // the OK button
    });
    // This click returns only when the dialog has closed, which is why the timer that answers it
    // is armed first.
    QTest::mouseClick(ui.CtrlWidget("PICBTNcalibfile"), Qt::LeftButton);
    fileText = ui.GetCtrlText("calibFileText");
    QTest::mouseClick(ui.CtrlWidget("RBTLookup"), Qt::LeftButton);
    QTest::mouseClick(ui.CtrlWidget("WriteXFLASH"), Qt::LeftButton);
    afterWrite = ui.GetCtrlText("statusLine");
    // A wrong number is put in on purpose, so that 1234 afterwards can only have come from the
    // read.
    ui.SetCtrlInt("calibSerialNo", 1);
    QTest::mouseClick(ui.CtrlWidget("ReadXFLASH"), Qt::LeftButton);
    afterRead = ui.GetCtrlText("statusLine");
    serialAfterRead = ui.GetCtrlInt("calibSerialNo");
    ui.PanelWidget(app.panels.mainPanel)->close();
  });
  EXPECT_EQ(RunProgram(app, {}), 0);

  EXPECT_TRUE(serviceShown);
  EXPECT_EQ(fileText, file.string());
  EXPECT_EQ(afterWrite, "Write XFLASH OK Addr=0x1500");
  EXPECT_EQ(afterRead, "Read XFLASH-ADDR: 0x1100 ... Bytes OK: 28");
  EXPECT_EQ(serialAfterRead, 1234);

  CalibFileContent expected;
  // The comparison below needs the parsed table, so a failed parse ends the test here.
  ASSERT_TRUE(ParseCalibFile(ReadText(file), CalibrationRecord{}, &expected));
  sensor.WithModel([&](sim::SensorModel& model) {
    for (int page = 0; page < 4; ++page) {
      // The table lies on pages 2 to 5 in steps of 512 entries: page 0 of the loop compares sensor
      // page 2 with entry 0 onwards, page 3 compares sensor page 5 with entry 1536 onwards.
      const auto onSensor = model.XflashPage(2 + page);
      EXPECT_TRUE(std::equal(onSensor.begin(), onSensor.end(),
                             expected.lookupTable.begin() + page * 512))
          << "page " << 2 + page;
    }
    // Writing the lookup table must leave the calibration record on page 1 as it was.
    EXPECT_EQ(DecodeCalibrationRecord(model.XflashPage(1).data()).serialNo, 1234);
  });
}

}  // namespace
}  // namespace torix
