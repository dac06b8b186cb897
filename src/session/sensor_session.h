// One sensor as the program knows it: the link to it, what was read from it
// and what will be written to it, and the state of the loops, the recorder and
// the calibration. It knows no control: what it has to show goes to its
// observers, which each face (window, torix-cli, gateway) implements.
#pragma once

#include <string>
#include <vector>

#include "link/exchange.h"
#include "link/hardware_info.h"
#include "link/link_session.h"
#include "platform/system_port.h"
#include "protocol/measurement_frame.h"
#include "records/calib_state.h"
#include "records/monitor_state.h"
#include "records/parameter_state.h"
#include "records/recorder_state.h"
#include "records/statistics_state.h"
#include "records/transfer_state.h"
#include "session/calib_observer.h"
#include "session/link_observer.h"
#include "session/monitor_observer.h"
#include "session/parameter_observer.h"
#include "session/session_observer.h"

namespace torix {

class WriteLog;

// The do-nothing instance of an observer kind.
template <class Observer>
Observer& QuietObserver() {
  static Observer quiet;
  return quiet;
}

// Who is told what. Every pointer is set: a face that shows nothing of a
// kind keeps the do-nothing default.
struct SessionObservers {
  StatusObserver* status;
  LinkObserver* link = &QuietLinkObserver();
  ParameterObserver* params = &QuietObserver<ParameterObserver>();
  CalibObserver* calib = &QuietObserver<CalibObserver>();
  MonitorObserver* monitor = &QuietMonitorObserver();
};

struct SensorSession {
  explicit SensorSession(SystemPort& systemPort)
      : system(systemPort), link(systemPort, session), observers{&QuietStatus()} {}
  SensorSession(const SensorSession&) = delete;
  SensorSession& operator=(const SensorSession&) = delete;

  SystemPort& system;
  LinkSession session;
  Link link;
  IdentityState identity;
  ParameterState params;
  TransferRecord transfer;
  CalibState calib;
  MeasurementFrame measurement;
  MonitorState monitor;
  StatisticsState statistics;
  RecorderState recorder;
  // The program's own settings files, read or written this run: never taken
  // as one of the sensor's files (params/own_settings_file.h).
  std::vector<std::string> settingsFiles;
  SessionObservers observers;
  // Where every write to the sensor is entered; none: writes go unrecorded.
  const WriteLog* writeLog = nullptr;
  // The folder of the reference sets each identified sensor is compared
  // with; empty: none is.
  std::string referencesDir;

 private:
  static StatusObserver& QuietStatus() {
    static StatusObserver quiet;
    return quiet;
  }
};

// Sets the operation's message and tells the face.
inline void ReportStatus(SensorSession& sensor, const std::string& text) {
  sensor.session.statusText = text;
  sensor.observers.status->StatusChanged(text);
}
// Tells the face the message the link left in statusText.
inline void ReportStatus(SensorSession& sensor) {
  sensor.observers.status->StatusChanged(sensor.session.statusText);
}

// A failed operation on the sensor: its message in the status line, and in
// the connection log with what happened on the link beside it.
// While connecting, the identification writes the log itself.
inline void ReportLinkFailure(SensorSession& sensor, const std::string& text) {
  ReportStatus(sensor, text);
  if (!sensor.session.lastCause.empty() && !sensor.link.Connecting()) {
    sensor.observers.link->LogLine(text + " (" + sensor.session.lastCause + ")");
  }
}

// Failure texts come in pairs: the serial one and the network one.
inline const char* ByTransport(const SensorSession& sensor, const char* rs232, const char* tcp) {
  return sensor.session.transportKind == kTcp ? tcp : rs232;
}

}  // namespace torix
