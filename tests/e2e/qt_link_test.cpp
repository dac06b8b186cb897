// The real Qt platform under the link: exchanges with the simulated sensor
// over loopback TCP and over a pseudo-terminal, and the transport errors the
// connection code reports.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTimer>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "link/exchange.h"
#include "tests/support/link_result_print.h"
#include "platform/qt/qt_platform.h"
#include "protocol/commands.h"
#include "sim/server/sim_server.h"

namespace torix {
namespace {

class QtLinkTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "qt_link_test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: it must outlive everything Qt tears down at exit.
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
  }

  void SetUp() override {
    ptyPath_ = "/tmp/torix-qt-link-" + std::to_string(getpid());
    sim::SimServerOptions options;
    options.ptyPath = ptyPath_;
    server_ = std::make_unique<sim::SimServer>(sim::SensorConfig{}, options);
    ASSERT_TRUE(server_->Start()) << server_->Error();
  }

  // Waits for a condition while processing events, at most a generous while.
  template <typename Done>
  bool WaitFor(Done done) {
    const double end = qt_.Timer() + 10.0;
    while (!done() && qt_.Timer() < end) qt_.ProcessSystemEvents(0.01);
    return done();
  }

  // Connects the link to the simulated sensor; the conversation's number.
  unsigned ConnectTcp() {
    session_.serverAddress = "127.0.0.1";
    session_.tcpPort = server_->Port();
    unsigned handle = 0;
    EXPECT_EQ(link_.Tcp().Connect(kTcpConnectTimeoutMs, &handle), 0);
    session_.transportKind = kTcp;
    session_.tcpHandle = handle;
    session_.tcpConnected = 1;
    return handle;
  }

  std::string ptyPath_;
  std::unique_ptr<sim::SimServer> server_;
  QtPlatform qt_;
  LinkSession session_;
  Link link_{qt_, session_};
};

TEST_F(QtLinkTest, MeasurementOverTcp) {
  const unsigned handle = ConnectTcp();
  ASSERT_TRUE(link_.Request(cmd::kMeasurement).ok()) << session_.statusText;
  EXPECT_EQ(session_.lastHeader.command, cmd::kMeasurement);
  EXPECT_GE(session_.lastHeader.length, 40);
  ASSERT_TRUE(link_.Request(cmd::kEcho).ok()) << session_.statusText;
  EXPECT_EQ(session_.lastHeader.parameter, 1234);

  // The sensor going away is a disconnect event for the link, which forgets
  // the handle; the platform has ended that conversation itself.
  server_->Stop();
  ASSERT_TRUE(WaitFor([&] { return session_.tcpConnected == 0; }));
  EXPECT_EQ(session_.statusText, kTextServerClosed);
  EXPECT_EQ(session_.tcpHandle, 0u);
  EXPECT_NE(handle, 0u);
  EXPECT_TRUE(link_.Tcp().Dropped());
  // A write after the close goes nowhere and fails nothing.
  EXPECT_FALSE(link_.Request(cmd::kEcho).ok());
}

// The wait sleeps in the event dispatcher between passes: the reply's bytes
// and a callback that aborts must each wake it long before the 2.0 s
// deadline it would otherwise sleep to.
TEST_F(QtLinkTest, WaitWakesForTheReplyAndForAnAbort) {
  ConnectTcp();

  server_->WithModel([](sim::SensorModel& m) {
    m.Config().scriptedFaults.push_back(sim::Fault::DelayedReply);
    m.Config().delayedReplyS = 0.2;
  });
  double start = qt_.Timer();
  ASSERT_TRUE(link_.Request(cmd::kEcho).ok()) << session_.statusText;
  EXPECT_LT(qt_.Timer() - start, 1.0);

  server_->WithModel([](sim::SensorModel& m) { m.Config().scriptedFaults.push_back(sim::Fault::NoReply); });
  session_.statusText = "before";
  QTimer::singleShot(200, [this] { session_.abortRequested = true; });
  start = qt_.Timer();
  EXPECT_EQ(link_.Request(cmd::kEcho).error(), LinkError::Aborted);
  EXPECT_LT(qt_.Timer() - start, 1.0);
  EXPECT_EQ(session_.statusText, "before");
}

TEST_F(QtLinkTest, EchoOverPseudoTerminal) {
  constexpr int kPort = 7;
  qt_.SetComPortDevice(kPort, ptyPath_);
  EXPECT_EQ(qt_.ComPortDevice(kPort), ptyPath_);
  ASSERT_EQ(link_.Serial().Open(kPort, 115200), 0);
  session_.transportKind = kRs232;
  session_.comPort = kPort;
  session_.serialOpen = 1;
  ASSERT_TRUE(link_.Request(cmd::kEcho).ok()) << session_.statusText;
  EXPECT_EQ(session_.lastHeader.parameter, 1234);
  ASSERT_TRUE(link_.Request(cmd::kMeasurement).ok()) << session_.statusText;
  EXPECT_GE(session_.lastHeader.length, 40);
  EXPECT_EQ(link_.Serial().TakeLineStatus(), 0);
  link_.Serial().Close();
  EXPECT_EQ(session_.serialOpen, 0);
  EXPECT_FALSE(link_.Request(cmd::kEcho).ok());
}

