// Program start, the main window's close, resize and reset, on the headless
// platform with an in-process simulated sensor.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/link/serial_port_list.h"
#include "app/program.h"
#include "support/headless/headless_platform.h"
#include "protocol/commands.h"
#include "sim/model/sensor_model.h"

namespace torix {
namespace {

namespace fs = std::filesystem;

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("torix-startup-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    ui.SetProgramDir(dir.string());
  }
  void TearDown() override { fs::remove_all(dir); }

  void WriteSettings(const std::string& text) {
    std::ofstream(dir / "LineView.ini", std::ios::binary) << text;
  }
  std::vector<int> CommandsOn(const std::vector<std::vector<uint8_t>>& writes) {
    std::vector<int> commands;
    for (const auto& frame : writes) commands.push_back(frame.size() > 1 ? frame[1] : -1);
    return commands;
  }

  fs::path dir;
  sim::SensorModel sensor;
  HeadlessPlatform ui;
  App app{ui};
  CallbackRegistry registry;
};

TEST_F(StartupTest, StoredTcpSensorIsIdentifiedInOrderAndEvaluationShows) {
  ui.AttachTcpSensor("127.0.0.1", 5001, sensor);
  WriteSettings(
      "[CONNECTION]\r\nCOMM TYPE = 1\r\nIP ADDRESS = \"127.0.0.1\"\r\nPORT NUMBER = \"5001\"\r\n");
  ASSERT_EQ(StartUp(app, registry, {}), 0);

  ASSERT_EQ(ui.OpenTcpHandles().size(), 1u);
  const auto* conversation = ui.Tcp(ui.OpenTcpHandles()[0]);
  // echo, firmware info, hardware info, calibration page, RAM parameters
  EXPECT_EQ(CommandsOn(conversation->writes), (std::vector<int>{0x05, 0x07, 0x0A, 0x18, 0x02}));
  EXPECT_EQ(ui.GetActiveTabPage("TABmain"), kTabEvaluation);
  EXPECT_EQ(ui.Panel(app.panels.mainPanel).title, "TORIX-CAM-Series CONTROL-PANEL");
  EXPECT_TRUE(ui.IsPanelVisible(app.panels.mainPanel));
  EXPECT_FALSE(ui.IsPanelVisible(app.panels.helpPanel));
  EXPECT_EQ(ui.ActiveCtrl(), "BTNStop");
  EXPECT_TRUE(ui.UnknownControls().empty());
}

TEST_F(StartupTest, WithoutSettingsTheSerialDefaultsAreTriedAndConnectionShows) {
  ASSERT_EQ(StartUp(app, registry, {}), 0);
  EXPECT_EQ(app.session.transportKind, kRs232);
  EXPECT_EQ(app.session.comPort, 1);
  EXPECT_EQ(app.session.baudIndex, 4);
  EXPECT_LE(app.session.serialOpen, 0);
  EXPECT_EQ(ui.GetActiveTabPage("TABmain"), kTabConnection);
}

// A link that does not open is a failure: red, logged, the sensor buttons
// dimmed, and the ones left usable say so when pressed instead of waiting
// out a time-out.
TEST_F(StartupTest, AFailedConnectionIsShownAsAFailure) {
  struct Case {
    const char* name;
    std::string settings;
    std::string text;
    std::string pressed;  // what a press on Start of the recorder says
  };
  const Case cases[] = {
      {"closed TCP port",
       "[CONNECTION]\r\nCOMM TYPE = 1\r\nIP ADDRESS = \"10.0.0.7\"\r\nPORT NUMBER = \"5000\"\r\n",
       "FailedToConnect", "NoConnectionEstablished"},
      {"missing serial port", "", "", "Port is not open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessPlatform platform;
    platform.SetProgramDir(dir.string());
    App program(platform);
    CallbackRegistry callbacks;
    WriteSettings(c.settings);
    platform.SetTcpConnectResult("10.0.0.7", 5000, tcp_error::kFailedToConnect);
    ASSERT_EQ(StartUp(program, callbacks, {}), 0);
    const std::string text = platform.GetCtrlText("statusLine");
    if (!c.text.empty()) {
      EXPECT_EQ(text, c.text);
    }
    // The log adds where the link was to go.
    const std::string logged = platform.TextBoxLines("connectionLog").back();
    EXPECT_TRUE(logged.starts_with(text + " (")) << logged;
    EXPECT_EQ(platform.GetCtrlAttr("statusLine", Attr::TextColor), 0xFF0000);
    EXPECT_EQ(platform.GetCtrlAttr("connectionLog", Attr::TextColor), 0xFF0000);
    for (const char* button : {"BTNRun", "BTNVideo", "BTNSend", "BTNGet"}) {
      EXPECT_NE(platform.GetCtrlAttr(button, Attr::Dimmed), 0) << button;
    }
    EXPECT_EQ(platform.GetActiveTabPage("TABmain"), kTabConnection);
    const double before = platform.Timer();
    platform.Click("CBTNStartRecord");
    EXPECT_EQ(platform.GetCtrlText("statusLine"), c.pressed);
    EXPECT_EQ(platform.Timer(), before);  // at once, no time-out waited
  }
}

// A sensor that takes the connection but never answers: while the start-up
// waits, nothing looks ready; then the time-out is named as one, once.
TEST_F(StartupTest, AnUnansweringSensorIsATimeOutAndNothingLooksReadyMeanwhile) {
  ui.AttachTcpSensor("127.0.0.1", 5001, sensor);
  sensor.Config().rateFault = sim::Fault::NoReply;
  sensor.Config().faultRate = 1.0;
  WriteSettings(
      "[CONNECTION]\r\nCOMM TYPE = 1\r\nIP ADDRESS = \"127.0.0.1\"\r\nPORT NUMBER = \"5001\"\r\n");
  int pageMeanwhile = -1;
  std::vector<std::string> dimmedMeanwhile;
  ui.Post([&] {
    pageMeanwhile = ui.GetActiveTabPage("TABmain");
    for (const char* b : {"BTNRun", "BTNVideo", "BTNSend", "BTNGet", "ButtonTeach", "CBTNStartRecord"}) {
      if (ui.GetCtrlAttr(b, Attr::Dimmed) != 0) dimmedMeanwhile.push_back(b);
    }
  }, 1.0);
  ASSERT_EQ(StartUp(app, registry, {}), 0);
  EXPECT_EQ(pageMeanwhile, kTabConnection);
  EXPECT_EQ(dimmedMeanwhile.size(), 6u);
  EXPECT_EQ(ui.GetCtrlText("statusLine"), "Timeout TCP-Server-error!");
  EXPECT_EQ(ui.TextBoxLines("connectionLog"),
            (std::vector<std::string>{"TCP-server-connect successful!",
                                      "Timeout TCP-Server-error! (127.0.0.1:5001: no answer for 2 s)", ""}));
  EXPECT_EQ(ui.GetCtrlAttr("statusLine", Attr::TextColor), 0xFF0000);
  EXPECT_NE(ui.GetCtrlAttr("BTNRun", Attr::Dimmed), 0);
  EXPECT_EQ(ui.GetActiveTabPage("TABmain"), kTabConnection);
}

TEST_F(StartupTest, WithoutASensorTheWindowShowsTheStartValuesAndTheirCouplings) {
  ASSERT_EQ(StartUp(app, registry, {}), 0);
  const std::string openError = ui.GetCtrlText("statusLine");
  EXPECT_FALSE(openError.empty());
  EXPECT_EQ(ui.GetCtrlInt("NEDITEdgeLeft"), 1);
  EXPECT_EQ(ui.GetCtrlInt("NEDITEdgeRight"), 1024);
  EXPECT_EQ(ui.GetCtrlInt("NEDITTeach"), 512);
  EXPECT_EQ(ui.GetCtrlInt("SLIDEVideoThreshold"), 40);
  EXPECT_EQ(ui.GetCtrlInt("SLIDEpower"), 1000);
  EXPECT_DOUBLE_EQ(ui.GetCtrlDouble("upperTolMmDisplay"), 12.5);
  EXPECT_DOUBLE_EQ(ui.GetCtrlDouble("teachMmDisplay"), 64.0);
  const auto& bar = ui.Graph("positionGraph").axes.at(Axis::X);
  EXPECT_EQ(bar.min, 1.0);
  EXPECT_EQ(bar.max, app.identity.hw.pixelCount);
  EXPECT_EQ(ui.Graph("positionGraph").cursors.at(3).x, 1024);
  EXPECT_EQ(ui.Graph("GRAPHVideo").axes.at(Axis::X).max, app.identity.hw.pixelCount);
  // Start values: hardware mode 1 locks the tolerances, FIXED threshold,
  // timed recording.
  EXPECT_EQ(ui.GetCtrlAttr("NEDITToleranceUP", Attr::Dimmed), 1);
  EXPECT_EQ(ui.GetCtrlAttr("CBTNSaveThreshold", Attr::Dimmed), 1);
  EXPECT_EQ(ui.GetCtrlAttr("NUMinctime", Attr::Dimmed), 0);
  // Nothing was sent, and the open error is still the message.
  EXPECT_EQ(ui.GetCtrlText("statusLine"), openError);
  EXPECT_TRUE(ui.UnknownControls().empty());
}

TEST_F(StartupTest, AnAutoThresholdSensorHasItsStoredCurveDrawnAtStart) {
  sensor.Config().ram.videoThdMode = 1;
  ui.AttachSerialSensor(1, sensor);
  ASSERT_EQ(StartUp(app, registry, {}), 0);
  ASSERT_EQ(ui.GetActiveTabPage("TABmain"), kTabEvaluation);
  const auto& writes = ui.Serial(1).writes;
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.back()[1], 0x09);
  EXPECT_EQ(writes.back()[2], 1);  // the stored curve, not the profile
  const auto curve = sensor.StoredCurve(false);
  EXPECT_EQ(app.params.autoThdCurve, curve);
  const auto& plots = ui.Graph("GRAPHVideo").plots;
  ASSERT_EQ(plots.size(), 2u);
  EXPECT_EQ(plots[1].y[128], curve[128]);
  EXPECT_EQ(ui.GetCtrlAttr("CBTNSaveThreshold", Attr::Dimmed), 0);
  // The identification's message stays.
  EXPECT_EQ(ui.GetCtrlText("statusLine"), app.identity.firmwareType);
}

TEST_F(StartupTest, IncompatibleFirmwareLeavesTheLinkFaultOnConnection) {
  sim::SensorConfig config;
  config.hardware.firmwareVersion = 410;
  sim::SensorModel old(config);
  ui.AttachSerialSensor(1, old);
  ui.SetDefaultConfirm(1);
  ASSERT_EQ(StartUp(app, registry, {}), 0);
  EXPECT_EQ(app.identity.sensorUnusable, 1);
  EXPECT_EQ(ui.GetActiveTabPage("TABmain"), kTabConnection);
  EXPECT_EQ(ui.GetCtrlAttr("statusLine", Attr::TextColor), 0xFF0000);
  EXPECT_NE(ui.GetCtrlAttr("BTNSend", Attr::Dimmed), 0);
}

// An address where nobody answers: the window is up at once and alive
// while the connect waits, with Connect dimmed and sensor buttons refused;
// the page is chosen when the connect has given up.
TEST_F(StartupTest, AnUnansweringAddressShowsTheWindowAtOnce) {
  WriteSettings(
      "[CONNECTION]\r\nCOMM TYPE = 1\r\nIP ADDRESS = \"10.9.9.9\"\r\nPORT NUMBER = \"5000\"\r\n");
  bool visible = false;
  bool connectDimmed = false;
  bool getDimmed = false;
  std::string statusWhileConnecting;
  ui.SetActiveTabPage("TABmain", kTabLight);  // where the layout may leave it
  ui.Post([&] {
    visible = ui.IsPanelVisible(app.panels.mainPanel);
    statusWhileConnecting = ui.GetCtrlText("statusLine");
    connectDimmed = ui.GetCtrlAttr("CBTNTryToConnect", Attr::Dimmed) != 0;
    getDimmed = ui.GetCtrlAttr("BTNGet", Attr::Dimmed) != 0;
  }, 1.0);
  ASSERT_EQ(StartUp(app, registry, {}), 0);

  EXPECT_TRUE(visible);
  EXPECT_EQ(statusWhileConnecting, "Connecting ...");
  EXPECT_TRUE(connectDimmed);
  EXPECT_TRUE(getDimmed);
  EXPECT_NEAR(ui.Timer(), 4.0, 0.01);  // the connect's own time-out
  EXPECT_EQ(ui.GetCtrlText("statusLine"), "UnableToEstablishConnection");
  EXPECT_EQ(ui.GetActiveTabPage("TABmain"), kTabConnection);
  EXPECT_EQ(ui.GetCtrlAttr("CBTNTryToConnect", Attr::Dimmed), 0);
  EXPECT_TRUE(app.startUpDone);
}

// A TCP link keeps the serial port drop-down hidden: the start-up leaves the
// system's ports unlisted, and choosing the transport anew (here RS-232,
// while the start connects or after it) shows the drop-down filled.
TEST_F(StartupTest, ATcpStartListsTheSerialPortsWhenTheTransportIsChosen) {
  const SerialPortInfo builtIn{"COM1", "", "", ""};  // what the COM number opens here
  for (const double switchAtS : {0.3, 5.0}) {
    SCOPED_TRACE(switchAtS < 1.0 ? "switched while connecting" : "switched afterwards");
    HeadlessPlatform platform;
    platform.SetProgramDir(dir.string());
    platform.SetSerialPortList({builtIn});
    platform.AttachTcpSensor("127.0.0.1", 5001, sensor);
    sensor.Config().replyLatencyS = 0.2;  // the identification takes its time
    WriteSettings(
        "[CONNECTION]\r\nCOMM TYPE = 1\r\nIP ADDRESS = \"127.0.0.1\"\r\nPORT NUMBER = \"5001\"\r\n");
    App started(platform);
    CallbackRegistry callbacks;
    int listingsWhileConnecting = -1;
    int itemsAfterSwitch = -1;
    bool shownAfterSwitch = false;
    const auto switchToRs232 = [&] {
      platform.SetCtrlInt("DROPComType", kRs232);
      platform.Fire("DROPComType", Event::Commit);
      itemsAfterSwitch = platform.GetNumListItems("DROPserialPort");
      shownAfterSwitch = platform.GetCtrlAttr("DROPserialPort", Attr::Visible) != 0;
    };
    platform.Post([&] { listingsWhileConnecting = platform.SerialPortListings(); }, 0.1);
    if (switchAtS < 1.0) platform.Post(switchToRs232, switchAtS);
    ASSERT_EQ(StartUp(started, callbacks, {}), 0);
    EXPECT_EQ(started.identity.sensorUnusable, 0);
    EXPECT_EQ(listingsWhileConnecting, 0);
    if (switchAtS >= 1.0) {
      EXPECT_EQ(platform.SerialPortListings(), 0);
      switchToRs232();
    }

    EXPECT_EQ(platform.SerialPortListings(), 1);
    EXPECT_TRUE(shownAfterSwitch);
    EXPECT_EQ(itemsAfterSwitch, 1);
    EXPECT_EQ(platform.GetListItemLabel("DROPserialPort", 0), SerialPortLabel(builtIn));
    Shutdown(started);
  }
}

// While the start-up connects, the sensor buttons wait dimmed and every
// other button that would talk to the sensor says the link is busy and
// sends nothing; none of it is taken for a sensor failure afterwards.
TEST_F(StartupTest, SensorButtonsAreRefusedWhileTheStartUpConnects) {
  ui.AttachSerialSensor(1, sensor);  // the stored defaults: RS-232 on COM1
  sensor.Config().replyLatencyS = 0.2;  // the identification takes its time
  const std::string before = "before";
  const struct {
    const char* button;
    std::string status;
  } cases[] = {
      {"BTNRun", before},
      {"BTNVideo", before},
      {"BTNGet", before},
      {"BTNSend", before},
      {"CBTNChangeBaudRate", "Link busy - baudrate not changed!"},
      {"CBTNGenerateHWInfoFile", "Link busy - HW-info-file not read!"},
  };
  std::vector<std::string> seen;
  ui.Post([&] {
    for (const auto& c : cases) {
      ui.SetCtrlText("statusLine", before);
      ui.Fire(c.button, Event::Commit);
      seen.push_back(ui.GetCtrlText("statusLine"));
    }
  }, 0.3);
  ASSERT_EQ(StartUp(app, registry, {}), 0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    ASSERT_LT(i, seen.size());
    EXPECT_EQ(seen[i], cases[i].status) << cases[i].button;
  }
  EXPECT_EQ(CommandsOn(ui.Serial(1).writes), (std::vector<int>{0x05, 0x07, 0x0A, 0x18, 0x02}));
  EXPECT_EQ(app.identity.sensorUnusable, 0);
  EXPECT_EQ(ui.GetActiveTabPage("TABmain"), kTabEvaluation);
}

// Closing the window while the start-up connect waits ends the run: the wait
// gives up, nothing is identified, and the event loop does not start.
TEST_F(StartupTest, ClosingWhileTheStartUpConnectWaitsEndsTheRun) {
  WriteSettings(
      "[CONNECTION]\r\nCOMM TYPE = 1\r\nIP ADDRESS = \"10.9.9.9\"\r\nPORT NUMBER = \"5000\"\r\n");
  ui.Post([&] { ui.FirePanel(app.panels.mainPanel, Event::Close); }, 1.0);
  ASSERT_EQ(StartUp(app, registry, {}), 0);
  EXPECT_LT(ui.Timer(), 1.6);  // the close's own half second, not the connect's four
  EXPECT_FALSE(app.startUpDone);
  EXPECT_TRUE(fs::exists(dir / "LineView.ini"));
  const double before = ui.Timer();
  ui.RunUserInterface();  // the quit came before the loop: it ends at once
  EXPECT_EQ(ui.Timer(), before);
  Shutdown(app);
}

// An abort left set (a Disconnect pressed and released off its button) must
// not end the waits of the start-up's identification.
TEST_F(StartupTest, ASuccessfulOpenClearsAStaleAbort) {
  ui.AttachSerialSensor(1, sensor);
  StartOptions options;
  options.beforeConnect = [](App& a) { a.session.abortRequested = 1; };
  ASSERT_EQ(StartUp(app, registry, options), 0);
  EXPECT_EQ(app.session.abortRequested, 0);
  EXPECT_EQ(app.identity.sensorUnusable, 0);
  EXPECT_EQ(ui.GetActiveTabPage("TABmain"), kTabEvaluation);
}

TEST_F(StartupTest, AFailingPanelLoadEndsTheStart) {
  for (int resource : {1, 2}) {
    HeadlessPlatform failing;
    failing.SetProgramDir(dir.string());
    failing.SetLoadPanelFailure(resource, -1);
    App other(failing);
    CallbackRegistry callbacks;
    EXPECT_EQ(RunProgram(other, {}), -1) << resource;
  }
}

TEST_F(StartupTest, ALayoutNamingAnUnknownCallbackIsRefused) {
  ui.SetCtrlCallbackName("BTNRun", "CC_BTNNoSuchThing");
  EXPECT_EQ(StartUp(app, registry, {}), -1);
}

TEST_F(StartupTest, ClosingStopsTheLoopWritesSettingsAndEndsWithZero) {
  ui.AttachSerialSensor(1, sensor);
  ASSERT_EQ(StartUp(app, registry, {}), 0);
  app.transfer.state = TransferState::Running;
  ui.PostFirePanel(app.panels.mainPanel, Event::Close);
  ui.RunUserInterface();
  EXPECT_TRUE(ui.QuitRequested());
  EXPECT_EQ(ui.QuitCode(), 0);
  EXPECT_EQ(app.transfer.state, TransferState::Idle);
  EXPECT_EQ(app.session.abortRequested, 1);
  EXPECT_TRUE(fs::exists(dir / "LineView.ini"));
  Shutdown(app);
  EXPECT_EQ(ui.Serial(1).closes, 1);
}

// The stored settings are kept from the close of a run that could not read them.
TEST_F(StartupTest, ClosingKeepsASettingsFileThatCouldNotBeRead) {
  const std::string huge = "[CONNECTION]\r\nCOMM TYPE = 1\r\n;" + std::string(2 << 20, 'x');
  WriteSettings(huge);
  ASSERT_EQ(StartUp(app, registry, {}), 0);
  ui.PostFirePanel(app.panels.mainPanel, Event::Close);
  ui.RunUserInterface();
  std::ifstream in(dir / "LineView.ini", std::ios::binary);
  EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == huge);
  EXPECT_TRUE(fs::is_regular_file(dir / "LineView.ini.new"));
  Shutdown(app);
}

