#include "monitor/reconnect.h"

#include "app/app.h"
#include "app/startup.h"
#include "connection/connection.h"
#include "app/link/connection_tab.h"
#include "connection/identification.h"
#include "monitor/record_file.h"

namespace torix {
namespace {

constexpr uint32_t kRed = 0xFF0000;

void ShowReconnectFailed(App& app) {
  Platform& ui = app.ui;
  ui.SetActiveTabPage(kMainTab, kTabConnection);
  ui.SetCtrlAttr("statusLine", Attr::TextColor, kRed);
  ui.SetCtrlAttr("connectionLog", Attr::TextColor, kRed);
}

}  // namespace

bool NeedsReconnect(const SensorSession& sensor) {
  const LinkSession& s = sensor.session;
  return sensor.transfer.linkLost || (s.transportKind == kTcp && s.tcpConnected <= 0);
}

Identification ReconnectLostSensor(App& app) {
  Platform& ui = app.ui;
  LinkSession& s = app.session;
  // Open and identify are one sequence: no button may talk to the sensor in
  // between (they see a busy link and say so).
  Link::ConnectingScope connecting(app.link);
  StopTransfer(app.transfer);
  ui.AppendTextBox("connectionLog", FormatRecordTime(ui.Now()) +
                                        " Connecting again with the stored settings ...\n");
  ReleaseLink(app);
  int32_t opened;
  if (s.transportKind == kRs232) {
    opened = OpenSerialLink(app, s.comPort, s.baudIndex);
    s.serialOpen = opened;
  } else {
    opened = ConnectTcpLink(app);
    s.tcpConnected = opened;
  }
  if (opened != 1 || app.closing) {
    ShowReconnectFailed(app);
    return Identification::NotIdentified;
  }
  if (const Identification identified = IdentifySensor(app);
      identified != Identification::Identified) {
    // The identification has said why and marked a refused sensor itself.
    ShowReconnectFailed(app);
    return identified;
  }
  for (const char* button : SensorButtons()) ui.SetCtrlAttr(button, Attr::Dimmed, 0);
  app.identity.sensorUnusable = 0;
  RefreshDependentControls(app);
  app.transfer.linkLost = false;
  return Identification::Identified;
}

}  // namespace torix
