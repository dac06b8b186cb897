// The gateway's logging categories: debug level, off unless the rules
// switch them on (QT_LOGGING_RULES="torix.gateway.queue.debug=true"). The
// gateway's own log lines go out whatever these say.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcGatewayQueue)      // torix.gateway.queue: depth, disk segments, drops, backlog
Q_DECLARE_LOGGING_CATEGORY(lcGatewayMqtt)       // torix.gateway.mqtt: connects, stalls, acknowledgements
Q_DECLARE_LOGGING_CATEGORY(lcGatewayHealth)     // torix.gateway.health: /metrics and /health
Q_DECLARE_LOGGING_CATEGORY(lcGatewayModbus)     // torix.gateway.modbus: the register door
Q_DECLARE_LOGGING_CATEGORY(lcGatewaySparkplug)  // torix.gateway.sparkplug: births and deaths
