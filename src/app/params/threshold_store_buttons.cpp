// The store-threshold button and the RAM/EEPROM switch on TabLight: the
// button asks for an uncovered measuring section and hands the slider's
// percentage and the switch's target to the store.
#include "app/app.h"
#include "app/link_refusals.h"
#include "app/callback_registry.h"
#include "app/context_help.h"
#include "app/monitor/video_graph.h"
#include "app/params/parameter_controls.h"
#include "params/threshold_store.h"

namespace torix {
namespace {

constexpr const char* kQuestionTitle = "ATTENTION!";
constexpr const char* kQuestion = "Light measureing section must be uncovered!";
constexpr int kTargetSwitchRam = 1;

int CC_CBTNSaveThreshold(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args) || args.event != Event::Commit) return 0;
  if (RefusedWhileLinkBusy(app.sensor, "Link busy - video-threshold not saved!")) return 0;
  ShowVideoGraph(app.ui);
  if (!app.ui.ConfirmPopup(kQuestionTitle, kQuestion)) return 0;
  const auto percentage = static_cast<uint16_t>(app.ui.GetCtrlInt("SLIDEVideoThreshold"));
  const int32_t target =
      app.ui.GetCtrlInt("BINSWTarget") == kTargetSwitchRam ? kTargetRam : kTargetEeprom;
  StoreThresholdProcedure(app.sensor, percentage, target);
  return 0;
}

// Help only: the store button reads the switch.
int CC_BINSWTarget(App& app, const CallbackArgs& args) {
  ShowHelpOnRightClick(app, args);
  return 0;
}

}  // namespace

void RegisterThresholdStoreCallbacks(App& app, CallbackRegistry& registry) {
  registry.Add("CC_CBTNSaveThreshold",
               [&app](const CallbackArgs& args) { return CC_CBTNSaveThreshold(app, args); });
  registry.Add("CC_BINSWTarget",
               [&app](const CallbackArgs& args) { return CC_BINSWTarget(app, args); });
}

}  // namespace torix
