#include "params/teach_reset.h"

#include <string>

#include "app/app.h"
#include "protocol/commands.h"

namespace torix {
namespace {

constexpr const char* kOk = " -> Ok!";
constexpr double kTeachCursorY = 0.75;  // above the shadow/band divide of the bar

}  // namespace

LinkResult TeachSetpoint(App& app) {
  const std::string text = "TEACH new setpoint value ...";
  app.session.statusText = text;
  // The new setpoint is the reply's first word; a reply without it must not
  // pass for a setpoint of 0.
  LinkResult result = app.link.Request(cmd::kTeach);
  if (result && app.session.lastHeader.length < 2) result = LinkError::ShortReply;
  if (!result) {
    ShowStatus(app, ByTransport(app, "Teach-Error:Timeout RS232-Line!",
                                "Teach-Error:Timeout TCP-Server-error!"));
    return result;
  }
  ParameterSet& set = app.params.set;
  set.teachValue = ReadU16(app.session.Payload());
  app.ui.SetCtrlInt("NEDITTeach", set.teachValue);
  app.ui.SetCtrlDouble("teachMmDisplay", set.umSlope * static_cast<double>(set.teachValue) / kSlopeToMm);
  app.ui.SetGraphCursor("positionGraph", 1, set.teachValue, kTeachCursorY);
  ShowStatus(app, text + kOk);
  return result;
}

LinkResult ResetOutputs(App& app) {
  const std::string text = "RESET analog/digital output ...";
  app.session.statusText = text;
  const LinkResult result = app.link.Request(cmd::kResetOutputs);
  if (!result) {
    ShowStatus(app, ByTransport(app, "Reset-Error:Timeout RS232-Line!",
                                "Reset-Error:Timeout TCP-Server-error!"));
    return result;
  }
  ShowStatus(app, text + kOk);
  return result;
}

}  // namespace torix
