// Calibration file, XFLASH service controls and the hardware drop-downs.
#include "app/app.h"
#include "app/link_refusals.h"
#include "app/calib/calib_fields.h"
#include "app/calib/calibration_callbacks.h"
#include "app/context_help.h"
#include "calib/calib_file.h"
#include "calib/hw_defines.h"
#include "calib/xflash_sequence.h"

namespace torix {
namespace {

constexpr const char* kRadioHeader = "RBTHeader";
constexpr const char* kRadioLookup = "RBTLookup";
constexpr const char* kWriteButton = "WriteXFLASH";
constexpr const char* kReadButton = "ReadXFLASH";
constexpr int kCalibDataPage = 1;

void SetDimmed(Platform& ui, const char* control, bool dimmed) {
  ui.SetCtrlAttribute(control, Attr::Dimmed, dimmed ? 1 : 0);
}

}  // namespace

// Swaps the calibration tab between normal and service use, and brings the data page to the front
// in both directions. The XFLASH buttons and part selectors share their place in the workflow with
// the hardware description box: one set is visible while the other is hidden. The data fields can
// be edited only in service mode, while BTNSend and BTNGet are usable only outside it.
void SetServiceMode(SensorSession& sensor, Platform& ui, bool on) {
  sensor.calib.serviceMode = on;
  ui.SetActiveTabPage(kCalibTab, kCalibDataPage);
  for (const char* c : {kWriteButton, kReadButton, kRadioHeader, kRadioLookup}) {
    ui.SetCtrlAttribute(c, Attr::Visible, on ? 1 : 0);
  }
  // Done only on entry; on leaving, the selector is hidden anyway.
  if (on) SetDimmed(ui, kRadioLookup, false);
  ui.SetCtrlAttribute(kHwDescriptionBox, Attr::Visible, on ? 0 : 1);
  for (const char* c : kCalibDataControls) SetDimmed(ui, c, !on);
  for (const char* c : {"BTNSend", "BTNGet"}) SetDimmed(ui, c, on);
}

int CC_PICBTNcalibfile(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args)) return 0;
  if (args.event == Event::Commit) (void)LoadCalibFile(app.sensor);  // shows what it loaded
  return 0;
}

int CC_WriteXFLASH(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args)) return 0;
  if (args.event != Event::Commit) return 0;
  // Checked after the event filter, so that only a real press, not each event of the button, can
  // bring up the refusal.
  if (RefusedWhileLinkBusy(app.sensor, "Link busy - XFLASH not written!")) return 0;
  const bool header = app.ui.GetCtrlInt(kRadioHeader) != 0;
  const bool lookup = app.ui.GetCtrlInt(kRadioLookup) != 0;
  // Each step shows its own outcome in statusLine.
  if (!header) {
    (void)WriteXflash(app.sensor, nullptr, lookup);
    // Leaving here keeps the typed fields out of a write without the header; the null pointer
    // stands for no header.
    return 0;
  }
  // The header as the user has typed it on TabCalibData.
  const CalibFieldValues fields = ReadCalibRecordFields(app.ui, app.sensor.calib.record);
  // Slope travels beside the record because the field values hold it separately. The header lives
  // on this stack frame, so the pointer to it is good only until this handler returns.
  const XflashHeader typed{fields.record, fields.slope};
  (void)WriteXflash(app.sensor, &typed, lookup);
  return 0;
}

int CC_ReadXFLASH(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args)) return 0;
  if (args.event != Event::Commit) return 0;
  if (RefusedWhileLinkBusy(app.sensor, "Link busy - XFLASH not read!")) return 0;
  (void)ReadXflash(app.sensor);  // shows its outcome in statusLine
  return 0;
}

// Either part on makes the write button usable.
int CC_RBTHeader(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args)) return 0;
  if (args.event == Event::Commit) {
    // Both selectors are read afresh, whichever one changed: header 1 and lookup 0 give none =
    // false and a usable button, 0 and 0 dim it.
    const bool none = app.ui.GetCtrlInt(kRadioHeader) == 0 && app.ui.GetCtrlInt(kRadioLookup) == 0;
    SetDimmed(app.ui, kWriteButton, none);
  }
  return 0;
}

// Can share the handler because that one looks at both selectors and not at which control sent the
// event.
int CC_RBTLookup(App& app, const CallbackArgs& args) { return CC_RBTHeader(app, args); }

int CC_TEXTcalibration(App& app, const CallbackArgs& args) {
  // The new mode is the opposite of the stored flag, which SetServiceMode updates, so the same
  // gesture enters and leaves service mode.
  if (args.event == Event::RightDoubleClick) SetServiceMode(app.sensor, app.ui, !app.sensor.calib.serviceMode);
  return 0;
}

// Shows what the fields describe; neither the sensor nor the record changes.
int CC_DROPhwchange(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args)) return 0;
  if (args.event != Event::Commit) return 0;
  // Works on a copy built from the fields and the current record, so values typed but not yet sent
  // are described too.
  const CalibFieldValues v = ReadCalibRecordFields(app.ui, app.sensor.calib.record);
  ShowHwDescription(app.sensor, static_cast<int32_t>(v.record.hwType),
                    static_cast<int32_t>(v.record.objectiveCode), v.slope, v.fieldSizeMm,
                    v.objectDistanceMm);
  return 0;
}

}  // namespace torix
