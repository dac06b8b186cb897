/*
 * Questions the sensor on a fresh link in a fixed order and leaves at the first step that rules it
 * out: echo, firmware text and family, hardware record, firmware version, calibration page; the
 * parameters come last, and failing to read them does not undo the identification. The steps share
 * the session, identity and calibration state of App, and later ones build on what earlier ones
 * stored. Each exchange leaves its reply in the session's buffers, so it must be decoded before
 * the next request. Steps put their message in statusText and their log lines in a string, and
 * IdentifySensor shows both once at the end.
 */
#include "link/identification.h"

#include <algorithm>
#include <cstring>

#include "app/app.h"
#include "calib/calib_fields.h"
#include "calib/hw_defines.h"
#include "calib/xflash.h"
#include "link/connection.h"
#include "params/para_gui.h"
#include "params/parameter_transfer.h"
#include "protocol/commands.h"

namespace torix {
namespace {

constexpr const char* kStatusLine = "statusLine";
constexpr const char* kConnectionLog = "connectionLog";
constexpr const char* kPopupTitle = "Attention !!!";
constexpr uint32_t kRed = 0xFF0000;
// A sensor that sends nothing back, by transport.
constexpr const char* kTextTimeoutRs232 = "Timeout RS232-Line!";
constexpr const char* kTextTimeoutTcp = "Timeout TCP-Server-error!";

// No prefix here is the start of another or of the own family's prefix, so at most one entry
// matches a firmware type and the loop in RunIdentification needs no early exit. Keep that true
// when adding a family.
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

// All are multiples of 256, so the distance between two neighbouring samples is a whole number of
// pixels.
constexpr int kKnownPixelCounts[] = {256,  512,  768,  1024, 1280, 1536, 2048,
                                     2560, 3072, 4096, 6144, 8192, 16384};

// Indicators that show millimetres with the hardware's decimal places.
constexpr const char* kMmIndicators[] = {"measValueMmDisplay", "upperTolMmDisplay",
                                         "lowerTolMmDisplay",  "teachMmDisplay",
                                         "upperTolMmEval",     "lowerTolMmEval"};

// compare stops at the end of the text, so a text shorter than the prefix is simply unequal.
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
  if (pos >= text.size()) return {};
  const size_t end = text.find(separator, pos);
  std::string token = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
  pos = end == std::string::npos ? text.size() : end + 1;
  return token;
}

void SetMmIndicatorPrecision(Platform& ui, int decimals) {
  for (const char* name : kMmIndicators) ui.SetCtrlAttr(name, Attr::Precision, decimals);
}

// What the hardware record says about this sensor type.
void ApplySensorType(App& app) {
  IdentityState& id = app.identity;
  const HardwareInfo& hw = id.hw;
  Platform& ui = app.ui;
  // A case writes only what it names, and the other identity fields keep their earlier values;
  // minExposureMs, for example, is written by the camera case alone.
  switch (hw.sensorTypeCode) {
    case kSensorTypeS9226:
      SetHwDescriptionLine(app, 0, "-------- S9226  --------");
      SetHwDescriptionLine(app, 1, "1024 pixel");
      SetHwDescriptionLine(app, 2, "");
      SetHwDescriptionLine(app, 3, "");
      // An unexpected range falls back to 256 here, while the other two known types fall back to
      // 1024: a videoRange of 512 gives 256 for this type and 1024 for those.
      id.videoFullScale = hw.videoRange == 1024 ? 1024 : 256;
      break;
    case kSensorTypeCam:
      id.minExposureMs = 1.4;
      if (hw.articleCode == kArticleCam512Cl) {
        SetHwDescriptionLine(app, 0, " ----- TORIX-CAM-512-CL -----");
        SetHwDescriptionLine(app, 1, " image field-size:\t512mm ");
        SetHwDescriptionLine(app, 2, " object distance:    500mm ");
        SetHwDescriptionLine(app, 3, " objective type:     ZO-R-1.2/6mm ");
        SetHwDescriptionLine(app, 4, " resolution:         +/- 125 \u00b5m");
        SetMmIndicatorPrecision(ui, 1);
        id.hardwareTypeNo = 3;
        id.mmDecimals = 1;
      }
      // Applies to every article of the camera type, not just the 512 mm variant handled above.
      ui.SetCtrlInt("BINSWTarget", 1);
      ui.SetCtrlAttr("BINSWTarget", Attr::Dimmed, 0);
      id.videoFullScale = hw.videoRange == 256 ? 256 : 1024;
      break;
    case kSensorType356177:
      id.videoFullScale = hw.videoRange == 256 ? 256 : 1024;
      break;
    default:
      SetHwDescriptionLine(app, 0, "No information avialable!");
      for (int line = 1; line < kHwDescriptionLines; ++line) {
        SetHwDescriptionLine(app, line, std::string(25, ' '));
      }
      SetMmIndicatorPrecision(ui, 1);
      id.mmDecimals = 1;
      id.videoFullScale = 1024;
      id.hardwareTypeNo = 0;
      break;
  }
  id.minPixel = 1;
  id.maxPixel = static_cast<uint16_t>(hw.pixelCount);
}

}  // namespace

