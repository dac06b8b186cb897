#include "monitor/link_loss.h"

#include "app/app.h"
#include "monitor/record_file.h"

namespace torix {
namespace {

// The read-outs that only ever show the sensor's latest frame. Editable
// fields stay usable: the user may still change what is sent next.
constexpr const char* kReadouts[] = {
    "measValuePixelDisplay", "measValueMmDisplay", "leftEdgeDisplay", "rightEdgeDisplay",
    "scanRateDisplay",       "darkPixelDisplay",   "analogValueDisplay", "maxDisplay",
    "minDisplay",            "in0Lamp",            "in1Lamp",            "triggerLamp"};

// The verdict colours say "in" or "out of tolerance"; for a value that may
// be old neither is true.
constexpr const char* kVerdictReadouts[] = {"measValuePixelDisplay", "measValueMmDisplay"};
constexpr uint32_t kStaleGrey = 0xA0A0A0;

}  // namespace

std::string DescribeLinkLoss(uint16_t transportKind, int32_t tcpConnected,
                             const std::string& exchangeText) {
  if (transportKind == kTcp && tcpConnected <= 0) return "Connection closed by the sensor";
  const std::string timeout = kTextTimeout;
  if (exchangeText.rfind(timeout, 0) == 0) {
    std::string text = transportKind == kTcp ? "No answer from the sensor for 2 s"
                                             : "No answer from the sensor for 1.5 s";
    // Line errors the port reported come after the time-out's own word.
    const std::string rest = exchangeText.substr(timeout.size());
    if (!rest.empty()) text += " -" + rest;
    return text;
  }
  if (exchangeText.empty()) return "The sensor's reply was refused";
  return "Bad reply from the sensor: " + exchangeText;
}

std::string DescribeLinkLoss(const App& app) {
  const LinkSession& s = app.session;
  return DescribeLinkLoss(s.transportKind, s.tcpConnected, s.statusText);
}

void ReportLinkLoss(App& app, const std::string& what) {
  app.ui.AppendTextBox("connectionLog", FormatRecordTime(app.ui.Now()) + " " + what + "\n");
  app.transfer.linkLost = true;
  MarkReadoutsStale(app, true);
}

void MarkReadoutsStale(App& app, bool stale) {
  if (app.monitor.readoutsStale == stale) return;
  app.monitor.readoutsStale = stale;
  for (const char* c : kReadouts) app.ui.SetCtrlAttr(c, Attr::Dimmed, stale ? 1 : 0);
  // The next good frame's evaluation gives the verdict its colour again.
  if (stale) {
    for (const char* c : kVerdictReadouts) app.ui.SetCtrlAttr(c, Attr::TextBgColor, kStaleGrey);
  }
}

}  // namespace torix
