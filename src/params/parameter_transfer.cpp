#include "params/parameter_transfer.h"

#include "link/link_error_name.h"
#include "link/link_failure.h"
#include "params/eeprom_write.h"
#include "params/logged_write.h"
#include "params/parameter_repair.h"
#include "params/threshold_curve.h"
#include "platform/area_log.h"
#include "protocol/commands.h"
#include "session/sensor_session.h"

namespace torix {
namespace {

const char* TargetName(int32_t target) {
  return target == kTargetEeprom ? "EEPROM" : target == kTargetFile ? "file" : "RAM";
}

}  // namespace

bool RefusedUntilParaRead(SensorSession& sensor) {
  if (sensor.params.sensorSetRead) return false;
  // A refusal, not a failed exchange: no cause of the link belongs beside it.
  sensor.session.lastCause.clear();
  TORIX_LOG(Params) << "refused: the sensor's set was not read since connecting";
  ReportStatus(sensor, kTextParaNotRead);
  return true;
}

LinkResult SendParaFrame(SensorSession& sensor, int32_t target) {
  std::vector<WriteLogField> fields;
  if (sensor.writeLog != nullptr) {
    if (WriteLogRefuses(sensor)) return LinkError::Refused;
    // The entry names what the sensor held, not what the program last saw.
    ParameterSet before;
    if (const LinkResult read = ReadHeldParaSet(sensor, target, &before); !read) {
      TORIX_LOG(Params) << "send to " << TargetName(target) << ": held set not read ("
                        << LinkErrorName(read.error()) << ")";
      ReportStatus(sensor, "Transmission error [SEND]!");
      return read;
    }
    fields = ParaSetFields(before, sensor.params.set);
  }
  const uint8_t command = target == kTargetEeprom ? cmd::kWriteEeprom : cmd::kWriteRam;
  const auto bytes = EncodeParameterSet(sensor.params.set);
  sensor.link.BuildFrame(command, 0, bytes.data(), static_cast<uint16_t>(bytes.size()));
  const LinkResult sent = sensor.link.ExchangeFrame(kHeaderSize + kParameterSetSize);
  TORIX_LOG(Params) << "send to " << TargetName(target) << ": " << LinkErrorName(sent.error());
  if (sent) {
    sensor.params.sensorRs232Mode = sensor.params.set.rs232Mode;
    sensor.params.sensorCopy = sensor.params.set;
    sensor.params.sensorCopyKnown = true;
    ReportStatus(sensor, "Transmission successful - Line Ok!");
  } else {
    ReportLinkFailure(sensor, "Transmission error [SEND]!");
  }
  EnterWrite(sensor, target == kTargetEeprom ? kWriteTargetEeprom : kWriteTargetRam,
             std::move(fields), sent);
  if (sent) sensor.observers.params->SetSent();
  return sent;
}

LinkResult ReceiveParaFrame(SensorSession& sensor, int32_t target) {
  LinkResult result;
  if (target != kTargetFile) {
    const uint8_t command = target == kTargetEeprom ? cmd::kReadEeprom : cmd::kReadRam;
    sensor.link.BuildFrame(command, 0);
    result = sensor.link.ExchangeFrame(kHeaderSize);
    // A reply shorter than a whole set is no set: taking it would fill the
    // rest with zeros, repair them into plausible values and report success.
    // Either way the set and the controls stay as they are.
    if (result && sensor.session.lastHeader.length < kParameterSetSize) {
      result = LinkError::ShortReply;
      NoteExchangeEnd(sensor.session, result.error(), false);
    }
    TORIX_LOG(Params) << "get from " << TargetName(target) << ": " << LinkErrorName(result.error())
                      << ", " << sensor.session.lastHeader.length << " bytes";
    if (!result) {
      ReportLinkFailure(sensor, ByTransport(sensor, kTextGetFailedRs232, kTextGetFailedTcp));
      return result;
    }
    sensor.params.set = DecodeParameterSet(sensor.session.Payload());
    // As the sensor holds it, before any repair for the controls.
    sensor.params.sensorRs232Mode = sensor.params.set.rs232Mode;
    sensor.session.statusText = "Parameter-frame received! - Line Ok!";
    if (!sensor.params.sensorSetRead) {
      // The red of the failed read at connecting has served its purpose.
      sensor.params.sensorSetRead = true;
      sensor.observers.link->MessagesInRed(false);
    }

    // The AUTO threshold lives in the sensor; show the curve it stores. Not
    // while a loop owns the link or a teach is still to be served.
    if (sensor.params.set.videoThdMode == 1 && sensor.transfer.state == TransferState::Idle &&
        !sensor.transfer.pending.Raised(PendingRequest::Teach)) {
      sensor.observers.params->StoredCurveDue();
      result = ReadVideoCurve(sensor, kStoredThreshold);
      TORIX_LOG(Params) << "stored AUTO threshold curve: " << LinkErrorName(result.error());
      if (result) {
        sensor.params.autoThdCurve = sensor.params.storedThdCurve;
        sensor.params.scaledThdCurve = sensor.params.storedThdCurve;
      }
    }
  }
  // Every face works with the set as repaired, whether it shows it or not;
  // the decisions above were made on the set as the sensor holds it.
  RepairParameterSet(sensor.params.set, sensor.identity.hw.pixelCount);
  if (target != kTargetFile) {
    sensor.params.sensorCopy = sensor.params.set;
    sensor.params.sensorCopyKnown = true;
  }
  sensor.observers.params->ParameterSetArrived();
  if (target != kTargetFile) ReportStatus(sensor);
  return result;
}

}  // namespace torix