std::span<const SensorFamily> ForeignFamilies() { return kForeignFamilies; }

FirmwareTokens SplitFirmwareInfo(const std::string& info) {
  FirmwareTokens t;
  size_t pos = 0;
  t.t1 = NextToken(info, pos, '.');
  t.t2 = NextToken(info, pos, '.');
  t.t3 = NextToken(info, pos, ' ');
  t.t4 = NextToken(info, pos, ' ');
  return t;
}

std::string ComposeFirmwareType(const std::string& info) {
  const FirmwareTokens t = SplitFirmwareInfo(info);
  return Cut(t.t1 + "." + t.t2 + "   " + t.t4);
}

// The length is capped before the scan, so a payload without a zero byte is still read no further
// than the limit.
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

// The whole table is rewritten at pixelCount / 256 pixels per sample: 512 puts sample 10 at 20.0,
// 4096 puts it at 160.0. Callers must go on with the returned count, or it may disagree with the
// axis.
int BuildPixelAxis(int pixelCount, AxisTable& axis) {
  if (!IsKnownPixelCount(pixelCount)) pixelCount = 1024;
  for (size_t i = 0; i < axis.size(); ++i) {
    axis[i] = static_cast<double>(i) * pixelCount / 256.0;
  }
  return pixelCount;
}

LinkResult CheckEcho(App& app) {
  LinkSession& s = app.session;
  const LinkResult result = app.link.Request(cmd::kEcho);
  if (result) {
    // The reply carries the serial number in its header parameter. It is held as a signed 16-bit
    // value, so 40000 becomes -25536.
    app.identity.hw.serialNumber = static_cast<int16_t>(s.lastHeader.parameter);
    s.statusText = "Echo Check - Line Ok!";
  } else {
    // Nothing (or too little) in time is a sensor that does not answer;
    // bytes that make no header are a line that is not in sync.
    s.statusText = result.error() == LinkError::Timeout
                       ? ByTransport(app, kTextTimeoutRs232, kTextTimeoutTcp)
                       : "read error - not sync byte 0x55!";
  }
  ReportLinkStatus(app);
  return result;
}

Result<uint16_t> ReadFirmwareInfo(App& app) {
  LinkSession& s = app.session;
  IdentityState& id = app.identity;
  // The frame is built first and sent only by ExchangeFrame below, so the waiting texts are set
  // before the wait begins. The count sent is the header alone, as the request has no payload.
  app.link.BuildFrame(cmd::kFirmwareInfo, 0);
  app.ui.SetCtrlText(kStatusLine, "Waiting for firmware info ...");
  app.ui.AppendTextBox(kConnectionLog, "Waiting for firmware info ...\n");
  if (const LinkResult done = app.link.ExchangeFrame(static_cast<uint16_t>(kHeaderSize)); !done) {
    s.statusText = "Timeout - reading firmware info!";
    return done.error();
  }
  // Up to 72 bytes are taken whatever length the reply declares. The length is judged by
  // RunIdentification, after the identity fields here have been written.
  id.firmwareInfoText = FirmwareInfoFromPayload(s.Payload(), kIdentityTextMax);
  id.hw.serialNumber = static_cast<int16_t>(s.lastHeader.parameter);
  id.firmwareType = ComposeFirmwareType(id.firmwareInfoText);
  s.statusText = id.firmwareType;
  app.ui.SetCtrlAttrText(kStatusLine, Attr::Tooltip, id.firmwareInfoText);
  return s.lastHeader.length;
}

