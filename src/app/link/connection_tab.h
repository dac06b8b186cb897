// TabConnection: choosing the transport and its settings, connecting,
// disconnecting, storing the settings, and the link messages.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "app/callback_registry.h"
#include "connection/connection.h"
#include "platform/platform.h"

namespace torix {

struct App;

// Buttons that need the sensor: enabled by a connection with a successful
// identification, dimmed by a disconnection.
std::span<const char* const> SensorButtons();

// Shows the controls of one transport and hides those of the other.
// `withTcpOnlyItem` is false for the connect button, which leaves the
// TCP-only page element as it is.
void ShowTransportControls(Platform& ui, uint16_t transportKind, bool withTcpOnlyItem);

// The IP-address combo box's list is a most-recently-used list: newest
// first, no duplicates, at most kMaxIpAddresses entries.
void PushRecentAddress(Platform& ui, const std::string& address);

int CC_DROPComType(App& app, const CallbackArgs& args);
int CC_NUMrs232comport(App& app, const CallbackArgs& args);
int CC_DROPBaudRate(App& app, const CallbackArgs& args);
int CC_STRINGipAddress(App& app, const CallbackArgs& args);
int CBF_StringPortNumber(App& app, const CallbackArgs& args);
int CC_CBTNTryToConnect(App& app, const CallbackArgs& args);
int CC_CBTNDisconnect(App& app, const CallbackArgs& args);
int CC_CBTNAcceptComSetting(App& app, const CallbackArgs& args);
int CC_CBTNChangeBaudRate(App& app, const CallbackArgs& args);
int CC_CBTNGenerateHWInfoFile(App& app, const CallbackArgs& args);

// Every callback of the page, CC_CBTNChangeBaudRate included.
void RegisterConnectionCallbacks(App& app, CallbackRegistry& registry);

}  // namespace torix
