#include "connection/identification.h"

#include <algorithm>
#include <cstring>

#include "calib/hw_defines.h"
#include "calib/xflash.h"
#include "connection/connection.h"
#include "link/link_error_name.h"
#include "link/link_failure.h"
#include "params/mm_scale.h"
#include "params/parameter_transfer.h"
#include "params/reference_set.h"
#include "platform/area_log.h"
#include "protocol/commands.h"
#include "session/sensor_session.h"

namespace torix {
namespace {

constexpr const char* kPopupTitle = "Attention !!!";
// A sensor that sends nothing back, by transport.
constexpr const char* kTextTimeoutRs232 = "Timeout RS232-Line!";
constexpr const char* kTextTimeoutTcp = "Timeout TCP-Server-error!";
// How long the echo step listens for a streaming sensor after a reply that
// made no header: a sensor streams a value every few milliseconds.
constexpr double kStreamListenS = 0.05;

// The second value decides only whether the link fault stays shown; each of these families is
// refused either way. VEN12 has 0, so its row takes back the fault that the family check has just
// raised.
constexpr SensorFamily kForeignFamilies[] = {
    {"TORIX-RL", 1,
     "Incompatible hardware detected!\nPlease use TORIX-RL-Scope software version!",
     "Please use TORIX-RL-Scope software version!"},
    {"TORIX-LT", 1,
     "Incompatible hardware detected!\nPlease use TORIX-LT-Scope software version!",
     "Please use TORIX-LT-Scope software version!"},
    {"TORIX-TB", 1,
     "Incompatible hardware detected!\nPlease use TORIX-TB-Scope software version!",
     "Please use TORIX-TB-Scope software version!"},
    {"VEN12", 0,
     "Voltamir VEN-TOOL firmware-version detected!\nPlease use VEN-TOOL-V4.x software!",
     "Please use VEN-TOOL-V4.x software!"},
    {"ORBALIN", 1,
     "Incompatible hardware detected!\nPlease use ORBALIN-Scope software version!",
     "Please use ORBALIN-Scope software version!"},
};

// Each count is a whole multiple of 256, so the step between two axis entries is a whole number of
// pixels: 1 for 256, 5 for 1280, 64 for 16384.
constexpr int kKnownPixelCounts[] = {256,  512,  768,  1024, 1280, 1536, 2048,
                                     2560, 3072, 4096, 6144, 8192, 16384};

// compare clamps the length to the text, so a text shorter than the prefix, even an empty one, is
// simply unequal and nothing is thrown.
bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

std::string Cut(std::string text) {
  if (text.size() > kIdentityTextMax) text.resize(kIdentityTextMax);
  return text;
}

// One token the way strtok hands it out: leading separators skipped, the
// token ends at the next separator, which is consumed.
std::string NextToken(const std::string& text, size_t& pos, char separator) {
  while (pos < text.size() && text[pos] == separator) ++pos;
  // With nothing left, pos stays at the end, so later calls return empty tokens too.
  if (pos >= text.size()) return {};
  const size_t end = text.find(separator, pos);
  std::string token = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
  // Stepping over the separator lands at most on text.size(), which the next call takes as the
  // end.
  pos = end == std::string::npos ? text.size() : end + 1;
  return token;
}

// What the hardware record says about this sensor type.
void ApplySensorType(SensorSession& sensor) {
  IdentityState& id = sensor.identity;
  const HardwareInfo& hw = id.hw;
  LinkObserver& view = *sensor.observers.link;
  switch (hw.sensorTypeCode) {
    case kSensorTypeS9226:
      SetHwDescriptionLine(sensor, 0, "-------- S9226  --------");
      SetHwDescriptionLine(sensor, 1, "1024 pixel");
      SetHwDescriptionLine(sensor, 2, "");
      SetHwDescriptionLine(sensor, 3, "");
      // An unexpected videoRange falls back to 256 for this type, whereas the two types below fall
      // back to 1024.
      id.videoFullScale = hw.videoRange == 1024 ? 1024 : 256;
      break;
    case kSensorTypeCam:
      id.minExposureMs = 1.4;
      if (hw.articleCode == kArticleCam512Cl) {
        SetHwDescriptionLine(sensor, 0, " ----- TORIX-CAM-512-CL -----");
        SetHwDescriptionLine(sensor, 1, " image field-size:\t512mm ");
        SetHwDescriptionLine(sensor, 2, " object distance:    500mm ");
        SetHwDescriptionLine(sensor, 3, " objective type:     ZO-R-1.2/6mm ");
        SetHwDescriptionLine(sensor, 4, " resolution:         +/- 125 \u00b5m");
        view.MmDecimals(1);
        id.hardwareTypeNo = 3;
        id.mmDecimals = 1;
      }
      view.ThresholdTargetOffered();
      id.videoFullScale = hw.videoRange == 256 ? 256 : 1024;
      break;
    case kSensorType356177:
      id.videoFullScale = hw.videoRange == 256 ? 256 : 1024;
      break;
    default:
      SetHwDescriptionLine(sensor, 0, "No information avialable!");
      for (int line = 1; line < kHwDescriptionLines; ++line) {
        SetHwDescriptionLine(sensor, line, std::string(25, ' '));
      }
      view.MmDecimals(1);
      id.mmDecimals = 1;
      id.videoFullScale = 1024;
      id.hardwareTypeNo = 0;
      break;
  }
  // Pixels are numbered from 1 and both ends count: a line of 1024 pixels runs from 1 to 1024.
  id.minPixel = 1;
  id.maxPixel = static_cast<uint16_t>(hw.pixelCount);
}

}  // namespace

std::span<const SensorFamily> ForeignFamilies() { return kForeignFamilies; }

// The order of the calls matters, as each goes on where the last one stopped. "AB.4.07 x y" gives
// "AB", "4", "07" and "x"; the rest is ignored. The third token ends at a blank, so it may itself
// contain dots.
FirmwareTokens SplitFirmwareInfo(const std::string& info) {
  FirmwareTokens t;
  size_t pos = 0;
  t.t1 = NextToken(info, pos, '.');
  t.t2 = NextToken(info, pos, '.');
  t.t3 = NextToken(info, pos, ' ');
  t.t4 = NextToken(info, pos, ' ');
  return t;
}

// "AB.4.07 x y" becomes "AB.4   x". An empty text still yields the dot and the blanks, which match
// no family prefix and so end in a refusal.
std::string ComposeFirmwareType(const std::string& info) {
  const FirmwareTokens t = SplitFirmwareInfo(info);
  return Cut(t.t1 + "." + t.t2 + "   " + t.t4);
}

// The payload must be readable for `length` bytes or up to its first zero. Without a zero the text
// is cut at the limit, so no terminator is needed.
std::string FirmwareInfoFromPayload(const uint8_t* payload, size_t length) {
  const size_t limit = std::min(length, kIdentityTextMax);
  size_t end = 0;
  while (end < limit && payload[end] != 0) ++end;
  return std::string(reinterpret_cast<const char*>(payload), end);
}

bool IsKnownPixelCount(int pixelCount) {
  return std::find(std::begin(kKnownPixelCounts), std::end(kKnownPixelCounts), pixelCount) !=
         std::end(kKnownPixelCounts);
}

// Entry i is the pixel position of video sample i: with 2048 pixels, sample 10 lies at 80. A count
// of 1000 is not in the table, so the axis is built for 1024 and the caller has to store the
// returned count.
int BuildPixelAxis(int pixelCount, AxisTable& axis) {
  if (!IsKnownPixelCount(pixelCount)) pixelCount = 1024;
  for (size_t i = 0; i < axis.size(); ++i) {
    axis[i] = static_cast<double>(i) * pixelCount / 256.0;
  }
  return pixelCount;
}

LinkResult CheckEcho(SensorSession& sensor) {
  LinkSession& s = sensor.session;
  LinkResult result = sensor.link.Request(cmd::kEcho);
  // A sensor left in a streaming output mode may put its values in front of
  // the first reply, before anything told the link that it streams. If it
  // goes on sending by itself, the echo is asked once more, and its reply is
  // then looked for among the values. A sensor that only answers stays quiet
  // and its echo fails as it came.
  if (result.error() == LinkError::BadHeader && !sensor.link.HeardStream() &&
      sensor.link.ListenForStream(kStreamListenS)) {
    result = sensor.link.Request(cmd::kEcho);
  }
  if (result) {
    sensor.identity.hw.serialNumber = static_cast<int16_t>(s.lastHeader.parameter);
    TORIX_LOG(Identify) << LinkPlace(s) << ": echo answered, serial " << sensor.identity.hw.serialNumber;
    s.statusText = "Echo Check - Line Ok!";
  } else {
    // Nothing (or too little) in time is a sensor that does not answer;
    // bytes that make no header are a line that is not in sync.
    s.statusText = result.error() == LinkError::Timeout
                       ? ByTransport(sensor, kTextTimeoutRs232, kTextTimeoutTcp)
                       : "read error - not sync byte 0x55!";
    TORIX_LOG(Identify) << LinkPlace(s) << ": no echo (" << LinkErrorName(result.error()) << ")";
  }
  sensor.observers.status->StatusChanged(s.statusText);
  sensor.observers.link->LogLine(result ? s.statusText : WithCause(s.statusText, s.lastCause));
  return result;
}

Result<uint16_t> ReadFirmwareInfo(SensorSession& sensor) {
  LinkSession& s = sensor.session;
  IdentityState& id = sensor.identity;
  sensor.link.BuildFrame(cmd::kFirmwareInfo, 0);
  ShowLinkMessage(sensor, "Waiting for firmware info ...");
  if (const LinkResult done = sensor.link.ExchangeFrame(static_cast<uint16_t>(kHeaderSize));
      !done) {
    s.statusText = "Timeout - reading firmware info!";
    TORIX_LOG(Identify) << "firmware info not read (" << LinkErrorName(done.error()) << ")";
    return done.error();
  }
  id.firmwareInfoText = FirmwareInfoFromPayload(s.Payload(), kIdentityTextMax);
  id.hw.serialNumber = static_cast<int16_t>(s.lastHeader.parameter);
  id.firmwareType = ComposeFirmwareType(id.firmwareInfoText);
  s.statusText = id.firmwareType;
  TORIX_LOG(Identify) << "firmware info \"" << id.firmwareInfoText << "\", " << s.lastHeader.length
                      << " bytes";
  sensor.observers.link->FirmwareInfoRead(id.firmwareInfoText);
  return s.lastHeader.length;
}

LinkResult ReadHardwareInfo(SensorSession& sensor) {
  LinkSession& s = sensor.session;
  IdentityState& id = sensor.identity;
  // A hardware reply too short for the record would fill it up with the
  // zeros of the cleared buffer: a broken reply, not a sensor of pixel
  // count 0.
  LinkResult result = sensor.link.Request(cmd::kHardwareInfo);
  if (result && s.lastHeader.command == cmd::kHardwareInfo && s.lastHeader.length < kHardwareInfoSize) {
    result = LinkError::ShortReply;
  }
  if (result) {
    id.hw = DecodeHardwareInfo(s.Payload());
    TORIX_LOG(Identify) << "hardware info: sensor type " << id.hw.sensorTypeCode << ", article "
                        << id.hw.articleCode << ", firmware version " << id.hw.firmwareVersion
                        << ", " << id.hw.pixelCount << " pixels";
  } else {
    s.statusText = "Timeout-RS-232...";
    TORIX_LOG(Identify) << "hardware info not read (" << LinkErrorName(result.error()) << ")";
  }
  if (id.hw.pixelCount < 256) id.hw.pixelCount = 256;
  if (!result) return result;
  // Only a genuine hardware reply changes what the displays derive from it.
  if (s.lastHeader.command != cmd::kHardwareInfo) return result;

  sensor.observers.link->VideoPixelSpan(id.hw.pixelCount);
  id.hw.pixelCount = static_cast<int16_t>(BuildPixelAxis(id.hw.pixelCount, id.pixelAxis));
  ApplySensorType(sensor);
  // The calibration record held now: this sensor's own page is read later.
  UpdateMmScale(sensor, sensor.calib.record.umSlope);
  sensor.observers.link->ScaleChanged();
  return result;
}

namespace {

// Steps 1 to 10 of the identification; every failing step leaves at once.
// `log` collects what goes into the connection log at the end.
IdentifyError RunIdentification(SensorSession& sensor, std::string& log) {
  LinkSession& s = sensor.session;
  IdentityState& id = sensor.identity;
  LinkObserver& view = *sensor.observers.link;

  // Whatever the controls show came from no sensor on this link yet.
  sensor.params.sensorSetRead = false;
  sensor.params.sensorCopyKnown = false;
  if (!CheckEcho(sensor)) {
    // The echo step has logged its text already.
    log.clear();
    view.SensorSilent();
    view.LinkFault(true);
    id.sensorUnusable = 1;
    return IdentifyError::NoAnswer;
  }
  sensor.system.DelayWithEventProcessing(0.05);

  if (const Result<uint16_t> info = ReadFirmwareInfo(sensor);
      !info || info.value() < kFirmwareInfoMinLength) {
    s.statusText = "Timeout/Error reading firmware-info!";
    TORIX_LOG(Identify) << "refused: no firmware info of at least " << kFirmwareInfoMinLength
                        << " bytes";
    return IdentifyError::FirmwareUnread;
  }

  // Only the family name counts: "TORIX-CAMX..." is one of ours.
  const bool ownFamily = StartsWith(id.firmwareType, kOwnFamilyPrefix);
  view.LinkFault(!ownFamily);
  id.sensorUnusable = ownFamily ? 0 : 1;
  for (const SensorFamily& family : kForeignFamilies) {
    if (!StartsWith(id.firmwareType, family.prefix)) continue;
    view.LinkFault(family.linkFault >= 1);
    sensor.observers.status->Message(kPopupTitle, family.popupText);
    s.statusText = family.statusText;
    log = id.firmwareType + "\n";
    view.LogLine(s.statusText);
  }
  if (id.sensorUnusable == 1) {
    TORIX_LOG(Identify) << "refused: firmware type \"" << id.firmwareType << "\" is not "
                        << kOwnFamilyPrefix;
    return IdentifyError::ForeignFamily;
  }

  if (!ReadHardwareInfo(sensor)) {
    s.statusText = "Error reading HARDWARE-info!";
    TORIX_LOG(Identify) << "refused: no hardware info";
    id.sensorUnusable = 1;
    return IdentifyError::HardwareUnread;
  }

  const int16_t version = id.hw.firmwareVersion;
  if (version < kFirmwareVersionMin || version > kFirmwareVersionMax) {
    if (version < kFirmwareVersionMin) {
      sensor.observers.status->Message(kPopupTitle,
                                       "Incompatible firmware detected!\nPlease use "
                                       "TORIX-RL-Scope software version 3.xx !");
      s.statusText = "Please use TORIX-RL-Scope Version 3.xx !";
    } else {
      sensor.observers.status->Message(kPopupTitle,
                                       "Incompatible or newer firmware detected!\nPlease use "
                                       "TORIX-LineView software version V4.1 or higher !");
      s.statusText = "Please use TORIX-LineView Version V4.1 or higher !";
    }
    TORIX_LOG(Identify) << "refused: firmware version " << version << " outside "
                        << kFirmwareVersionMin << ".." << kFirmwareVersionMax;
    log = id.firmwareType + "\n";
    view.LinkFault(true);
    id.sensorUnusable = 1;
    return IdentifyError::UnsupportedFirmware;
  }

  uint8_t page[kCalibrationRecordSize] = {};
  if (!XflashReadCalibPage(sensor, page, kCalibrationRecordSize)) {
    s.statusText = "Error reading Xflash-Data";
    TORIX_LOG(Identify) << "calibration page not read: not identified";
    return IdentifyError::CalibPageUnread;
  }
  CalibState& calib = sensor.calib;
  calib.record = DecodeCalibrationRecord(page);
  calib.currentSlope = calib.record.umSlope / 16384.0;
  sensor.observers.calib->CalibRecordChanged(calib.record, calib.currentSlope);
  TORIX_LOG(Identify) << "calibration page read, slope " << calib.currentSlope << " um/pixel";
  // Lines 1..4 describe the optics of the record just read.
  const auto lines = HwDescriptionLines(calib.record.objectiveCode, calib.currentSlope,
                                        calib.record.fieldSizeUm / 1000.0,
                                        calib.record.objectDistanceUm / 1000.0);
  for (int i = 0; i < 4; ++i) SetHwDescriptionLine(sensor, i + 1, lines[static_cast<size_t>(i)]);

  (void)ReceiveParaFrame(sensor, kTargetRam);  // a failed read is told by sensorSetRead below
  const std::string readText = s.statusText;

  s.statusText = id.firmwareType;
  log = id.firmwareType + "\nSerial-No:" + std::to_string(id.hw.serialNumber) + "\n";
  id.sensorUnusable = 0;
  TORIX_LOG(Identify) << "identified: " << id.firmwareType << ", serial " << id.hw.serialNumber
                      << (sensor.params.sensorSetRead ? ", parameter set read"
                                                      : ", parameter set NOT read");
  if (!sensor.params.sensorSetRead) {
    // The sensor is identified, but the controls still hold values that are
    // not its own: the failed read stays in view, in red, with what to do.
    log += WithCause(readText, s.lastCause) + "\n" + kTextParaNotRead + "\n";
    s.statusText = kTextParaNotRead;
    view.MessagesInRed(true);
  }
  return IdentifyError::None;
}

// Only reads from the sensor: a changed sensor is reported, never put back.
void CompareWithItsReference(SensorSession& sensor) {
  if (sensor.referencesDir.empty()) return;
  const Result<GuardResult> checked = CheckAgainstReference(sensor, sensor.referencesDir);
  if (checked && checked.value().status == GuardStatus::NoReference) return;
  const std::string text =
      "Serial-No:" + std::to_string(sensor.identity.hw.serialNumber) + " " +
      (checked ? GuardMessage(checked.value())
               : std::string("not compared with its reference: ") + sensor.session.statusText);
  ReportStatus(sensor, text);
  TORIX_LOG(Identify) << "reference: " << text;
  sensor.observers.link->LogLine(text);
  sensor.observers.link->ReferenceCompared(!checked || checked.value().status == GuardStatus::Differs);
}

}  // namespace

Identification IdentifySensor(SensorSession& sensor) {
  // One sequence: its messages go into the one log written below.
  Link::ConnectingScope connecting(sensor.link);
  std::string log;
  const IdentifyError error = RunIdentification(sensor, log);
  ReportStatus(sensor);
  sensor.observers.link->LogLine(log);
  if (error != IdentifyError::None) return {error, sensor.session.statusText};
  // A sensor whose set could not be read has its red message to show first.
  if (sensor.params.sensorSetRead) CompareWithItsReference(sensor);
  return {};
}

}  // namespace torix
