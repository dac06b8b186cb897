// torix-gateway: keeps a line's sensors connected and publishes what they
// measure to an MQTT broker.
#include <QCoreApplication>
#include <QTimer>
#include <csignal>
#include <cstring>
#include <iostream>
#include <string>

#include "gateway/gateway.h"
#include "gateway/gateway_config.h"
#include "gateway/gateway_log.h"
#include "gateway/main/signal_events.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
// Covers a wrong command line and a configuration refused at start-up; kExitFailure is for what
// goes wrong after that.
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "usage: torix-gateway [--config FILE]\n"
    "Publishes the configured sensors' measurements to an MQTT broker.\n"
    "  --config FILE  the configuration (default /etc/torix/gateway.ini)\n"
    "The broker password comes from PASSWORD FILE in the configuration or from\n"
    "the environment variable TORIX_GATEWAY_PASSWORD.\n"
    "SIGTERM ends cleanly, SIGHUP reads the configuration again.\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace torix::gateway;
  std::string configPath = kDefaultConfigFile;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return kExitOk;
    }
    // Without a file name after it, --config falls into the other branch and is reported as
    // unknown; given twice, the last one counts.
    if (arg == "--config" && i + 1 < argc) {
      configPath = argv[++i];
    } else {
      std::cerr << "torix-gateway: unknown argument " << arg << "\n" << kUsage;
      return kExitUsage;
    }
  }
  GatewayConfig config;
  if (auto error = ReadGatewayConfig(configPath, &config)) {
    LogToStderr(LogLevel::Error, *error);
    return kExitUsage;
  }

  // Declared before the gateway, so it is destroyed after it; WatchSignals needs it in place too.
  QCoreApplication application(argc, argv);
  // A broker that goes away shows as a failed write, handled by the client.
  std::signal(SIGPIPE, SIG_IGN);
  // Shared by both handlers below: whichever ends the gateway first decides the exit code, so a
  // SIGTERM after a fatal error does not turn the failure into a success.
  bool stopping = false;
  Gateway gateway(LogToStderr, [&](const std::string& text) {
    LogToStderr(LogLevel::Error, text);
    if (!stopping) {
      stopping = true;
      gateway.Stop(kStoppedReason, [] { QCoreApplication::exit(kExitFailure); });
    }
  });
  // Installed before Start, so a signal during start-up waits until the loop runs.
  WatchSignals([&](int signal) {
    if (signal == SIGHUP) {
      GatewayConfig next;
      if (auto error = ReadGatewayConfig(configPath, &next)) {
        LogToStderr(LogLevel::Error, *error + " (configuration kept as it was)");
      } else if (auto failure = gateway.Reload(next)) {
        LogToStderr(LogLevel::Error, *failure + " (configuration kept as it was)");
      }
      return;
    }
    if (stopping) return;
    stopping = true;
    LogToStderr(LogLevel::Notice, std::string("ending on ") + strsignal(signal));
    // The loop must go on running to deliver the queues, so the exit is requested from the
    // callback, not here.
    gateway.Stop(kStoppedReason, [] { QCoreApplication::exit(kExitOk); });
  });
  if (auto error = gateway.Start(config)) {
    LogToStderr(LogLevel::Error, *error);
    return kExitFailure;
  }
  return application.exec();
}
