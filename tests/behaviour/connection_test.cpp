// Opening, connecting, releasing and the baud-rate change.
#include <gtest/gtest.h>

#include "connection/identification.h"
#include "connection/link_aim.h"
#include "link_rig.h"

namespace torix {
namespace {

using testing::LinkRig;

// Every failure text of the serial open and the TCP connect, by result.
TEST(Connection, FailedOpenOrConnectShowsTheTextOfItsResult) {
  // Pairs each result code with its text. The same number means different things on the two
  // transports: -7 is "Cannot open port" on serial and "ReadFailed" on TCP, so the lookup has to
  // go by transport first.
  const struct {
    uint16_t transport;
    int code;
    const char* text;
  } cases[] = {
      {kRs232, -1, "Unknown system error"},  {kRs232, -2, "Invalid port number"},
      {kRs232, -3, "Port is not open"},      {kRs232, -4, "Unknown I/0 error"},
      {kRs232, -5, "RS-232 error!"},         {kRs232, -6, "No serial port found"},
      {kRs232, -7, "Cannot open port"},      {kRs232, -13, "Invalid parameter"},
      {kRs232, -99, "Timeout"},              {kRs232, -100, "RS-232 error!"},
      {kTcp, -1, "UnableToRegisterService"}, {kTcp, -2, "UnableToEstablishConnection"},
      {kTcp, -3, "ExistingServer"},          {kTcp, -4, "FailedToConnect"},
      {kTcp, -5, "ServerNotRegistered"},     {kTcp, -6, "TooManyConversations"},
      {kTcp, -7, "ReadFailed"},              {kTcp, -8, "WriteFailed"},
      {kTcp, -9, "InvalidParameter"},        {kTcp, -10, "OutOfMemory"},
      {kTcp, -11, "TimeOutError"},           {kTcp, -12, "NoConnectionEstablished"},
      {kTcp, -13, "GeneralIOErr"},           {kTcp, -14, "ConnectionClosed"},
      {kTcp, -15, "UnableToLoadWinsockDLL"}, {kTcp, -16, "IncorrectWinsockDLLVersion"},
      {kTcp, -17, "NetworkSubsystemNotReady"}, {kTcp, -18, "ConnectionsStillOpen"},
      {kTcp, -19, "DisconnectPending"},      {kTcp, -20, "InfoNotAvailable"},
      {kTcp, -21, "Connection to server failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.code));
    LinkRig rig;
    if (c.transport == kRs232) {
      // The result is planted before the open, because the open runs to its end inside the next
      // call.
      rig.ui.SetComOpenResult(3, c.code);
      rig.OpenSerial(3);
      // On failure serialOpen holds the negative result itself, so the port counts as open at 1
      // and not at any value other than 0. The TCP side differs: tcpConnected and the handle both
      // stay 0.
      EXPECT_EQ(rig.app.session.serialOpen, c.code);
      EXPECT_EQ(rig.ui.GetCtrlInt("comPortIndicator"), 3);
    } else {
      rig.ui.SetTcpConnectResult("10.0.0.9", 5000, c.code);
      rig.ConnectTcp("10.0.0.9", 5000);
      EXPECT_EQ(rig.app.session.tcpConnected, 0);
      EXPECT_EQ(rig.app.session.tcpHandle, 0u);
    }
    // The status line keeps the text; the log names where it went wrong.
    EXPECT_EQ(rig.Status(), c.text);
    const std::vector<std::string> log = rig.Log();
    ASSERT_EQ(log.size(), 1u);
    const std::string place = c.transport == kRs232 ? " (COM3" : " (10.0.0.9:5000: ";
    EXPECT_TRUE(log[0].starts_with(c.text + place)) << log[0];
  }
}

// Baud index 0 to 4 selects 9600 to 115200, and index 7, which is past the table, falls back to
// 115200. Queue sizes, time-out and CTS mode must be the same at each rate.
TEST(Connection, SerialOpenUsesTheFixedLineSettings) {
  const struct {
    uint16_t baudIndex;
    int baud;
  } cases[] = {{0, 9600}, {1, 19200}, {2, 38400}, {3, 57600}, {4, 115200}, {7, 115200}};
  for (const auto& c : cases) {
    LinkRig rig;
    rig.OpenSerial(1, c.baudIndex);
    const auto& port = rig.ui.Serial(1);
    EXPECT_EQ(rig.app.session.serialOpen, 1);
    EXPECT_EQ(port.baud, c.baud) << c.baudIndex;
    EXPECT_EQ(port.inQueueSize, 4096);
    EXPECT_EQ(port.outQueueSize, 4096);
    EXPECT_DOUBLE_EQ(port.timeoutS, 1.5);
    EXPECT_EQ(port.ctsMode, 0);
    EXPECT_EQ(rig.Status(), "RS232 open-com-port: successful!");
  }
}

TEST(Connection, ConnectingAgainDropsTheStandingConversationFirst) {
  LinkRig rig;
  rig.ConnectTcp();
  // Kept because the second connect overwrites the session's handle, and the old conversation can
  // then be looked up only through this copy.
  const unsigned first = rig.app.session.tcpHandle;
  ASSERT_EQ(rig.app.session.tcpConnected, 1);
  rig.ConnectTcp();
  EXPECT_FALSE(rig.ui.Tcp(first)->open);
  EXPECT_NE(rig.app.session.tcpHandle, first);
  // Comparing the whole list shows that exactly one conversation is left and that it is the one
  // the session uses.
  EXPECT_EQ(rig.ui.OpenTcpHandles(), std::vector<unsigned>{rig.app.session.tcpHandle});
  EXPECT_EQ(rig.Log(), (std::vector<std::string>{"TCP-server-connect successful!",
                                                 "TCP-server-connect successful!"}));
  EXPECT_TRUE(CheckEcho(rig.app).ok());
}

TEST(Connection, SilentAddressGivesUpWithinTheConnectTimeOut) {
  LinkRig rig;
  rig.ConnectTcp("10.0.0.77", 5000);
  EXPECT_LE(rig.ui.Timer(), 4.0);
  EXPECT_EQ(rig.app.session.tcpConnected, 0);
  EXPECT_EQ(rig.Status(), "UnableToEstablishConnection");
  // The wait cursor goes on once and off once, so the failing path must also restore it.
  EXPECT_EQ(rig.ui.WaitCursorHistory(), (std::vector<bool>{true, false}));
}

TEST(Connection, ReleaseFlushesOnlyQueuesThatHoldBytes) {
  LinkRig rig;
  rig.OpenSerial();
  // Serial and TCP are open together here, so one ReleaseLink call has to close both whichever
  // transport is chosen.
  rig.ConnectTcp();
  auto& port = rig.ui.Serial(1);
  const int inFlushes = port.inFlushes;
  // Puts bytes into the output queue only. The release must then flush that queue once more and
  // leave the count of input flushes at the value noted above.
  port.outQueueLen = 5;
  ReleaseLink(rig.app);
  EXPECT_EQ(port.outFlushes, 2);  // once by the open, once here
  EXPECT_EQ(port.inFlushes, inFlushes);
  EXPECT_FALSE(port.open);
  EXPECT_TRUE(rig.ui.OpenTcpHandles().empty());
  EXPECT_EQ(rig.app.session.serialOpen, 0);
  EXPECT_EQ(rig.app.session.tcpConnected, 0);
}

TEST(Connection, BaudChangeMovesSensorAndPortToTheNewRate) {
  LinkRig rig;
  rig.OpenSerial(1, 4);
  // Sets the controls to index 1 (19200) while the open link still runs at index 4 (115200). The
  // request has to go out at the old rate, as the sensor does not listen at the new one yet.
  rig.ChooseSerial(1, 1);
  rig.ui.Click("CBTNChangeBaudRate");
  EXPECT_EQ(rig.sensor.BaudIndex(), 1);
  EXPECT_EQ(rig.ui.Serial(1).baud, 19200);
  EXPECT_EQ(rig.app.session.baudIndex, 1);
  EXPECT_EQ(rig.app.session.serialOpen, 1);
  // The order matters: the port is reopened only after the sensor has confirmed the change. The
  // echo at the end shows that both sides then talk at the same rate.
  EXPECT_EQ(rig.Log(), (std::vector<std::string>{
                           "RS232 open-com-port: successful!", "Try to change baudrate...",
                           "Baudrate-change OK!", "RS232 open-com-port: successful!",
                           "RS232 open-com-port: successful!"}));
  EXPECT_TRUE(CheckEcho(rig.app).ok());
}

TEST(Connection, BaudChangeWithoutReplyKeepsTheOldRate) {
  LinkRig rig;
  rig.OpenSerial(1, 4);
  rig.app.transfer.state = TransferState::Running;
  // The sensor drops one request, so the rate change is not confirmed. The port must stay open at
  // 115200 instead of moving to the 9600 of index 0, where the sensor would not be heard.
  rig.sensor.Config().scriptedFaults = {sim::Fault::NoReply};
  rig.ChooseSerial(1, 0);
  rig.ui.Click("CBTNChangeBaudRate");
  EXPECT_EQ(rig.app.transfer.state, TransferState::Idle);
  EXPECT_EQ(rig.ui.Serial(1).baud, 115200);
  EXPECT_TRUE(rig.ui.Serial(1).open);
  EXPECT_EQ(rig.Status(), "Timeout: changing RS-232-baudrate...");
  EXPECT_EQ(rig.Log().back(), "Timeout: changing RS-232-baudrate...");
  // The scripted fault is used up by now, so this echo gets its answer and proves that the link
  // still works at the old rate.
  EXPECT_TRUE(CheckEcho(rig.app).ok());
}

// The sensor is on COM 1, so the request on COM 2 times out. The session has to return to COM 1
// with the sensor still at index 4, otherwise the echo would go to the wrong port.
TEST(Connection, BaudChangeOnAnotherPortLeavesTheLinkOnItsOwn) {
  LinkRig rig;
  rig.OpenSerial(1, 4);
  rig.ChooseSerial(2, 0);
  rig.ui.Click("CBTNChangeBaudRate");
  EXPECT_EQ(rig.Status(), "Timeout: changing RS-232-baudrate...");
  EXPECT_EQ(rig.app.session.comPort, 1);
  EXPECT_EQ(rig.sensor.BaudIndex(), 4);
  EXPECT_TRUE(CheckEcho(rig.app).ok());
}

// torix-cli's options and the gateway's configuration point the link the
// same way; what they leave out stays as stored.
TEST(Connection, AnAimReplacesOnlyWhatItNames) {
  // An address selects TCP and a device alone selects serial through kAimedComPort. A port given
  // without an address is ignored, which is why 6000 survives the aim that names 5000. A rate of
  // 9600 becomes index 0, while 12345 matches no index and leaves the stored 2.
  const struct {
    const char* name;
    LinkAim aim;
    uint16_t transport;
    std::string address;
    std::string port;
    uint16_t comPort;
    uint16_t baudIndex;
    std::string device;  // of COM 1
  } cases[] = {
      {"nothing: the stored link", {}, kTcp, "stored.host", "6000", 9, 2, ""},
      {"a server", {"10.0.0.7", "5001", "", {}}, kTcp, "10.0.0.7", "5001", 9, 2, ""},
      {"a server wins over a device", {"::1", "5002", "/dev/ttyUSB0", 9600}, kTcp, "::1", "5002", 9, 2, ""},
      {"a device at its rate", {"", "5000", "/dev/ttyUSB0", 9600}, kRs232, "stored.host", "6000",
       kAimedComPort, 0, "/dev/ttyUSB0"},
      {"a device at the stored rate", {"", "", "/dev/ttyUSB1", {}}, kRs232, "stored.host", "6000",
       kAimedComPort, 2, "/dev/ttyUSB1"},
      {"a rate the sensor does not know", {"", "", "/dev/ttyUSB1", 12345}, kRs232, "stored.host",
       "6000", kAimedComPort, 2, "/dev/ttyUSB1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LinkRig rig;
    LinkSession& s = rig.app.session;
    // The stored values differ from those in the aims, so a field that was replaced can be told
    // from one that was kept.
    s.transportKind = kTcp;
    s.serverAddress = "stored.host";
    s.tcpPortText = "6000";
    s.comPort = 9;
    s.baudIndex = 2;
    AimLink(rig.app, c.aim);
    EXPECT_EQ(s.transportKind, c.transport);
    EXPECT_EQ(s.serverAddress, c.address);
    EXPECT_EQ(s.tcpPortText, c.port);
    EXPECT_EQ(s.comPort, c.comPort);
    EXPECT_EQ(s.baudIndex, c.baudIndex);
    // Cases that end on TCP expect no device, so the mapping is looked up only where the aim went
    // to serial.
    if (!c.device.empty()) {
      EXPECT_EQ(rig.app.system.ComPortDevice(kAimedComPort), c.device);
    }
  }
}

}  // namespace
}  // namespace torix
