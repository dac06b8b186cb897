// Send, Get and the target radio buttons.
#include "app/app.h"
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
int ChooseParaFile(App& app, bool save) {
  // Cancelling the dialog leaves paraFilePath as it was, since the popup writes into the local
  // path first.
  FileSelectOptions options;
  options.startDir = app.ui.ProgramDir();
  options.defaultName = kParaFileDefaultName;
  options.filter = "*.ini";
  options.title = "TORIX-CAM-Series Parameter-File";
  options.buttonLabel = save ? "OK" : "Load";
  options.save = save;
  options.enforceExtension = true;
  options.allowMakeDir = true;
  std::string path;
  const int chosen = app.ui.FileSelectPopup(options, &path);
  // Own settings files are refused before the path is stored, and the 0 makes both callers treat
  // the refusal like a cancelled dialog.
  if (chosen > 0 && IsOwnSettingsFile(app, path)) {
    app.ui.MessagePopup("ATTENTION!", OwnSettingsFileText(path));
    return 0;
  }
  if (chosen > 0) app.params.paraFilePath = path;
  return chosen;
}

void SaveParaFile(App& app) {
  const int chosen = ChooseParaFile(app, true);
  if (chosen <= 0) {
    ShowStatus(app, "Parameter saving to file failed!");
    return;
  }
  // Only an existing file (1) asks; a new one (2) goes straight to the write. paraFilePath already
  // names the chosen file here, even when the user then declines.
  if (chosen == 1 &&
      !app.ui.ConfirmPopup("ATTENTION!", "Parameter-File already exists - overwrite ?")) {
    ShowStatus(app, "Parameter not saved to file!");
    return;
  }
  // A write that failed must not look like a saved file.
  const bool written = WriteParaFile(app.params.set, app.params.paraFilePath,
                                     IdentityCommentLines(app.identity, app.system.Now())).ok();
  ShowStatus(app, written ? "Parameter saved to file!" : "Parameter saving to file failed!");
}

// false when nothing was loaded; the set is then as it was.
bool LoadParaFile(App& app) {
  // The order matters: a cancelled or refused choice stops the test, so ReadParaFile never runs on
  // a path left from an earlier dialog.
  if (ChooseParaFile(app, false) <= 0 ||
      !ReadParaFile(app.params.set, app.params.paraFilePath)) {
    ShowStatus(app, "Parameter not read from file!");
    return false;
  }
  ShowStatus(app, "Parameter read from file!");
  return true;
}

void SendProcedure(App& app) {
  // The set takes over the controls before the target is looked at, so the file also gets what the
  // window shows. A send refused further down leaves the set already updated.
  ParaFromGui(app);
  const int32_t target = app.params.paraTarget;
  // Writing a file needs no sensor, so this branch leaves before the checks on the link.
  if (target == kTargetFile) {
    SaveParaFile(app);
    return;
  }
  if (RefusedUntilParaRead(app)) return;
  // The running loop is asked first because it can serve the request itself; the busy refusal is
  // for a link where that is not possible.
  if (QueuedForRunningLoop(app, PendingRequest::Send)) return;
  if (RefusedWhileLinkBusy(app, "Link busy - parameter-frame not sent!")) return;
  ServeNow(app, PendingRequest::Send);  // shows its outcome in statusLine
}

void GetProcedure(App& app) {
  const int32_t target = app.params.paraTarget;
  // The load comes before any request, so a cancelled dialog or a failed read ends here without
  // one. After a good load the Get still has to run, because it shows the loaded set.
  if (target == kTargetFile && !LoadParaFile(app)) return;
  if (QueuedForRunningLoop(app, PendingRequest::Get)) return;
  // Showing a loaded file needs no exchange.
  if (target != kTargetFile &&
      RefusedWhileLinkBusy(app, "Link busy - parameter-frame not received!")) {
    return;
  }
  ServeNow(app, PendingRequest::Get);  // shows its outcome
}

int CC_BTNSend(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args)) return 0;
  switch (args.event) {
    // Pressing only writes the text; the send starts with the commit, so a press dragged off the
    // button sends nothing.
    case Event::LeftButtonDown:
      app.ui.SetCtrlText("statusLine", "Transmit parameter-frame ...");
      break;
    case Event::Commit:
      SendProcedure(app);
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
      // This text appears for every target, the file included.
      app.ui.SetCtrlText("statusLine", "Waiting for parameter-frame ...");
      break;
    case Event::Commit:
      GetProcedure(app);
      break;
    default:
      break;
  }
  return 0;
}

// The three radios act as one group; an emptied group falls back to RAM.
void SelectTarget(App& app, int32_t target, const char* radio) {
  app.params.paraTarget = target;
  // r == radio compares addresses, not characters. It works because callers pass the same kRadio
  // constants the loop lists; another string with the same text could match none and switch all
  // three off.
  for (const char* r : {kRadioRam, kRadioEeprom, kRadioFile}) app.ui.SetCtrlInt(r, r == radio);
}

// Only the RAM radio is written, because the radio the user touched is already off. With File
// chosen, a click that unchecks it sets RBTRam to 1; unchecking RAM itself switches it on again.
void FallBackToRam(App& app) {
  app.params.paraTarget = kTargetRam;
  app.ui.SetCtrlInt(kRadioRam, 1);
}

// Checked: that target alone. Unchecked: back to RAM.
int TargetRadio(App& app, const CallbackArgs& args, int32_t target, const char* radio) {
  if (args.event != Event::ValueChanged) return 0;
  if (app.ui.GetCtrlInt(radio) != 0) {
    SelectTarget(app, target, radio);
  } else {
    FallBackToRam(app);
  }
  return 0;
}

}  // namespace

// Both directions write fixed values and no former state is remembered: 0 or less gives black text
// and undims all six buttons, whatever dimmed them.
void ShowLinkFault(App& app, int32_t on) {
  const bool fault = on >= 1;
  for (const char* text : {"statusLine", "connectionLog"}) {
    app.ui.SetCtrlAttr(text, Attr::TextColor, fault ? kRed : kBlack);
  }
  for (const char* button :
       {"BTNSend", "BTNGet", "BTNVideo", "BTNRun", "ButtonReset", "ButtonTeach"}) {
    app.ui.SetCtrlAttr(button, Attr::Dimmed, fault ? 1 : 0);
  }
}

void RegisterParameterTransferCallbacks(App& app, CallbackRegistry& registry) {
  registry.Add("CC_BTNSend", [&app](const CallbackArgs& args) { return CC_BTNSend(app, args); });
  registry.Add("CC_BTNGet", [&app](const CallbackArgs& args) { return CC_BTNGet(app, args); });
  // Target and radio name must belong together, since SelectTarget stores the one and lights the
  // other. The callbacks hold app by reference, so it must outlive them.
  registry.Add("CC_RBTRam", [&app](const CallbackArgs& args) {
    return TargetRadio(app, args, kTargetRam, kRadioRam);
  });
  registry.Add("CC_RBTEeprom", [&app](const CallbackArgs& args) {
    return TargetRadio(app, args, kTargetEeprom, kRadioEeprom);
  });
  registry.Add("CC_RBTFile", [&app](const CallbackArgs& args) {
    return TargetRadio(app, args, kTargetFile, kRadioFile);
  });
}

}  // namespace torix
