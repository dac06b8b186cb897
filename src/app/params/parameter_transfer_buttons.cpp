// Send, Get and the target radio buttons.
#include "app/app.h"
#include "app/link_refusals.h"
#include "app/callback_registry.h"
#include "app/context_help.h"
#include "app/params/para_gui.h"
#include "app/params/parameter_transfer_buttons.h"
#include "monitor/pending_requests.h"
#include "params/eeprom_write.h"
#include "params/parameter_file.h"
#include "params/identity_comments.h"
#include "params/own_settings_file.h"
#include "params/parameter_transfer.h"

namespace torix {
namespace {

constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBlack = 0x000000;

constexpr const char* kRadioRam = "RBTRam";
constexpr const char* kRadioEeprom = "RBTEeprom";
constexpr const char* kRadioFile = "RBTFile";

// 0 when nothing was chosen, 1 an existing file, 2 a new one.
int ChooseParaFile(SensorSession& sensor, Platform& ui, bool save) {
  FileSelectOptions options;
  options.startDir = ui.ProgramDir();
  options.defaultName = kParaFileDefaultName;
  options.filter = "*.ini";
  options.title = "TORIX-CAM-Series Parameter-File";
  options.buttonLabel = save ? "OK" : "Load";
  options.save = save;
  options.enforceExtension = true;
  options.allowMakeDir = true;
  std::string path;
  const int chosen = ui.FileSelectPopup(options, &path);
  if (chosen > 0 && IsOwnSettingsFile(sensor, path)) {
    ui.MessagePopup("ATTENTION!", OwnSettingsFileText(path));
    return 0;
  }
  if (chosen > 0) sensor.params.paraFilePath = path;
  return chosen;
}

void SaveParaFile(SensorSession& sensor, Platform& ui) {
  const int chosen = ChooseParaFile(sensor, ui, true);
  if (chosen <= 0) {
    ReportStatus(sensor, "Parameter saving to file failed!");
    return;
  }
  if (chosen == 1 &&
      !ui.ConfirmPopup("ATTENTION!", "Parameter-File already exists - overwrite ?")) {
    ReportStatus(sensor, "Parameter not saved to file!");
    return;
  }
  // A write that failed must not look like a saved file.
  const bool written = WriteParaFile(sensor.params.set, sensor.params.paraFilePath,
                                     IdentityCommentLines(sensor.identity, sensor.system.Now())).ok();
  ReportStatus(sensor, written ? "Parameter saved to file!" : "Parameter saving to file failed!");
}

// false when nothing was loaded; the set is then as it was.
bool LoadParaFile(SensorSession& sensor, Platform& ui) {
  if (ChooseParaFile(sensor, ui, false) <= 0 ||
      !ReadParaFile(sensor.params.set, sensor.params.paraFilePath)) {
    ReportStatus(sensor, "Parameter not read from file!");
    return false;
  }
  ReportStatus(sensor, "Parameter read from file!");
  return true;
}

void SendProcedure(SensorSession& sensor, Platform& ui) {
  ParaFromGui(sensor, ui);
  const int32_t target = sensor.params.paraTarget;
  if (target == kTargetFile) {
    SaveParaFile(sensor, ui);
    return;
  }
  if (RefusedUntilParaRead(sensor)) return;
  if (QueuedForRunningLoop(sensor, PendingRequest::Send)) return;
  if (RefusedWhileLinkBusy(sensor, "Link busy - parameter-frame not sent!")) return;
  ServeNow(sensor, PendingRequest::Send);  // shows its outcome in statusLine
}

void GetProcedure(SensorSession& sensor, Platform& ui) {
  const int32_t target = sensor.params.paraTarget;
  if (target == kTargetFile && !LoadParaFile(sensor, ui)) return;
  if (QueuedForRunningLoop(sensor, PendingRequest::Get)) return;
  // Showing a loaded file needs no exchange.
  if (target != kTargetFile &&
      RefusedWhileLinkBusy(sensor, "Link busy - parameter-frame not received!")) {
    return;
  }
  ServeNow(sensor, PendingRequest::Get);  // shows its outcome
}

int CC_BTNSend(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args)) return 0;
  switch (args.event) {
    case Event::LeftButtonDown:
      app.ui.SetCtrlText("statusLine", "Transmit parameter-frame ...");
      break;
    case Event::Commit:
      SendProcedure(app.sensor, app.ui);
      break;
    default:
      break;
  }
  return 0;
}

int CC_BTNGet(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args)) return 0;
  switch (args.event) {
    case Event::LeftButtonDown:
      app.ui.SetCtrlText("statusLine", "Waiting for parameter-frame ...");
      break;
    case Event::Commit:
      GetProcedure(app.sensor, app.ui);
      break;
    default:
      break;
  }
  return 0;
}

// The three radios act as one group; an emptied group falls back to RAM.
void SelectTarget(SensorSession& sensor, Platform& ui, int32_t target, const char* radio) {
  sensor.params.paraTarget = target;
  for (const char* r : {kRadioRam, kRadioEeprom, kRadioFile}) ui.SetCtrlInt(r, r == radio);
}

void FallBackToRam(SensorSession& sensor, Platform& ui) {
  sensor.params.paraTarget = kTargetRam;
  ui.SetCtrlInt(kRadioRam, 1);
}

// Checked: that target alone. Unchecked: back to RAM.
int TargetRadio(SensorSession& sensor, Platform& ui, const CallbackArgs& args, int32_t target, const char* radio) {
  if (args.event != Event::ValueChanged) return 0;
  if (ui.GetCtrlInt(radio) != 0) {
    SelectTarget(sensor, ui, target, radio);
  } else {
    FallBackToRam(sensor, ui);
  }
  return 0;
}

}  // namespace

void ShowLinkFault(Platform& ui, int32_t on) {
  const bool fault = on >= 1;
  for (const char* text : {"statusLine", "connectionLog"}) {
    ui.SetCtrlAttribute(text, Attr::TextColor, fault ? kRed : kBlack);
  }
  for (const char* button :
       {"BTNSend", "BTNGet", "BTNVideo", "BTNRun", "ButtonReset", "ButtonTeach"}) {
    ui.SetCtrlAttribute(button, Attr::Dimmed, fault ? 1 : 0);
  }
}

void RegisterParameterTransferCallbacks(App& app, CallbackRegistry& registry) {
  registry.Add("CC_BTNSend", [&app](const CallbackArgs& args) { return CC_BTNSend(app, args); });
  registry.Add("CC_BTNGet", [&app](const CallbackArgs& args) { return CC_BTNGet(app, args); });
  registry.Add("CC_RBTRam", [&app](const CallbackArgs& args) {
    return TargetRadio(app.sensor, app.ui, args, kTargetRam, kRadioRam);
  });
  registry.Add("CC_RBTEeprom", [&app](const CallbackArgs& args) {
    return TargetRadio(app.sensor, app.ui, args, kTargetEeprom, kRadioEeprom);
  });
  registry.Add("CC_RBTFile", [&app](const CallbackArgs& args) {
    return TargetRadio(app.sensor, app.ui, args, kTargetFile, kRadioFile);
  });
}

}  // namespace torix