// A serial port's bytes are in two places: what its notifier took in during
// an event pass, and what still waits in the driver. Counts, reads and a
// discard take both, the older bytes first, and a write reaches the line
// whole.
TEST(QtSerialTransport, BytesKeepTheirOrderAcrossThePortAndTheDriver) {
  static int argc = 1;
  static char name[] = "qt_link_test";
  static char* argv[] = {name, nullptr};
  if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
  const int line = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(line, 0);
  ASSERT_EQ(grantpt(line), 0);
  ASSERT_EQ(unlockpt(line), 0);
  ASSERT_EQ(fcntl(line, F_SETFL, O_NONBLOCK), 0);
  QtPlatform qt;
  constexpr int kPort = 9;
  qt.SetComPortDevice(kPort, ptsname(line));
  OpenedTransport opened = qt.OpenSerial(kPort, 115200, 4096, kReplyTimeoutS);
  ASSERT_NE(opened.transport, nullptr) << opened.error;
  Transport& port = *opened.transport;
  auto send = [line](const char* text) {
    ASSERT_EQ(write(line, text, strlen(text)), static_cast<ssize_t>(strlen(text)));
  };
  // Bounded by passes, not by time: the bytes are in the driver at once.
  auto waitUntilHeld = [&](size_t count) {
    for (int pass = 0; pass < 1000 && port.BytesAvailable() < count; ++pass) qt.Delay(0.001);
    return port.BytesAvailable();
  };
  auto letThePortTakeIn = [&] {
    for (int pass = 0; pass < 20; ++pass) qt.ProcessSystemEvents(0.005);
  };

  send("ABCD");
  ASSERT_EQ(waitUntilHeld(4), 4u);
  letThePortTakeIn();
  send("EFGH");
  ASSERT_EQ(waitUntilHeld(8), 8u);
  uint8_t got[16] = {};
  ASSERT_EQ(port.Read(got, 8), 8u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(got), 8), "ABCDEFGH");
  EXPECT_EQ(port.BytesAvailable(), 0u);

  send("XY");
  ASSERT_EQ(waitUntilHeld(2), 2u);
  letThePortTakeIn();
  send("Z");
  ASSERT_EQ(waitUntilHeld(3), 3u);
  port.Discard();
  EXPECT_EQ(port.BytesAvailable(), 0u);
  send("Q");
  ASSERT_EQ(waitUntilHeld(1), 1u);
  ASSERT_EQ(port.Read(got, 1), 1u);
  EXPECT_EQ(got[0], 'Q');

  const uint8_t frame[] = {0x55, 0x05, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x3C};
  port.Write(frame, sizeof frame);
  uint8_t heard[sizeof frame] = {};
  size_t taken = 0;
  for (int pass = 0; pass < 1000 && taken < sizeof frame; ++pass) {
    const ssize_t n = read(line, heard + taken, sizeof frame - taken);
    if (n > 0) {
      taken += static_cast<size_t>(n);
    } else {
      qt.Delay(0.001);
    }
  }
  ASSERT_EQ(taken, sizeof frame);
  EXPECT_EQ(0, memcmp(heard, frame, sizeof frame));
  EXPECT_EQ(port.TakeLineStatus(), 0);
  port.Close();
  close(line);
}

TEST_F(QtLinkTest, TransportErrorsMapToTheirCodes) {
  // A port nobody listens on: bound and closed again, so it is free.
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
  const unsigned freePort = probe.serverPort();
  probe.close();
  struct TcpCase {
    const char* what;
    unsigned port;
    const char* address;
    int expected;
  };
  const TcpCase tcpCases[] = {
      {"refused", freePort, "127.0.0.1", tcp_error::kFailedToConnect},
      {"no such host", 5000, "host.invalid", tcp_error::kUnableToEstablishConnection},
      {"port 0", 0, "127.0.0.1", tcp_error::kInvalidParameter},
  };
  for (const TcpCase& c : tcpCases) {
    const OpenedTransport opened = qt_.ConnectTcp(c.address, c.port, 4000, kTcpWaitS, {});
    EXPECT_EQ(opened.error, c.expected) << c.what;
    EXPECT_EQ(opened.transport, nullptr) << c.what;
  }

  qt_.SetComPortDevice(3, "/dev/torix-no-such-tty");
  struct ComCase {
    const char* what;
    int port;
    int baud;
    int expected;
  };
  const ComCase comCases[] = {
      {"no device", 3, 9600, com_error::kNoSerialPort},
      {"port 0", 0, 9600, com_error::kInvalidPortNumber},
      {"bad baud", 3, 0, com_error::kInvalidParameter},
  };
  for (const ComCase& c : comCases) {
    const OpenedTransport opened = qt_.OpenSerial(c.port, c.baud, 4096, kReplyTimeoutS);
    EXPECT_EQ(opened.error, c.expected) << c.what;
    EXPECT_EQ(opened.transport, nullptr) << c.what;
  }
}

}  // namespace
}  // namespace torix
