// The health endpoints over HTTP: GET /metrics and GET /health on one
// configured address only, served on the event loop's thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "gateway/gateway_config.h"
#include "gateway/health_counters.h"

class QHttpServer;

namespace torix::gateway {

class MetricsServer {
 public:
  // `snapshot` is asked once per request.
  explicit MetricsServer(std::function<GatewayHealth()> snapshot);
  ~MetricsServer();
  MetricsServer(const MetricsServer&) = delete;
  MetricsServer& operator=(const MetricsServer&) = delete;

  // Listens on the address; a text when it cannot (in use, not this host's).
  std::optional<std::string> Listen(const ListenAddress& address);
  // The port listened on (the one asked for, or the one given for port 0).
  int Port() const { return port_; }

 private:
  std::function<GatewayHealth()> snapshot_;
  std::unique_ptr<QHttpServer> server_;
  int port_ = 0;
};

}  // namespace torix::gateway
