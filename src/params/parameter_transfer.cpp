#include "params/parameter_transfer.h"

#include "app/app.h"
#include "params/para_gui.h"
#include "params/threshold_curve.h"
#include "protocol/commands.h"

namespace torix {
namespace {

constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBlack = 0x000000;

}  // namespace

bool RefusedUntilParaRead(App& app) {
  if (app.params.sensorSetRead) return false;
  ShowStatus(app, kTextParaNotRead);
  return true;
}

LinkResult SendParaFrame(App& app, int32_t target) {
  const uint8_t command = target == kTargetEeprom ? cmd::kWriteEeprom : cmd::kWriteRam;
  const auto bytes = EncodeParameterSet(app.params.set);
  app.link.BuildFrame(command, 0, bytes.data(), static_cast<uint16_t>(bytes.size()));
  const LinkResult sent = app.link.ExchangeFrame(kHeaderSize + kParameterSetSize);
  if (sent) app.params.sensorRs232Mode = app.params.set.rs232Mode;
  app.session.statusText = sent ? "Transmission successful - Line Ok!" : "Transmission error [SEND]!";
  ShowStatus(app);
  return sent;
}

LinkResult ReceiveParaFrame(App& app, int32_t target) {
  LinkResult result;
  if (target != kTargetFile) {
    const uint8_t command = target == kTargetEeprom ? cmd::kReadEeprom : cmd::kReadRam;
    app.link.BuildFrame(command, 0);
    result = app.link.ExchangeFrame(kHeaderSize);
    // A reply shorter than a whole set is no set: taking it would fill the
    // rest with zeros, repair them into plausible values and report success.
    // Either way the set and the controls stay as they are.
    if (result && app.session.lastHeader.length < kParameterSetSize) result = LinkError::ShortReply;
    if (!result) {
      app.session.statusText = ByTransport(app, kTextGetFailedRs232, kTextGetFailedTcp);
      ShowStatus(app);
      return result;
    }
    app.params.set = DecodeParameterSet(app.session.Payload());
    // As the sensor holds it, before any repair for the controls.
    app.params.sensorRs232Mode = app.params.set.rs232Mode;
    app.session.statusText = "Parameter-frame received! - Line Ok!";
    if (!app.params.sensorSetRead) {
      // The red of the failed read at connecting has served its purpose.
      app.params.sensorSetRead = true;
      for (const char* text : {"statusLine", "connectionLog"}) {
        app.ui.SetCtrlAttr(text, Attr::TextColor, kBlack);
      }
    }

    // The AUTO threshold lives in the sensor; show the curve it stores. Not
    // while a loop owns the link or a teach is still to be served.
    if (app.params.set.videoThdMode == 1 && app.transfer.transferState == kTransferIdle &&
        app.transfer.teachRequest == 0) {
      app.ui.SetCtrlAttr("GRAPHVideo", Attr::Visible, 1);
      app.ui.SetCtrlAttr("GRAPHRaw", Attr::Visible, 0);
      result = ReadVideoCurve(app, kStoredThreshold);
      if (result) {
        app.params.autoThdCurve = app.params.storedThdCurve;
        app.params.scaledThdCurve = app.params.storedThdCurve;
      }
    }
  }
  ParaToGui(app);
  if (target != kTargetFile) ShowStatus(app);
  return result;
}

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

}  // namespace torix