TEST_F(StartupTest, RightDoubleClickRestoresTheDefaultSizeCentred) {
  ASSERT_EQ(StartUp(app, registry, {}), 0);
  ui.SetScreenRect({0, 0, 1080, 1920});
  ui.SetPanelMaximized(app.panels.mainPanel, true);
  ui.FirePanel(app.panels.mainPanel, Event::RightDoubleClick);
  const Rect r = ui.GetPanelRect(app.panels.mainPanel);
  EXPECT_FALSE(ui.IsPanelMaximized(app.panels.mainPanel));
  EXPECT_EQ(r.height, 548);
  EXPECT_EQ(r.width, 780);
  EXPECT_EQ(r.top, (1080 - 548) / 2);
  EXPECT_EQ(r.left, (1920 - 780) / 2);
}

TEST_F(StartupTest, ResizeSetsTheRollGraphTraceColoursAgain) {
  ASSERT_EQ(StartUp(app, registry, {}), 0);
  ui.FirePanel(app.panels.mainPanel, Event::PanelResize);
  const auto& strip = ui.Strip("GRAPHRaw");
  EXPECT_EQ(strip.traces, 6);
  const uint32_t expected[6] = {0x008000, 0x008000, 0x000000, 0xFF0000, 0xFF0000, 0xFF0000};
  for (int trace = 1; trace <= 6; ++trace) EXPECT_EQ(strip.colors.at(trace), expected[trace - 1]);
}

}  // namespace
}  // namespace torix
