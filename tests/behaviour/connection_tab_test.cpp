// The connection tab: transport choice, address list, connect, disconnect,
// accept, and when the accept button is usable.
#include "app/link/connection_tab.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>

#include "app/settings_file.h"
#include "connection/identification.h"
#include "link_rig.h"

namespace torix {
namespace {

using testing::LinkRig;

// The two groups swap places with the chosen transport. The item named tcpOnlyItem is kept out of
// the TCP list because Connect does not touch it, so the tests check it separately.
const char* const kRs232Controls[] = {"DROPBaudRate", "NUMrs232comport", "CBTNChangeBaudRate",
                                      "comPortIndicator", "DROPserialPort"};
const char* const kTcpControls[] = {"STRINGipAddress", "StringPortNumber", "ipAddressIndicator"};

// Checks both groups on every call, so a control that should have been hidden fails the test just
// like one that was not shown. The control's name is appended to the failure.
void ExpectTransportShown(LinkRig& rig, bool tcp) {
  for (const char* c : kRs232Controls) EXPECT_EQ(rig.Visible(c), !tcp) << c;
  for (const char* c : kTcpControls) EXPECT_EQ(rig.Visible(c), tcp) << c;
}

// With a link open only the view changes; with none the choice is also the
// transport the next exchange (and its failure text) goes by.
TEST(ConnectionTab, TransportChoiceSwitchesOnlyTheView) {
  for (const bool open : {true, false}) {
    for (int kind : {kTcp, kRs232}) {
      SCOPED_TRACE(std::to_string(kind) + (open ? " open" : " closed"));
      LinkRig rig;
      if (open) rig.OpenSerial();
      rig.ui.SetCtrlInt("DROPComType", kind);
      rig.ui.Fire("DROPComType", Event::Commit);
      ExpectTransportShown(rig, kind == kTcp);
      EXPECT_EQ(rig.Visible("tcpOnlyItem"), kind == kTcp);
      // With COM 1 open, picking kTcp shows the TCP controls but the session stays at kRs232. With
      // nothing open the same pick makes the session kTcp.
      EXPECT_EQ(rig.app.session.transportKind, open ? kRs232 : kind);
      EXPECT_EQ(rig.ui.Serial(1).open, open);
      EXPECT_EQ(rig.app.session.serialOpen, open ? 1 : 0);
    }
  }
}

// Accepting or storing the settings (or choosing another transport) while a
// link is open leaves the link alone until the next Connect: exchanges still
// go over the open port, and Disconnect closes it.
TEST(ConnectionTab, TheOpenLinkKeepsItsOwnSettingsUntilTheNextConnect) {
  // Three actions that might carry the edited controls into the session. Each gets a rig of its
  // own, so one case cannot hide the effect of another.
  const struct {
    const char* name;
    std::function<void(LinkRig&)> store;
  } cases[] = {
      {"accept", [](LinkRig& r) { r.ui.Click("CBTNAcceptComSetting"); }},
      {"settings write", [](LinkRig& r) { (void)WriteSettingsFile(r.app, r.app.settings.path); }},
      {"transport choice", [](LinkRig& r) { r.ui.Fire("DROPComType", Event::Commit); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LinkRig rig;
    rig.app.settings.path = ::testing::TempDir() + "/keeps_its_own_LineView.ini";
    rig.OpenSerial(1, 4);
    // From here on the controls differ from the open link in transport, port and baud index (COM 2
    // and index 1 against COM 1 and index 4). A value that leaks into the session therefore shows
    // up in the checks below.
    rig.ChooseTcp("10.0.0.9", "5001");
    rig.ui.SetCtrlInt("NUMrs232comport", 2);
    rig.ui.SetCtrlInt("DROPBaudRate", 1);
    c.store(rig);
    EXPECT_EQ(rig.app.session.transportKind, kRs232);
    EXPECT_EQ(rig.app.session.comPort, 1);
    EXPECT_EQ(rig.app.session.baudIndex, 4);
    EXPECT_TRUE(CheckEcho(rig.app).ok());  // still over COM1
    rig.ui.Click("CBTNDisconnect");
    EXPECT_FALSE(rig.ui.Serial(1).open);
    EXPECT_EQ(rig.app.session.serialOpen, 0);
    std::filesystem::remove(rig.app.settings.path);
  }
}

// A Disconnect pressed but released off its button leaves the abort set;
// the next Connect must not inherit it and blame a healthy sensor.
TEST(ConnectionTab, ConnectClearsAnAbortLeftBehind) {
  LinkRig rig;
  rig.OpenSerial();
  // Fires the press without the commit that normally follows it. The commit is what clears the
  // abort, so the flag stays set.
  rig.ui.Fire("CBTNDisconnect", Event::LeftButtonDown);
  // Stops the test here if the press did not set the flag, because the later check for 0 would
  // then prove nothing.
  ASSERT_EQ(rig.app.session.abortRequested, 1);
  rig.ChooseSerial(1, 4);
  rig.ui.Click("CBTNTryToConnect");
  EXPECT_EQ(rig.app.session.abortRequested, 0);
  EXPECT_EQ(rig.app.identity.sensorUnusable, 0);
  EXPECT_EQ(rig.Status(), "TORIX-CAM.V4   17.03.2016");
}

// Connect pressed again while the identification waits for the sensor: the
// button is dimmed, and a commit that gets through anyway (or one inside a
// loop's exchange) is refused with its reason, not counted against the
// sensor.
TEST(ConnectionTab, ConnectWhileTheLinkIsBusyIsRefused) {
  LinkRig rig;
  rig.sensor.Config().replyLatencyS = 0.3;
  rig.ChooseSerial(1, 4);
  bool dimmedMeanwhile = false;
  std::string refusal;
  // Posted before the click, to run while Click is still inside the connect. The delay of 0.35
  // lies just past one reply latency of 0.3, so the connect has to outlast a single reply for the
  // dimmed state and the refusal to be seen.
  rig.ui.Post([&] {
    dimmedMeanwhile = rig.Dimmed("CBTNTryToConnect");
    rig.ui.Fire("CBTNTryToConnect", Event::Commit);  // dimmed: no event
    CallbackArgs commit;
    commit.control = "CBTNTryToConnect";
    // Calling the handler directly goes around the dimmed control and reaches the handler's own
    // busy check. The status is copied at once, because the connect that is still running
    // overwrites it with the sensor's identification.
    CC_CBTNTryToConnect(rig.app, commit);
    refusal = rig.Status();
  }, 0.35);
  rig.ui.Click("CBTNTryToConnect");
  EXPECT_TRUE(dimmedMeanwhile);
  EXPECT_EQ(refusal, "Link busy - connection not started!");
  EXPECT_FALSE(rig.Dimmed("CBTNTryToConnect"));
  EXPECT_EQ(rig.app.identity.sensorUnusable, 0);
  EXPECT_EQ(rig.Status(), "TORIX-CAM.V4   17.03.2016");
  const auto log = rig.Log();
  // One start line means that neither the dimmed commit nor the direct call began a second
  // connect. The check after it makes sure the refused call did not disturb the reply the first
  // connect was waiting for.
  EXPECT_EQ(std::count(log.begin(), log.end(), "TRY TO CONNECT! ..."), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "read error - not sync byte 0x55!"), 0);
}

// Committing the TCP choice brings up the TCP view including tcpOnlyItem. Connecting over serial
// afterwards swaps the two control groups but leaves that item as the last committed choice set
// it.
TEST(ConnectionTab, ConnectShowsItsTransportButLeavesTheTcpOnlyItem) {
  LinkRig rig;
  rig.ChooseTcp(testing::kSensorAddress, "5000");
  rig.ui.Fire("DROPComType", Event::Commit);
  rig.ChooseSerial(1, 4);
  rig.ui.Click("CBTNTryToConnect");
  ExpectTransportShown(rig, false);
  EXPECT_TRUE(rig.Visible("tcpOnlyItem"));
}

TEST(ConnectionTab, AddressListKeepsTenMostRecentWithoutDuplicates) {
  LinkRig rig;
  // The box keeps showing what was entered, whatever the list does below it.
  const auto enter = [&](const std::string& address) {
    rig.ui.SetCtrlText("STRINGipAddress", address);
    rig.ui.Fire("STRINGipAddress", Event::Commit);
    EXPECT_EQ(rig.ui.GetCtrlText("STRINGipAddress"), address);
  };
  // Collects the labels from index 0 on, which is the most recently entered address.
  const auto list = [&] {
    std::vector<std::string> labels;
    for (int i = 0; i < rig.ui.GetNumListItems("STRINGipAddress"); ++i) {
      labels.push_back(rig.ui.GetListItemLabel("STRINGipAddress", i));
    }
    return labels;
  };
  for (const char* a : {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.1"}) enter(a);
  EXPECT_EQ(list(), (std::vector<std::string>{"10.0.0.1", "10.0.0.3", "10.0.0.2"}));
  EXPECT_EQ(rig.app.session.serverAddress, "10.0.0.1");

  for (int i = 4; i <= 11; ++i) enter("10.0.0." + std::to_string(i));
  const auto full = list();
  // Has to be an assertion that ends the test, since front() and back() on an empty vector are
  // undefined.
  ASSERT_EQ(full.size(), 10u);
  EXPECT_EQ(full.front(), "10.0.0.11");
  EXPECT_EQ(full.back(), "10.0.0.3");  // 10.0.0.2 was the oldest and is gone
}

// A mistyped address is refused with a message; the box goes back to the
// address in use, and neither the list nor the settings file gets it.
TEST(ConnectionTab, AddressThatIsNeitherIpNorHostNameIsRefused) {
  const auto dir = std::filesystem::path(::testing::TempDir()) / "torix_address_refused";
  std::filesystem::create_directories(dir);
  LinkRig rig;
  rig.app.settings.path = (dir / "LineView.ini").string();
  // Unlike the helper of the previous test, this one does not compare the box with the entry,
  // because a normalised or refused address is replaced there.
  const auto enter = [&](const std::string& address) {
    rig.ui.SetCtrlText("STRINGipAddress", address);
    rig.ui.Fire("STRINGipAddress", Event::Commit);
  };
  enter("192.168.002.010");  // zero-padded: stored as the decimal address it means
  EXPECT_EQ(rig.ui.GetCtrlText("STRINGipAddress"), "192.168.2.10");
  // Becomes the address in use, which the box must return to after each refusal below. It also
  // shows that letters, a hyphen and a dot pass as a host name.
  enter("sensor-7.local");
  // The bad entries include a number above 255, a blank inside the text and three numbers instead
  // of four. They share one rig, so each also checks that the refusal before it left the address
  // and the two list items alone.
  for (const char* bad : {"999.1.1.1", "a b", "1.2.3", ""}) {
    SCOPED_TRACE(bad);
    enter(bad);
    EXPECT_EQ(rig.Status(), std::string("Invalid IP address \"") + bad +
                                "\"! - Enter four numbers 0...255 (e.g. 192.168.2.153) or a host name.");
    EXPECT_EQ(rig.ui.GetCtrlText("STRINGipAddress"), "sensor-7.local");
    EXPECT_EQ(rig.app.session.serverAddress, "sensor-7.local");
    ASSERT_EQ(rig.ui.GetNumListItems("STRINGipAddress"), 2);
    EXPECT_EQ(rig.ui.GetListItemLabel("STRINGipAddress", 0), "sensor-7.local");
    EXPECT_EQ(rig.ui.GetListItemLabel("STRINGipAddress", 1), "192.168.2.10");
  }
  // The refusal is written to the connection log too, where it stays readable after the status
  // line has moved on.
  EXPECT_NE(rig.ui.GetCtrlText("connectionLog").find("Invalid IP address \"1.2.3\"!"), std::string::npos);
  // Accept is dimmed after an edit; closing the window writes the file.
  ASSERT_TRUE(WriteSettingsFile(rig.app, rig.app.settings.path).ok());
  std::ifstream file(rig.app.settings.path);
  const std::string stored((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(stored.find("IP ADDRESS = \"sensor-7.local\""), std::string::npos) << stored;
  for (const char* bad : {"999.1.1.1", "a b", "1.2.3"}) EXPECT_EQ(stored.find(bad), std::string::npos) << bad;
  std::filesystem::remove_all(dir);
}

// Reading starts at the first character and stops at the first one that is not a digit, so 5001abc
// gives 5001 while a leading letter or blank gives 0. A number too large for 32 bits is held at
// 4294967295 rather than wrapping round, which would turn 99999999999 into 1215752191. Values
// above 65535 are not cut down here.
TEST(ConnectionTab, PortNumberIsTheLeadingDigitsOfItsText) {
  const struct {
    const char* text;
    uint32_t port;
  } cases[] = {{"5000", 5000}, {"5001abc", 5001}, {"x5000", 0},
               {" 5000", 0},   {"", 0},           {"99999999999", 4294967295u}};
  for (const auto& c : cases) EXPECT_EQ(PortFromText(c.text), c.port) << c.text;
}

// Port 0 is refused by the socket layer at once, as on the real window.
TEST(ConnectionTab, PortTextWithoutDigitFailsTheConnect) {
  LinkRig rig;
  rig.ChooseTcp(testing::kSensorAddress, "x5000");
  // The time is taken around the click to show that the refusal comes at once and does not wait
  // for a connect time-out.
  const double start = rig.ui.Timer();
  rig.ui.Click("CBTNTryToConnect");
  EXPECT_LT(rig.ui.Timer() - start, 0.5);
  EXPECT_EQ(rig.app.session.tcpPort, 0u);
  // The session keeps the text as typed next to the number derived from it, so the box's content
  // is not lost when the number is 0.
  EXPECT_EQ(rig.app.session.tcpPortText, "x5000");
  EXPECT_EQ(rig.app.session.tcpConnected, 0);
  EXPECT_EQ(rig.Status(), "InvalidParameter");
  EXPECT_EQ(rig.Log(), (std::vector<std::string>{
                          "TRY TO CONNECT! ...", "InvalidParameter (10.0.0.5:0: not a usable address)"}));
  // A connect that fails before reaching the sensor still marks it unusable.
  EXPECT_EQ(rig.app.identity.sensorUnusable, 1);
}

TEST(ConnectionTab, ConnectIdentifiesAndEnablesTheSensorButtons) {
  for (int kind : {kRs232, kTcp}) {
    SCOPED_TRACE(kind);
    LinkRig rig;
    // Buttons, text colour and transfer state all start opposite to what is expected later, so the
    // checks can pass only if the connect changed them.
    for (const char* b : SensorButtons()) rig.ui.SetCtrlAttr(b, Attr::Dimmed, 1);
    rig.ui.SetCtrlAttr("statusLine", Attr::TextColor, 0xFF0000);
    rig.app.transfer.state = TransferState::Running;
    if (kind == kRs232) {
      rig.ChooseSerial(1, 4);
    } else {
      rig.ChooseTcp(testing::kSensorAddress, "5000");
    }
    // Press and commit are fired separately because they do different work: the press ends the
    // running loop, and the commit opens the link and identifies the sensor.
    rig.ui.Fire("CBTNTryToConnect", Event::LeftButtonDown);
    EXPECT_EQ(rig.app.transfer.state, TransferState::Idle);
    rig.ui.Fire("CBTNTryToConnect", Event::Commit);
    EXPECT_EQ(rig.Log().front(), "TRY TO CONNECT! ...");
    EXPECT_EQ(rig.Status(), "TORIX-CAM.V4   17.03.2016");
    EXPECT_EQ(rig.ui.GetCtrlAttr("statusLine", Attr::TextColor), 0);
    EXPECT_EQ(rig.app.identity.sensorUnusable, 0);
    for (const char* b : SensorButtons()) EXPECT_FALSE(rig.Dimmed(b)) << b;
    EXPECT_EQ(kind == kRs232 ? rig.app.session.serialOpen : rig.app.session.tcpConnected, 1);
  }
}

// The old link uses the other transport, so it is not enough for Connect to close a link of the
// kind it is about to open. COM 1 must be closed although TCP is now chosen.
TEST(ConnectionTab, ConnectReleasesTheOldLinkFirst) {
  LinkRig rig;
  rig.OpenSerial();
  rig.ChooseTcp(testing::kSensorAddress, "5000");
  rig.ui.Click("CBTNTryToConnect");
  EXPECT_FALSE(rig.ui.Serial(1).open);
  EXPECT_EQ(rig.app.session.serialOpen, 0);
  EXPECT_EQ(rig.app.session.tcpConnected, 1);
}

TEST(ConnectionTab, DisconnectWithNothingOpenStillReportsAndDims) {
  LinkRig rig;
  rig.ui.Click("CBTNDisconnect");
  EXPECT_EQ(rig.Status(), "SENSOR DISCONNECTED!");
  EXPECT_EQ(rig.Log(), std::vector<std::string>{"SENSOR DISCONNECTED!"});
  for (const char* b : SensorButtons()) EXPECT_TRUE(rig.Dimmed(b)) << b;
  // The close count shows that a port that was never opened is not closed either. The report and
  // the dimming do not depend on there having been a link.
  EXPECT_EQ(rig.ui.Serial(1).closes, 0);
  EXPECT_EQ(rig.app.session.abortRequested, 0);
}

// Disconnect works in two steps. The press sets the abort flag and idles the transfer, and the
// commit closes the conversation and clears the flag again so that later exchanges are not
// aborted.
TEST(ConnectionTab, DisconnectPressAbortsAndCommitClearsTheAbort) {
  LinkRig rig;
  rig.ConnectTcp();
  rig.app.transfer.state = TransferState::Running;
  rig.ui.Fire("CBTNDisconnect", Event::LeftButtonDown);
  EXPECT_EQ(rig.Status(), "DISCONNECTION ...");
  EXPECT_EQ(rig.app.session.abortRequested, 1);
  EXPECT_EQ(rig.app.transfer.state, TransferState::Idle);
  rig.ui.Fire("CBTNDisconnect", Event::Commit);
  EXPECT_EQ(rig.app.session.abortRequested, 0);
  EXPECT_EQ(rig.app.session.tcpConnected, 0);
  EXPECT_TRUE(rig.ui.OpenTcpHandles().empty());
}

// The edited control moves the session to COM 2 while COM 1 is the port that is open. The close
// must therefore go by the opened port and not by the number now in the control.
TEST(ConnectionTab, DisconnectAfterEditingThePortClosesTheOpenPortToo) {
  LinkRig rig;
  rig.OpenSerial(1);
  rig.ui.SetCtrlInt("NUMrs232comport", 2);
  rig.ui.Click("CBTNDisconnect");
  EXPECT_EQ(rig.app.session.serialOpen, 0);
  EXPECT_EQ(rig.app.session.comPort, 2);
  EXPECT_FALSE(rig.ui.Serial(1).open);
}

// Whatever happened before, the accept button ends dimmed or not as listed.
TEST(ConnectionTab, AcceptButtonIsDimmedByEditsAndFailedLinks) {
  // Edits to the TCP text fields dim the button, while edits to the COM port and baud rate leave
  // it usable. A failed open, a missing echo and a disconnect dim it as well, but a refused sensor
  // family does not, since that sensor did answer.
  const struct {
    const char* name;
    std::function<void(LinkRig&)> act;
    bool dimmed;
  } cases[] = {
      {"port text edited",
       [](LinkRig& r) { r.ui.Fire("StringPortNumber", Event::Commit); }, true},
      {"address edited", [](LinkRig& r) { r.ui.Fire("STRINGipAddress", Event::Commit); }, true},
      {"COM port edited", [](LinkRig& r) { r.ui.Fire("NUMrs232comport", Event::Commit); }, false},
      {"baud rate edited", [](LinkRig& r) { r.ui.Fire("DROPBaudRate", Event::Commit); }, false},
      {"open failed",
       [](LinkRig& r) {
         r.ChooseSerial(5, 4);
         r.ui.Click("CBTNTryToConnect");
       },
       true},
      {"echo failed",
       [](LinkRig& r) {
         // The port opens normally here and the first exchange gets no answer, which separates
         // this case from the failed open above.
         r.sensor.Config().scriptedFaults = {sim::Fault::NoReply};
         r.ChooseSerial(1, 4);
         r.ui.Click("CBTNTryToConnect");
       },
       true},
      {"family refused",
       [](LinkRig& r) {
         r.sensor.Config().firmwareInfo = "TORIX-RL.V3.10 01.02.2012 X";
         r.ChooseSerial(1, 4);
         r.ui.Click("CBTNTryToConnect");
       },
       false},
      {"disconnected", [](LinkRig& r) { r.ui.Click("CBTNDisconnect"); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LinkRig rig;
    c.act(rig);
    EXPECT_EQ(rig.Dimmed("CBTNAcceptComSetting"), c.dimmed);
  }
  // Only a connection with an identified sensor brings it back.
  LinkRig rig;
  // Dimmed by hand first, so that the usable state at the end must come from the successful
  // connect.
  rig.ui.SetCtrlAttr("CBTNAcceptComSetting", Attr::Dimmed, 1);
  rig.ChooseSerial(1, 4);
  rig.ui.Click("CBTNTryToConnect");
  EXPECT_FALSE(rig.Dimmed("CBTNAcceptComSetting"));
}

TEST(ConnectionTab, AcceptStoresTheSettingsAndShowsTheEvaluationPage) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("torix_connection_tab_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const struct {
    std::string path;
    // The second path lies in a directory that is not created, which makes the write fail.
    bool written;
  } cases[] = {{(dir / "LineView.ini").string(), true},
               {(dir / "missing" / "LineView.ini").string(), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::filesystem::remove(c.path);
    LinkRig rig;
    rig.app.settings.path = c.path;
    rig.ChooseSerial(7, 2);
    // A marker text: a successful write leaves the status line as it was, and a failed one
    // replaces it. The evaluation page is shown in both cases.
    rig.ui.SetCtrlText("statusLine", "before");
    rig.ui.Click("CBTNAcceptComSetting");
    EXPECT_EQ(rig.ui.GetActiveTabPage(kMainTab), kTabEvaluation);
    EXPECT_EQ(std::filesystem::exists(c.path), c.written);
    EXPECT_EQ(rig.Status(), c.written ? "before" : "Settings file could not be written!");
  }
  std::filesystem::remove_all(dir);
}

// The left click ends a running loop before the commit asks the sensor.
TEST(ConnectionTab, HardwareInfoFileEndsARunningLoopFirst) {
  LinkRig rig;
  rig.OpenSerial();
  rig.app.params.sensorSetRead = true;  // as after the identification's read
  rig.app.transfer.state = TransferState::Running;
  // Click sends the press before the commit. No file has been chosen in this rig, so the commit
  // ends with the message below and writes nothing.
  rig.ui.Click("CBTNGenerateHWInfoFile");
  EXPECT_EQ(rig.app.transfer.state, TransferState::Idle);
  EXPECT_EQ(rig.Status(), "Hardware info file not written - no file chosen!");
}

TEST(ConnectionTab, RightClickShowsTheHelpOfEachControl) {
  const char* controls[] = {"DROPComType",      "NUMrs232comport",       "DROPBaudRate",
                            "STRINGipAddress",  "CBTNTryToConnect",      "CBTNDisconnect",
                            "CBTNAcceptComSetting", "CBTNChangeBaudRate", "CBTNGenerateHWInfoFile"};
  LinkRig rig;
  rig.app.panels.helpPanel = rig.ui.PanelHandle("helpPanel");
  // Starts empty, so the first control must already show some text. After that each help text is
  // compared with that of the control before it.
  std::string previous;
  for (const char* c : controls) {
    // Hidden again before each click, otherwise the panel left open by the previous control would
    // satisfy the visibility check.
    rig.ui.HidePanel(rig.app.panels.helpPanel);
    rig.ui.Fire(c, Event::RightClick);
    EXPECT_TRUE(rig.ui.IsPanelVisible(rig.app.panels.helpPanel)) << c;
    const std::string help = rig.ui.GetCtrlText("helpTextBox");
    EXPECT_NE(help, previous) << c;
    previous = help;
  }
  EXPECT_EQ(rig.app.session.serialOpen, 0);  // a right click never connects
}

}  // namespace
}  // namespace torix