LinkResult ReadHardwareInfo(App& app) {
  LinkSession& s = app.session;
  IdentityState& id = app.identity;
  // A hardware reply too short for the record would fill it up with the
  // zeros of the cleared buffer: a broken reply, not a sensor of pixel
  // count 0.
  LinkResult result = app.link.Request(cmd::kHardwareInfo);
  if (result && s.lastHeader.command == cmd::kHardwareInfo && s.lastHeader.length < kHardwareInfoSize) {
    result = LinkError::ShortReply;
  }
  if (result) {
    id.hw = DecodeHardwareInfo(s.Payload());
  } else {
    s.statusText = "Timeout-RS-232...";
  }
  // Runs after a failed request too, so the record kept from before also ends up with at least 256
  // pixels. A reported 100 becomes 256, which is a known count.
  if (id.hw.pixelCount < 256) id.hw.pixelCount = 256;
  if (!result) return result;
  // Only a genuine hardware reply changes what the displays derive from it.
  if (s.lastHeader.command != cmd::kHardwareInfo) return result;

  app.ui.SetAxisRange("GRAPHVideo", Axis::X, 1.0, id.hw.pixelCount);
  // Must come before ApplySensorType, which copies this count to maxPixel. A reported 1000 is not
  // a known count, so 1024 is stored and sample 10 lies at 40.0.
  id.hw.pixelCount = static_cast<int16_t>(BuildPixelAxis(id.hw.pixelCount, id.pixelAxis));
  ApplySensorType(app);
  // The calibration record held now: this sensor's own page is read later.
  UpdateMmScale(app, app.calib.record.umSlope);
  ApplyDisplayUnit(app, AxisLabelDecimals::Set);
  return result;
}

