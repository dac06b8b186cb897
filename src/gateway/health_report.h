// The health counters as the two HTTP answers: the Prometheus text format on
// /metrics and a JSON verdict on /health. Pure functions of the counters.
#pragma once

#include <QByteArray>
#include <string>
#include <vector>

#include "gateway/health_counters.h"

namespace torix::gateway {

// 1 when the gateway's own connection and every sensor's are up.
bool BrokerConnected(const GatewayHealth& health);

// Why the gateway is not healthy; empty when it is.
std::vector<std::string> HealthProblems(const GatewayHealth& health);

// Text exposition format 0.0.4.
QByteArray MetricsText(const GatewayHealth& health);

struct HealthAnswer {
  int httpStatus = 200;  // 200 healthy, 503 otherwise
  QByteArray json;
};
HealthAnswer HealthVerdict(const GatewayHealth& health);

}  // namespace torix::gateway
