// What every test of the torix-gateway program needs: an event loop for
// QProcess, a skip when no broker is installed, a folder of its own, the
// pieces of its configuration, and the gateway process, killed if a test
// leaves it running.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <cstdlib>

#include "gateway/broker_rig.h"
#include "gateway/sensor_rig.h"

namespace torix::gateway::testing {

class GatewayProcessTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "gateway_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
  }
  void SetUp() override {
    if (!HaveBroker()) GTEST_SKIP() << kBrokerProgram << " is not installed";
  }
  void TearDown() override {
    if (gateway_.state() != QProcess::NotRunning) {
      gateway_.kill();
      gateway_.waitForFinished();
    }
  }

  void StartGateway(const fs::path& config) {
    gateway_.start(QString(std::getenv("TORIX_BIN_DIR")) + "/torix-gateway",
                   {"--config", QString::fromStdString(config.string())});
    ASSERT_TRUE(gateway_.waitForStarted());
  }
  void Signal(int signal) { ::kill(static_cast<pid_t>(gateway_.processId()), signal); }
  // SIGTERM and the end within 10 s; what the gateway logged.
  std::string StopGateway() {
    Signal(SIGTERM);
    EXPECT_TRUE(gateway_.waitForFinished(10000));
    return gateway_.readAllStandardError().toStdString();
  }

  // The test folder's gateway.ini, holding `text`.
  fs::path ConfigFile(const std::string& text) const {
    const fs::path path = dir_.path / "gateway.ini";
    WriteText(path, text);
    return path;
  }
  // The broker on this machine's port.
  static std::string BrokerSection(int port) {
    return "[BROKER]\nHOST = \"127.0.0.1\"\nPORT = " + std::to_string(port) + "\n";
  }
  // A sensor at a simulated sensor's address, with `more` keys.
  static std::string Sensor(const std::string& name, const SimProcess& sim,
                            const std::string& more = "") {
    return "[SENSOR " + name + "]\nADDRESS = \"" + sim.Address() + "\"\n" + more;
  }
  // Every configuration names a state folder of the test's own: the default
  // one under /var/lib would carry seq and queues from one test to the next.
  std::string StateSection() const {
    return "[GATEWAY]\nSTATE DIR = \"" + (dir_.path / "state").string() + "\"\n";
  }
  // The same folder put into a configuration that may have a [GATEWAY]
  // section of its own.
  std::string WithStateFolder(const std::string& config) const {
    const size_t at = config.find("[GATEWAY]\n");
    if (at == std::string::npos) return config + StateSection();
    return config.substr(0, at) + StateSection() + config.substr(at + 10);
  }

  TempDir dir_;
  QProcess gateway_;
};

}  // namespace torix::gateway::testing
