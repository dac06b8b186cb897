// Everything that lives for the whole run, owned by main and handed to the
// subsystems. A test makes a fresh one over a headless platform.
#pragma once

#include <string>

#include "app/calib/calib_window.h"
#include "app/link/link_window.h"
#include "app/link/serial_port_list.h"
#include "app/monitor/monitor_window.h"
#include "app/params/parameter_window.h"
#include "app/settings_state.h"
#include "app/ui_handles.h"
#include "app/window_files.h"
#include "app/window_status.h"
#include "platform/platform.h"
#include "session/program_version.h"
#include "session/sensor_session.h"

namespace torix {

// The window's program: the sensor session it owns, shown on the window's
// controls, and what only the window has.
struct App {
  explicit App(Platform& platform) : sensor(platform), ui(platform), windowStatus(platform) {
    sensor.observers.status = &windowStatus;
    sensor.observers.link = &linkWindow;
    sensor.observers.params = &parameterWindow;
    sensor.observers.calib = &calibWindow;
    sensor.observers.monitor = &monitorWindow;
  }
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  SensorSession sensor;
  Platform& ui;
  UiHandles panels;
  SettingsState settings;
  SerialPortListState serialPorts;
  // The start-up has opened the link, identified the sensor and chosen the
  // first page; the window is shown before that.
  bool startUpDone = false;
  // The window's close has been handled: the run is ending, and the start-up
  // (which may still be opening the link) starts nothing new.
  bool closing = false;
  // The page in front when a failed link brought the connection page
  // forward; -1 when none is to come back.
  int pageBeforeConnection = -1;

 private:
  // The session's observers: reached through sensor.observers only.
  WindowStatus windowStatus;
  LinkWindow linkWindow{*this};
  ParameterWindow parameterWindow{*this};
  CalibWindow calibWindow{*this};
  MonitorWindow monitorWindow{*this};
};

}  // namespace torix