namespace {

// Steps 1 to 10 of the identification; every failing step leaves at once.
// `log` collects what goes into connectionLog at the end.
Identification RunIdentification(App& app, std::string& log) {
  LinkSession& s = app.session;
  IdentityState& id = app.identity;
  Platform& ui = app.ui;

  // Whatever the controls show came from no sensor on this link yet.
  app.params.sensorSetRead = false;
  if (!CheckEcho(app)) {
    ui.SetActiveTabPage(kMainTab, kTabConnection);
    // The echo step has logged its text already.
    log.clear();
    ui.SetCtrlAttr("CBTNAcceptComSetting", Attr::Dimmed, 1);
    ShowLinkFault(app, 1);
    id.sensorUnusable = 1;
    return Identification::NotIdentified;
  }
  // Events are served during these 50 ms, so callbacks can run in the middle of the
  // identification.
  ui.DelayWithEventProcessing(0.05);

  // A failed exchange is caught before value() is read. Both cases get the same text, which
  // replaces the one ReadFirmwareInfo left.
  if (const Result<uint16_t> info = ReadFirmwareInfo(app);
      !info || info.value() < kFirmwareInfoMinLength) {
    s.statusText = "Timeout/Error reading firmware-info!";
    return Identification::NotIdentified;
  }

  // Only the family name counts: "TORIX-CAMX..." is one of ours.
  const bool ownFamily = StartsWith(id.firmwareType, kOwnFamilyPrefix);
  // A first verdict from the prefix alone; a matching foreign family then replaces the fault
  // value, which for "VEN12" goes back to 0. sensorUnusable is not touched by the loop, so such a
  // sensor is still refused.
  ShowLinkFault(app, ownFamily ? 0 : 1);
  id.sensorUnusable = ownFamily ? 0 : 1;
  for (const SensorFamily& family : kForeignFamilies) {
    if (!StartsWith(id.firmwareType, family.prefix)) continue;
    ShowLinkFault(app, family.linkFault);
    ui.MessagePopup(kPopupTitle, family.popupText);
    s.statusText = family.statusText;
    log = id.firmwareType + "\n";
    // Written at once, so the advice stands in the log before the firmware type, which
    // IdentifySensor appends later.
    ui.AppendTextBox(kConnectionLog, s.statusText + "\n");
  }
  // Also stops a family found in neither list, for which the loop has raised no popup.
  if (id.sensorUnusable == 1) return Identification::NotIdentified;

  if (!ReadHardwareInfo(app)) {
    s.statusText = "Error reading HARDWARE-info!";
    id.sensorUnusable = 1;
    return Identification::NotIdentified;
  }

  // Both limits are accepted: 400 and 409 pass, 399 takes the older-firmware branch and 410 the
  // newer one.
  const int16_t version = id.hw.firmwareVersion;
  if (version < kFirmwareVersionMin || version > kFirmwareVersionMax) {
    if (version < kFirmwareVersionMin) {
      ui.MessagePopup(kPopupTitle,
                      "Incompatible firmware detected!\nPlease use TORIX-RL-Scope software "
                      "version 3.xx !");
      s.statusText = "Please use TORIX-RL-Scope Version 3.xx !";
    } else {
      ui.MessagePopup(kPopupTitle,
                      "Incompatible or newer firmware detected!\nPlease use TORIX-LineView "
                      "software version V4.1 or higher !");
      s.statusText = "Please use TORIX-LineView Version V4.1 or higher !";
    }
    log = id.firmwareType + "\n";
    ShowLinkFault(app, 1);
    id.sensorUnusable = 1;
    return Identification::NotIdentified;
  }

  uint8_t page[kCalibrationRecordSize] = {};
  // Gets a result of its own, since family, hardware and version have been accepted by now. The
  // calibration record keeps its former contents and the parameters are not requested.
  if (!XflashReadCalibPage(app, page, kCalibrationRecordSize)) {
    s.statusText = "Error reading Xflash-Data";
    return Identification::CalibPageUnread;
  }
  CalibState& calib = app.calib;
  calib.record = DecodeCalibrationRecord(page);
  // umSlope counts in steps of 1/16384, so 8192 gives a slope of 0.5.
  calib.currentSlope = calib.record.umSlope / 16384.0;
  ShowCalibRecordFields(app, calib.record, calib.currentSlope);
  ShowHwDescription(app, static_cast<int32_t>(calib.record.hwType),
                    static_cast<int32_t>(calib.record.objectiveCode), calib.currentSlope,
                    calib.record.fieldSizeUm / 1000.0, calib.record.objectDistanceUm / 1000.0);

  (void)ReceiveParaFrame(app, kTargetRam);  // a failed read is told by sensorSetRead below
  // Saved before the firmware type overwrites statusText, because the log needs the reason if the
  // read failed.
  const std::string readText = s.statusText;

  s.statusText = id.firmwareType;
  log = id.firmwareType + "\nSerial-No:" + std::to_string(id.hw.serialNumber) + "\n";
  id.sensorUnusable = 0;
  // The flag was cleared at the start, so a parameter set read from an earlier sensor cannot pass
  // for this one's. The result stays Identified either way.
  if (!app.params.sensorSetRead) {
    // The sensor is identified, but the controls still hold values that are
    // not its own: the failed read stays in view, in red, with what to do.
    log += readText + "\n" + kTextParaNotRead + "\n";
    s.statusText = kTextParaNotRead;
    ui.SetCtrlAttr(kStatusLine, Attr::TextColor, kRed);
    ui.SetCtrlAttr(kConnectionLog, Attr::TextColor, kRed);
  }
  return Identification::Identified;
}

}  // namespace

// Every way out of RunIdentification comes through here, so a new early return there only has to
// set statusText and, if wanted, log. An empty log still adds a line break.
Identification IdentifySensor(App& app) {
  std::string log;
  const Identification result = RunIdentification(app, log);
  ShowStatus(app);
  app.ui.AppendTextBox(kConnectionLog, log + "\n");
  return result;
}

}  // namespace torix
