#include "app/qt_main/demo_sensor.h"

#include <filesystem>

#include "app/app.h"
#include "sim/server/sim_server.h"

namespace torix {

namespace {
constexpr const char* kDemoSettingsFile = "LineView-demo.ini";
}  // namespace

DemoSensor::DemoSensor() : server_(std::make_unique<sim::SimServer>()) {}
DemoSensor::~DemoSensor() = default;

bool DemoSensor::Start(std::string* error) {
  if (server_->Start()) return true;
  if (error) *error = server_->Error();
  return false;
}

StartOptions DemoSensor::Options() const {
  StartOptions options;
  const uint16_t port = server_->Port();
  options.beforeConnect = [port](App& app) {
    LinkSession& s = app.sensor.session;
    s.transportKind = kTcp;
    s.serverAddress = "127.0.0.1";
    s.tcpPortText = std::to_string(port);
    Platform& ui = app.ui;
    ui.SetCtrlInt("DROPComType", kTcp);
    ui.SetCtrlText("STRINGipAddress", s.serverAddress);
    ui.SetCtrlText("StringPortNumber", s.tcpPortText);
    // The user's LineView.ini was read for window placement and units; what
    // this run stores goes beside it, so the demo never overwrites it.
    app.settings.path =
        (std::filesystem::path(app.settings.path).parent_path() / kDemoSettingsFile).string();
    app.sensor.settingsFiles.push_back(app.settings.path);
  };
  return options;
}

}  // namespace torix
