#include "params/threshold_store.h"

#include <string>

#include "app/app.h"
#include "app/callback_registry.h"
#include "app/context_help.h"
#include "monitor/video_graph.h"
#include "params/parameter_controls.h"
#include "params/threshold_curve.h"
#include "protocol/commands.h"

namespace torix {
namespace {

constexpr const char* kQuestionTitle = "ATTENTION!";
constexpr const char* kQuestion = "Light measureing section must be uncovered!";
// The sensor needs a moment to compute and store the curve before it can
// hand it out.
constexpr double kStoreSettleS = 0.2;
constexpr int kTargetSwitchRam = 1;

LinkResult StoreThreshold(App& app, uint8_t command, uint16_t percentage, const char* text) {
  app.session.statusText = text;
  const LinkResult result = app.link.Request(command, percentage);
  if (!result) {
    ShowStatus(app, ByTransport(app, "VTHD-Write-Error:Timeout RS232-Line!",
                                "VTHD-Write-Error:Timeout TCP-Server-error!"));
    return result;
  }
  ShowStatus(app, std::string(text) + " -> Ok!");
  return result;
}

int CC_CBTNSaveThreshold(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args) || args.event != Event::Commit) return 0;
  StoreThresholdProcedure(app);
  return 0;
}

// Help only: the store procedure reads the switch.
int CC_BINSWTarget(App& app, const CallbackArgs& args) {
  ShowHelpOnRightClick(app, args);
  return 0;
}

}  // namespace

LinkResult StoreThresholdRam(App& app, uint16_t percentage) {
  return StoreThreshold(app, cmd::kThresholdToRam, percentage, "SAVE video-threshold to RAM ...");
}

LinkResult StoreThresholdEeprom(App& app, uint16_t percentage) {
  return StoreThreshold(app, cmd::kThresholdToEeprom, percentage,
                        "SAVE video-threshold to EEPROM ...");
}

void StoreThresholdProcedure(App& app) {
  if (RefusedWhileLinkBusy(app, "Link busy - video-threshold not saved!")) return;
  ShowVideoGraph(app);
  if (!app.ui.ConfirmPopup(kQuestionTitle, kQuestion)) return;

  ParameterState& p = app.params;
  p.autoThdCurve = p.scaledThdCurve;
  const auto percentage = static_cast<uint16_t>(app.ui.GetCtrlInt("SLIDEVideoThreshold"));
  p.set.videoThdAuto = percentage;
  // Either store shows its outcome; the read-back below follows regardless.
  if (app.ui.GetCtrlInt("BINSWTarget") == kTargetSwitchRam) {
    (void)StoreThresholdRam(app, percentage);
  } else {
    (void)StoreThresholdEeprom(app, percentage);
  }
  const std::string storeMessage = app.session.statusText;
  // Even after a failed store the sensor's curve is worth showing: it is
  // the one the sensor works with.
  app.ui.DelayWithEventProcessing(kStoreSettleS);

  // The curve comes from the sensor; the PC never computes what it stores.
  if (!ReadVideoCurve(app, kStoredThreshold)) {
    // The store's own message must not hide that the read-back failed.
    ShowStatus(app);
    return;
  }
  app.session.statusText = storeMessage;  // the store's outcome stays the message
  p.autoThdCurve = p.storedThdCurve;
  PlotVideo(app, p.videoSamples, p.autoThdCurve, CurrentAxis(p, app.identity));
}

void RegisterThresholdStoreCallbacks(App& app, CallbackRegistry& registry) {
  registry.Add("CC_CBTNSaveThreshold",
               [&app](const CallbackArgs& args) { return CC_CBTNSaveThreshold(app, args); });
  registry.Add("CC_BINSWTarget",
               [&app](const CallbackArgs& args) { return CC_BINSWTarget(app, args); });
}

}  // namespace torix
