/*
 * Gives each declared category its one definition; QtInfoMsg as the lowest enabled level is what
 * keeps debug output off.
 */
#include "gateway/gateway_categories.h"

Q_LOGGING_CATEGORY(lcGatewayQueue, "torix.gateway.queue", QtInfoMsg)
Q_LOGGING_CATEGORY(lcGatewayMqtt, "torix.gateway.mqtt", QtInfoMsg)
Q_LOGGING_CATEGORY(lcGatewayHealth, "torix.gateway.health", QtInfoMsg)
Q_LOGGING_CATEGORY(lcGatewayModbus, "torix.gateway.modbus", QtInfoMsg)
Q_LOGGING_CATEGORY(lcGatewaySparkplug, "torix.gateway.sparkplug", QtInfoMsg)
