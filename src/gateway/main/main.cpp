// torix-gateway: keeps a line's sensors connected and publishes what they
// measure to an MQTT broker.
#include <QCoreApplication>
#include <QTimer>
#include <csignal>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "command_line/log_categories.h"
#include "command_line/program_options.h"
#include "gateway/gateway.h"
#include "gateway/gateway_config.h"
#include "gateway/gateway_log.h"
#include "gateway/main/gateway_options.h"
#include "gateway/main/signal_events.h"
#include "gateway/metrics_server.h"
#include "gateway/service_notifier.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
// Covers a wrong command line and a configuration refused at start-up; kExitFailure is for what
// goes wrong after that.
constexpr int kExitUsage = 2;

// The health endpoints where [GATEWAY] METRICS says, or none.
class HealthEndpoints {
 public:
  explicit HealthEndpoints(torix::gateway::Gateway& gateway) : gateway_(gateway) {}

  std::optional<std::string> Serve(const std::optional<torix::gateway::ListenAddress>& at) {
    using namespace torix::gateway;
    if (at == at_ && (server_ != nullptr) == at.has_value()) return std::nullopt;
    if (!at) {
      server_.reset();
      at_.reset();
      LogToStderr(LogLevel::Info, "health endpoints off");
      return std::nullopt;
    }
    // The old address may be the one the new one needs: let it go first.
    server_.reset();
    at_.reset();
    auto server = std::make_unique<MetricsServer>([this] { return gateway_.Health(); });
    if (auto error = server->Listen(*at)) return error;
    server_ = std::move(server);
    at_ = at;
    LogToStderr(LogLevel::Info, "health endpoints on http://" + at->Text() +
                                    "/metrics and /health");
    return std::nullopt;
  }

 private:
  torix::gateway::Gateway& gateway_;
  std::unique_ptr<torix::gateway::MetricsServer> server_;
  std::optional<torix::gateway::ListenAddress> at_;
};

}  // namespace

int main(int argc, char** argv) {
  using namespace torix::gateway;
  GatewayOptions options;
  if (const auto wrong = ParseGatewayOptions({argv + 1, argv + argc}, &options)) {
    std::cerr << "torix-gateway: " << *wrong << "\n" << GatewayUsageText();
    return kExitUsage;
  }
  if (options.help) {
    std::cout << GatewayUsageText();
    return kExitOk;
  }
  if (options.version) {
    std::cout << torix::VersionText("torix-gateway") << '\n';
    return kExitOk;
  }
  if (!options.logCategories.empty()) {
    torix::SwitchOnLogCategories(QString::fromStdString(options.logCategories));
  }
  const std::string configPath = options.configPath;
  GatewayConfig config;
  if (auto error = ReadGatewayConfig(configPath, &config)) {
    LogToStderr(LogLevel::Error, *error);
    NotifyStopping();
    return kExitUsage;
  }

  QCoreApplication application(argc, argv);
  // A broker that goes away shows as a failed write, handled by the client.
  std::signal(SIGPIPE, SIG_IGN);
  bool stopping = false;
  // Before the gateway, so that every end after this point, a failed start
  // included, tells the service manager it is meant.
  const Gateway* running = nullptr;
  ServiceNotifier notifier([&running] { return running == nullptr || running->WorkersAlive(); },
                           LogToStderr);
  Gateway gateway(LogToStderr, [&](const std::string& text) {
    LogToStderr(LogLevel::Error, text);
    if (!stopping) {
      stopping = true;
      notifier.Stopping();
      gateway.Stop(kStoppedReason, [] { QCoreApplication::exit(kExitFailure); });
    }
  });
  running = &gateway;
  HealthEndpoints health(gateway);
  WatchSignals([&](int signal) {
    if (signal == SIGHUP) {
      GatewayConfig next;
      if (auto error = ReadGatewayConfig(configPath, &next)) {
        LogToStderr(LogLevel::Error, *error + " (configuration kept as it was)");
      } else if (auto failure = gateway.Reload(next)) {
        LogToStderr(LogLevel::Error, *failure + " (configuration kept as it was)");
      } else if (auto unserved = health.Serve(next.gateway.metrics)) {
        LogToStderr(LogLevel::Error, *unserved + " (health endpoints off)");
      }
      return;
    }
    if (stopping) return;
    stopping = true;
    notifier.Stopping();
    LogToStderr(LogLevel::Notice, std::string("ending on ") + strsignal(signal));
    gateway.Stop(kStoppedReason, [] { QCoreApplication::exit(kExitOk); });
  });
  // Before any connection: an address in use stops the start at once.
  if (auto error = health.Serve(config.gateway.metrics)) {
    LogToStderr(LogLevel::Error, *error);
    return kExitFailure;
  }
  if (auto error = gateway.Start(config)) {
    LogToStderr(LogLevel::Error, *error);
    return kExitFailure;
  }
  notifier.Ready();
  return application.exec();
}
