// The window's own link on the Qt platform, opened and identified over and
// over against one sensor on a loopback TCP port, the way start-up opens the
// stored link and shutdown lets it go. For sensors that make identifying
// hard (a stream of values, triggered frames among the replies).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "app/app.h"
#include "app/program.h"
#include "connection/connection.h"
#include "connection/stored_link.h"
#include "platform/qt/qt_platform.h"
#include "support/program_dir.h"
#include "support/test_application.h"

namespace torix::testing {

struct Identifications {
  int failures = 0;
  std::string firstFailure;  // "run N: <status line>"
  int rs232Mode = -1;        // of the set the last run read
};

inline Identifications IdentifyRepeatedly(const std::string& name, uint16_t port, int runs) {
  Application();
  const std::filesystem::path dir = MakeProgramDir(name);
  StoreTcpConnection(dir, port);
  Identifications result;
  {
    QtPlatform ui;
    ui.SetProgramDir(dir.string());
    App app(ui);
    if (!LoadWindowPanels(app)) {
      result.failures = runs;
      result.firstFailure = "the window's panels did not load";
    } else {
      app.session.transportKind = kTcp;
      app.session.serverAddress = "127.0.0.1";
      app.session.tcpPortText = std::to_string(port);
      for (int run = 0; run < runs; ++run) {
        const bool identified = OpenStoredLink(app, app.closing).ok();
        if ((!identified || !app.params.sensorSetRead) && result.failures++ == 0) {
          result.firstFailure = "run " + std::to_string(run) + ": " + app.session.statusText;
        }
        CloseLinkAtShutdown(app);
      }
      result.rs232Mode = app.params.set.rs232Mode;
    }
  }
  std::filesystem::remove_all(dir);
  return result;
}

}  // namespace torix::testing
