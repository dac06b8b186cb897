// The identification sequence: echo, firmware, family, hardware, version,
// calibration page, parameters.
#include "connection/identification.h"

#include <gtest/gtest.h>

#include <functional>

#include "link_rig.h"
#include "params/parameter_transfer.h"
#include "protocol/commands.h"
#include "tests/support/link_result_print.h"

namespace torix {
namespace {

using sim::Fault;
using testing::LinkRig;

constexpr uint32_t kRed = 0xFF0000;

// The text is cut into four tokens: two ended by a dot, then two ended by a blank. The type is the
// first, a dot, the second, three blanks and the fourth. In "TORIX-CAM.V4.02 17.03.2016 X" the
// third token, "02", is left out. Missing tokens are empty, but the dot and the blanks stay.
TEST(FirmwareText, SplitsLikeACTokenizer) {
  const struct {
    const char* info;
    const char* type;
  } cases[] = {
      {"TORIX-CAM.V4.02 17.03.2016 X", "TORIX-CAM.V4   17.03.2016"},
      {"TORIX-CAM.V4.02  17.03.2016", "TORIX-CAM.V4   17.03.2016"},  // runs of blanks skipped
      {"..A..B C D", "A.B C D   "},                                  // and runs of dots
      {"NOSEPARATORS", "NOSEPARATORS.   "},
      {"", ".   "},
  };
  for (const auto& c : cases) EXPECT_EQ(ComposeFirmwareType(c.info), c.type) << c.info;
  const FirmwareTokens t = SplitFirmwareInfo("TORIX-CAM.V4.02 17.03.2016 X");
  EXPECT_EQ(t.t3, "02");
}

TEST(FirmwareText, EndsAtZeroOrAfter72Characters) {
  // The 80 characters hold no terminating zero, so the limit of 72 alone ends the text. With a
  // zero at index 5 the first five characters remain.
  std::vector<uint8_t> payload(80, 'A');
  EXPECT_EQ(FirmwareInfoFromPayload(payload.data(), payload.size()).size(), 72u);
  payload[5] = 0;
  EXPECT_EQ(FirmwareInfoFromPayload(payload.data(), payload.size()), "AAAAA");
}

// A rig with its serial port already open. Scripted faults given in the config are not used up by
// opening: the first entry meets the echo, the first exchange of the identification.
struct IdentifyRig : LinkRig {
  explicit IdentifyRig(sim::SensorConfig config = {}) : LinkRig(std::move(config)) {
    OpenSerial();
    ui.SetCtrlText("connectionLog", "");  // only the identification's lines count below
  }
};

TEST(Identification, IdentifiedSensorFillsIdentityCalibrationAndLog) {
  sim::SensorConfig config;
  auto& cal = config.calibration;
  cal.objectiveCode = 571536;
  // The slope is kept as a fixed-point number with 16384 steps to the micrometre, so this raw
  // value reads back as 100.0.
  cal.umSlope = 100 * 16384;
  // Lengths are stored in micrometres and shown in millimetres: 400000 becomes 400.0 and the
  // 800500 below becomes 800.5.
  cal.fieldSizeUm = 400000;
  cal.objectDistanceUm = 800500;
  cal.xfSize = 1024;
  // The hardware record and the calibration record each carry a serial number. Both are 1234 by
  // default, so this one is changed to show which record feeds the log (4321) and which the
  // calibSerialNo control (1234).
  config.hardware.serialNumber = 4321;
  IdentifyRig rig(config);
  // Starting from 1 proves that a successful run clears the mark; a fresh 0 would pass without it.
  rig.app.identity.sensorUnusable = 1;

  ASSERT_EQ(IdentifySensor(rig.app).error(), IdentifyError::None);
  const IdentityState& id = rig.app.identity;
  EXPECT_EQ(id.sensorUnusable, 0);
  EXPECT_EQ(id.firmwareType, "TORIX-CAM.V4   17.03.2016");
  EXPECT_EQ(rig.Status(), "TORIX-CAM.V4   17.03.2016");
  EXPECT_EQ(rig.ui.GetCtrlAttrText("statusLine", Attr::Tooltip), "TORIX-CAM.V4.02 17.03.2016 SIM");
  // The serial number comes last from the hardware record.
  EXPECT_EQ(rig.Log(), (std::vector<std::string>{"Echo Check - Line Ok!",
                                                 "Waiting for firmware info ...",
                                                 "TORIX-CAM.V4   17.03.2016", "Serial-No:4321",
                                                 ""}));

  EXPECT_EQ(rig.app.calib.record.objectiveCode, 571536u);
  EXPECT_DOUBLE_EQ(rig.app.calib.currentSlope, 100.0);
  EXPECT_EQ(rig.ui.GetCtrlInt("calibSerialNo"), 1234);
  EXPECT_EQ(rig.ui.GetCtrlInt("calibObjective"), 571536);
  EXPECT_EQ(rig.ui.GetCtrlInt("calibLookupSize"), 1024);
  EXPECT_DOUBLE_EQ(rig.ui.GetCtrlDouble("calibSlope"), 100.0);
  EXPECT_DOUBLE_EQ(rig.ui.GetCtrlDouble("calibObjectDistance"), 800.5);
  EXPECT_DOUBLE_EQ(rig.ui.GetCtrlDouble("calibFieldSize"), 400.0);
  EXPECT_EQ(rig.ui.TextBoxLines("hwDescriptionText"),
            (std::vector<std::string>{" ----- TORIX-CAM-512-CL -----",
                                      " image field-size: 400.000000 [mm]",
                                      " object distance:  800.500000 [mm]",
                                      " objective-type:   ZO-R-1.4/35mm",
                                      " resolution +/-:   100.000000 [\u00b5m]"}));
  // A control name the sequence used but the window doesn't have would be listed here.
  EXPECT_TRUE(rig.ui.UnknownControls().empty());
}

// What the identification reads reaches the window in the order it was read:
// the calibration record's fields first, the sensor's parameter set after
// its own exchange, never the other way round.
TEST(Identification, TheWindowShowsTheCalibrationRecordBeforeTheParameterSet) {
  sim::SensorConfig config;
  config.calibration.serialNo = 4711;
  config.ram.teachValue = 600;
  IdentifyRig rig(config);
  // Both controls start from 0, so that the first entry is known and each later one stands for a
  // value that was read.
  rig.ui.SetCtrlInt("calibSerialNo", 0);
  rig.ui.SetCtrlInt("NEDITTeach", 0);
  std::vector<std::string> shown;  // each change of the two, as the screen showed it
  // The probe posts itself again 1 ms ahead and thus runs in the event passes the sequence makes
  // while it waits. It sees the controls at the moments when a user could, and keeps an entry only
  // when one of the two values has changed.
  std::function<void()> look = [&] {
    const std::string now = "record " + std::to_string(rig.ui.GetCtrlInt("calibSerialNo")) +
                            ", setpoint " + std::to_string(rig.ui.GetCtrlInt("NEDITTeach"));
    if (shown.empty() || shown.back() != now) shown.push_back(now);
    rig.ui.Post(look, 0.001);
  };
  look();

  ASSERT_EQ(IdentifySensor(rig.app).error(), IdentifyError::None);
  // This last look catches a change made after the final event pass.
  look();
  // The list is compared whole, so a moment with the setpoint already at 600 and the record still
  // at 0 would show up as a wrong entry.
  EXPECT_EQ(shown, (std::vector<std::string>{"record 0, setpoint 0", "record 4711, setpoint 0",
                                             "record 4711, setpoint 600"}));
}

// One row per way the sequence can stop, and the firmware versions at the
// edges of the accepted range.
TEST(Identification, EachFailingStepReportsAndMarksTheSensor) {
  using enum IdentifyError;
  // Scripted faults are taken one per exchange, in order: None, None, NoReply lets the echo and
  // the firmware info through and loses the hardware reply. Of the versions, 399 is below the
  // accepted range, 409 is its highest and 410 is above. A failed calibration page still clears
  // the unusable mark, because the sensor has been accepted by then.
  const struct {
    const char* name;
    std::function<void(sim::SensorConfig&)> setUp;
    IdentifyError result;
    const char* status;
    int32_t unusable;  // sensorUnusable was 1 before
    const char* popup;  // "" = none
    bool red;
  } cases[] = {
      {"echo unanswered", [](auto& c) { c.scriptedFaults = {Fault::NoReply}; }, NoAnswer,
       "Timeout RS232-Line!", 1, "", true},
      {"echo out of sync", [](auto& c) { c.scriptedFaults = {Fault::BadHeaderCrc}; }, NoAnswer,
       "read error - not sync byte 0x55!", 1, "", true},
      {"firmware info", [](auto& c) { c.scriptedFaults = {Fault::None, Fault::NoReply}; }, FirmwareUnread,
       "Timeout/Error reading firmware-info!", 1, "", false},
      {"RL family", [](auto& c) { c.firmwareInfo = "TORIX-RL.V3.10 01.02.2012 X"; }, ForeignFamily,
       "Please use TORIX-RL-Scope software version!", 1,
       "Incompatible hardware detected!\nPlease use TORIX-RL-Scope software version!", true},
      {"LT family", [](auto& c) { c.firmwareInfo = "TORIX-LT.V1.00 01.02.2012 X"; }, ForeignFamily,
       "Please use TORIX-LT-Scope software version!", 1,
       "Incompatible hardware detected!\nPlease use TORIX-LT-Scope software version!", true},
      {"TB family", [](auto& c) { c.firmwareInfo = "TORIX-TB.V1.00 01.02.2012 X"; }, ForeignFamily,
       "Please use TORIX-TB-Scope software version!", 1,
       "Incompatible hardware detected!\nPlease use TORIX-TB-Scope software version!", true},
      {"VEN12 family", [](auto& c) { c.firmwareInfo = "VEN12.V4.00 01.02.2012 X"; }, ForeignFamily,
       "Please use VEN-TOOL-V4.x software!", 1,
       "Voltamir VEN-TOOL firmware-version detected!\nPlease use VEN-TOOL-V4.x software!",
       false},
      {"ORBALIN family", [](auto& c) { c.firmwareInfo = "ORBALIN.V2.00 01.02.2012 X"; }, ForeignFamily,
       "Please use ORBALIN-Scope software version!", 1,
       "Incompatible hardware detected!\nPlease use ORBALIN-Scope software version!", true},
      {"unknown family", [](auto& c) { c.firmwareInfo = "ACME.V1.00 01.02.2012 X"; }, ForeignFamily,
       "ACME.V1   01.02.2012", 1, "", true},
      {"family name only", [](auto& c) { c.firmwareInfo = "TORIX-CAMX.V4.02 17.03.2016"; }, None,
       "TORIX-CAMX.V4   17.03.2016", 0, "", false},
      {"hardware info",
       [](auto& c) { c.scriptedFaults = {Fault::None, Fault::None, Fault::NoReply}; }, HardwareUnread,
       "Error reading HARDWARE-info!", 1, "", false},
      {"version 399", [](auto& c) { c.hardware.firmwareVersion = 399; }, UnsupportedFirmware,
       "Please use TORIX-RL-Scope Version 3.xx !", 1,
       "Incompatible firmware detected!\nPlease use TORIX-RL-Scope software version 3.xx !",
       true},
      {"version 410", [](auto& c) { c.hardware.firmwareVersion = 410; }, UnsupportedFirmware,
       "Please use TORIX-LineView Version V4.1 or higher !", 1,
       "Incompatible or newer firmware detected!\nPlease use TORIX-LineView software version "
       "V4.1 or higher !",
       true},
      {"version 409", [](auto& c) { c.hardware.firmwareVersion = 409; }, None,
       "TORIX-CAM.V4   17.03.2016", 0, "", false},
      {"calibration page",
       [](auto& c) { c.scriptedFaults = {Fault::None, Fault::None, Fault::None, Fault::NoReply}; },
       CalibPageUnread, "Error reading Xflash-Data", 0, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IdentifyRig rig;
    // The sensor is changed after the port is open and before the first exchange, so the row's
    // setting applies to the whole sequence.
    c.setUp(rig.sensor.Config());
    rig.app.identity.sensorUnusable = 1;
    const Identification result = IdentifySensor(rig.app);
    EXPECT_EQ(result.error(), c.result);
    EXPECT_EQ(rig.Status(), c.status);
    // The result carries the same words as the status line when a step fails, and no text on
    // success. A caller can show the reason without reading the control.
    EXPECT_EQ(result.text(), result ? "" : c.status);
    EXPECT_EQ(rig.app.identity.sensorUnusable, c.unusable);
    const auto& popups = rig.ui.Messages();
    // An empty string means no popup, so its first character decides which check applies.
    if (*c.popup) {
      ASSERT_EQ(popups.size(), 1u);
      EXPECT_EQ(popups[0].title, "Attention !!!");
      EXPECT_EQ(popups[0].text, c.popup);
    } else {
      EXPECT_TRUE(popups.empty());
    }
    // Both sides are booleans, so a row without red also fails if the status line turns red.
    EXPECT_EQ(rig.ui.GetCtrlAttr("statusLine", Attr::TextColor) == kRed, c.red);
  }
}

TEST(Identification, FailedEchoShowsTheConnectionTabAndDimsAccept) {
  IdentifyRig rig;
  rig.sensor.Config().scriptedFaults = {Fault::NoReply};
  // The test starts on another tab; otherwise the switch to the connection tab could not be seen.
  rig.ui.SetActiveTabPage(kMainTab, kTabEvaluation);
  EXPECT_EQ(IdentifySensor(rig.app).error(), IdentifyError::NoAnswer);
  EXPECT_EQ(rig.ui.GetActiveTabPage(kMainTab), kTabConnection);
  EXPECT_TRUE(rig.Dimmed("CBTNAcceptComSetting"));
  EXPECT_TRUE(rig.Dimmed("BTNRun"));
}

// Nothing received is a time-out, said in the transport's words, and said
// once.
TEST(Identification, UnansweredEchoIsATimeOutLoggedOnce) {
  for (const bool tcp : {false, true}) {
    SCOPED_TRACE(tcp ? "TCP" : "RS-232");
    // The plain LinkRig is used because IdentifyRig has already opened the serial port in its
    // constructor, which would spoil the TCP round.
    LinkRig rig;
    if (tcp) {
      rig.ConnectTcp();
    } else {
      rig.OpenSerial();
    }
    rig.ui.SetCtrlText("connectionLog", "");
    rig.sensor.Config().scriptedFaults = {Fault::NoReply};
    EXPECT_EQ(IdentifySensor(rig.app).error(), IdentifyError::NoAnswer);
    const std::string text = tcp ? "Timeout TCP-Server-error!" : "Timeout RS232-Line!";
    EXPECT_EQ(rig.Status(), text);
    // The log adds the address or port and the time waited, 2 s for TCP and 1.5 s for the serial
    // line. The status line shows the text without them.
    const std::string cause = tcp ? " (10.0.0.5:5000: no answer for 2 s)" : " (COM1: no answer for 1.5 s)";
    // Comparing the whole log makes a second report of the same time-out fail the test.
    EXPECT_EQ(rig.Log(), (std::vector<std::string>{text + cause, ""}));
  }
}

// A sensor in its triggered output mode sends a frame at each trigger, in
// the middle of the identification's exchanges.
TEST(Identification, SensorSendingTriggeredFramesIsIdentifiedEveryTime) {
  for (const bool tcp : {false, true}) {
    SCOPED_TRACE(tcp ? "TCP" : "RS-232");
    sim::SensorConfig config;
    config.ram.rs232Mode = 1;
    // A trigger each millisecond makes it likely that frames nobody asked for fall between a
    // request and its reply.
    config.triggerPeriodS = 0.001;
    LinkRig rig(config);
    // The rig and its sensor live through all 20 runs while the link is opened and released in
    // each, so a later run also has to cope with whatever the earlier ones left behind.
    for (int run = 0; run < 20; ++run) {
      if (tcp) {
        rig.ConnectTcp();
      } else {
        rig.OpenSerial();
      }
      ASSERT_EQ(IdentifySensor(rig.app).error(), IdentifyError::None)
          << "run " << run << ": " << rig.Status();
      // The error None alone doesn't prove that the parameter set was read, since a lost reply to
      // that last step still counts as identified. This flag does.
      EXPECT_TRUE(rig.app.params.sensorSetRead);
      // The version comes from the hardware record, so a triggered frame taken for that reply
      // would give another number.
      EXPECT_EQ(rig.app.identity.hw.firmwareVersion, 402);
      ReleaseLink(rig.app);
    }
  }
}

// One lost reply to the parameter read: the sensor is identified, but the
// controls hold no values of it, and Send would write them over its own.
TEST(Identification, UnreadParameterSetIsShownAndRefusesSendUntilGet) {
  sim::SensorConfig config;
  config.ram.teachValue = 300;
  config.ram.power = 500;
  // Echo, firmware, hardware and calibration page answer; the set read not.
  config.scriptedFaults = {Fault::None, Fault::None, Fault::None, Fault::None, Fault::NoReply};
  IdentifyRig rig(config);
  rig.ui.SetCtrlInt("RBTRam", 1);

  // Losing the parameter set is not an identification error; it is told by sensorSetRead, the
  // status line and the red text instead.
  ASSERT_EQ(IdentifySensor(rig.app).error(), IdentifyError::None);
  EXPECT_FALSE(rig.app.params.sensorSetRead);
  EXPECT_EQ(rig.Status(), kTextParaNotRead);
  EXPECT_EQ(rig.ui.GetCtrlAttr("statusLine", Attr::TextColor), kRed);
  EXPECT_EQ(rig.ui.GetCtrlAttr("connectionLog", Attr::TextColor), kRed);
  // The lost reply leaves two lines: the transport's time-out with its cause, then the message
  // that the parameters were not read.
  EXPECT_EQ(rig.Log(), (std::vector<std::string>{"Echo Check - Line Ok!",
                                                 "Waiting for firmware info ...",
                                                 "TORIX-CAM.V4   17.03.2016", "Serial-No:1234",
                                                 "Timeout-RS-232... (COM1: no answer for 1.5 s)", kTextParaNotRead, ""}));

  // The count of writes is taken just before Send, so that the refusal can be shown to come before
  // a byte leaves the PC.
  const size_t writes = rig.ui.Serial(1).writes.size();
  rig.ui.Click("BTNSend");
  EXPECT_EQ(rig.Status(), kTextParaNotRead);
  EXPECT_EQ(rig.ui.Serial(1).writes.size(), writes);  // nothing went out
  EXPECT_EQ(rig.sensor.Config().ram.teachValue, 300);
  EXPECT_EQ(rig.sensor.Config().ram.power, 500);

  // A successful Get fills the controls with the sensor's own values, sets sensorSetRead and turns
  // the text black again. From then on Send is allowed, and it returns the same 300 to the sensor.
  rig.ui.Click("BTNGet");
  EXPECT_EQ(rig.Status(), "Parameter-frame received! - Line Ok!");
  EXPECT_TRUE(rig.app.params.sensorSetRead);
  EXPECT_EQ(rig.ui.GetCtrlAttr("statusLine", Attr::TextColor), 0x000000u);
  rig.ui.Click("BTNSend");
  EXPECT_EQ(rig.Status(), "Transmission successful - Line Ok!");
  EXPECT_EQ(rig.sensor.Config().ram.teachValue, 300);  // what Get showed went back
}

TEST(Identification, ForeignFamilyIsLoggedWithItsFirmwareType) {
  IdentifyRig rig;
  rig.sensor.Config().firmwareInfo = "TORIX-RL.V3.10 01.02.2012 X";
  const Identification refused = IdentifySensor(rig.app);
  EXPECT_EQ(refused.error(), IdentifyError::ForeignFamily);
  // A refusal means the sensor answered and is of the wrong kind. An unread reply, as in the next
  // test, is not a refusal.
  EXPECT_TRUE(IsRefusal(refused.error()));
  EXPECT_EQ(refused.text(), "Please use TORIX-RL-Scope software version!");
  const auto log = rig.Log();
  // The checks below count back from the end; with fewer than three lines the unsigned index would
  // wrap round.
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[log.size() - 3], "Please use TORIX-RL-Scope software version!");
  EXPECT_EQ(log[log.size() - 2], "TORIX-RL.V3   01.02.2012");
  EXPECT_EQ(log.back(), "");
}

TEST(Identification, ShortFirmwareReplyFailsAlthoughTheExchangeSucceeded) {
  LinkRig rig;
  // Port 2 has no sensor model attached. A result of 0 makes it open all the same, and the test
  // supplies the replies itself.
  rig.ui.SetComOpenResult(2, 0);
  rig.OpenSerial(2);
  // 71 characters are one short of the 72 the firmware text takes.
  const std::vector<uint8_t> text(71, 'T');
  // The replies are timed apart: the echo's comes at 0.01 s and the firmware's at 0.2 s, so the
  // second is not yet there while the echo is being handled.
  rig.ReplyLater(2, MakeFrame(cmd::kEcho, 7), 0.01);
  rig.ReplyLater(2, MakeFrame(cmd::kFirmwareInfo, 7, text.data(), 71), 0.2);
  const Identification unread = IdentifySensor(rig.app);
  EXPECT_EQ(unread.error(), IdentifyError::FirmwareUnread);
  EXPECT_FALSE(IsRefusal(unread.error())) << "an unreadable answer may read next time";
  // The short text is kept in the identity even though the step fails.
  EXPECT_EQ(rig.app.identity.firmwareInfoText, std::string(71, 'T'));
  EXPECT_EQ(rig.Status(), "Timeout/Error reading firmware-info!");
}

// The reported count is brought to a supported size: 100 and -5 become 256, and 1000 becomes 1024.
// The axis has 256 points, so its step is the used count divided by 256. For 1024 pixels the step
// is 4 and the last point is 255 * 4 = 1020.
TEST(HardwareInfo, PixelCountFixesThePixelAxis) {
  const struct {
    int16_t reported;
    int16_t used;
    double axis1;
    double axis255;
  } cases[] = {
      {100, 256, 1, 255},       {256, 256, 1, 255},     {768, 768, 3, 765},
      {1000, 1024, 4, 1020},    {4096, 4096, 16, 4080}, {16384, 16384, 64, 16320},
      {-5, 256, 1, 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reported);
    LinkRig rig;
    rig.OpenSerial();
    rig.sensor.Config().hardware.pixelCount = c.reported;
    ASSERT_TRUE(ReadHardwareInfo(rig.app).ok());
    const IdentityState& id = rig.app.identity;
    EXPECT_EQ(id.hw.pixelCount, c.used);
    EXPECT_EQ(id.pixelAxis[0], 0.0);
    EXPECT_EQ(id.pixelAxis[1], c.axis1);
    EXPECT_EQ(id.pixelAxis[255], c.axis255);
    EXPECT_EQ(id.minPixel, 1);
    // Pixels are numbered from 1 for the limits, while the axis starts at 0.
    EXPECT_EQ(id.maxPixel, c.used);
    const auto& x = rig.ui.Graph("GRAPHVideo").axes.at(Axis::X);
    EXPECT_EQ(x.max, c.used);
  }
}

// The sensor type picks the full scale used when the reported video range is 0: 256 for 356120,
// but 1024 for 356121. An unknown type gets 1024 even if it reports 256. For 356121 the article
// code decides whether a description is written; with 571490 the box stays as it was.
TEST(HardwareInfo, SensorTypeSetsVideoScaleAndDescription) {
  const struct {
    uint32_t type;
    uint32_t article;
    int16_t videoRange;
    uint16_t fullScale;
    const char* line0;  // "" = left as it was
    uint16_t hardwareTypeNo;
    double minExposureMs;
  } cases[] = {
      {356120, 571490, 1024, 1024, "-------- S9226  --------", 3, 0.0},
      {356120, 571490, 0, 256, "-------- S9226  --------", 3, 0.0},
      {356121, 571745, 256, 256, " ----- TORIX-CAM-512-CL -----", 3, 1.4},
      {356121, 571490, 0, 1024, "", 3, 1.4},
      {356177, 571490, 256, 256, "", 3, 0.0},
      {356177, 571490, 1024, 1024, "", 3, 0.0},
      {123456, 571490, 256, 1024, "No information avialable!", 0, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.article));
    LinkRig rig;
    rig.OpenSerial();
    auto& hw = rig.sensor.Config().hardware;
    hw.sensorTypeCode = c.type;
    hw.articleCode = c.article;
    hw.videoRange = c.videoRange;
    ASSERT_TRUE(ReadHardwareInfo(rig.app).ok());
    const IdentityState& id = rig.app.identity;
    EXPECT_EQ(id.videoFullScale, c.fullScale);
    EXPECT_EQ(id.hardwareTypeNo, c.hardwareTypeNo);
    EXPECT_DOUBLE_EQ(id.minExposureMs, c.minExposureMs);
    EXPECT_EQ(rig.ui.GetTextBoxLine("hwDescriptionText", 0), c.line0);
    // The target switch follows the sensor type alone and is on just for 356121.
    EXPECT_EQ(rig.ui.GetCtrlInt("BINSWTarget"), c.type == 356121 ? 1 : 0);
  }
}

TEST(HardwareInfo, UnknownTypeBlanksTheDescription) {
  LinkRig rig;
  rig.OpenSerial();
  rig.sensor.Config().hardware.sensorTypeCode = 1;
  ASSERT_TRUE(ReadHardwareInfo(rig.app).ok());
  // The notice is 25 characters long, and the other four lines are filled with as many blanks, so
  // no text of an earlier sensor stays visible.
  const std::string blanks(25, ' ');
  EXPECT_EQ(rig.ui.TextBoxLines("hwDescriptionText"),
            (std::vector<std::string>{"No information avialable!", blanks, blanks, blanks, blanks}));
  EXPECT_EQ(rig.ui.GetCtrlAttr("teachMmDisplay", Attr::Precision), 1);
}

TEST(HardwareInfo, MillimetreScaleAndDisplayUnitFollowTheSwitch) {
  for (int unit : {0, 1}) {
    SCOPED_TRACE(unit);
    LinkRig rig;
    rig.OpenSerial();
    // The slope comes from the record held by the program, so it must be set before the hardware
    // is read: 4096000 / 16384 = 250 µm, or 0.25 mm.
    rig.app.calib.record.umSlope = 4096000;  // 250 µm per pixel
    rig.ui.SetCtrlInt("unitSwitch", unit);
    ASSERT_TRUE(ReadHardwareInfo(rig.app).ok());  // 1024 pixels
    const ParameterState& p = rig.app.params;
    EXPECT_DOUBLE_EQ(p.mmPerPixel, 0.25);
    EXPECT_DOUBLE_EQ(p.mmAxis[255], 1020 * 0.25);
    // The field size is the last point of the axis, 1020 * 0.25 = 255 mm, and not 1024 * 0.25 =
    // 256.
    EXPECT_DOUBLE_EQ(p.fieldSizeMm, 255.0);
    EXPECT_EQ(p.mmMode, unit);
    const auto& x = rig.ui.Graph("GRAPHVideo").axes.at(Axis::X);
    EXPECT_EQ(x.precision, unit ? 1 : 0);
    // Only the display changes with the switch; the millimetre values above are computed in both
    // positions. In pixels the graph ends at the pixel count, in millimetres at the field size.
    EXPECT_EQ(x.max, unit ? 255.0 : 1024.0);
    EXPECT_EQ(rig.ui.GetCtrlText("axisLabel"),
              unit ? "Linear-image-sensor [mm]" : "linear-image-sensor [pixel]");
  }
}

TEST(HardwareInfo, ReplyCodeDecidesWhatIsTaken) {
  // An error reply fails in the exchange; the pixel count is still clamped.
  {
    LinkRig rig;
    rig.OpenSerial();
    // A count outside the supported sizes is put in beforehand, so that the 256 below can come
    // from the clamping alone and not from a reply.
    rig.app.identity.hw.pixelCount = 100;
    rig.sensor.Config().scriptedFaults = {Fault::ErrorReply2};
    // The error code tells the cause more exactly than the text: an error reply is reported as
    // ReduceBaud, yet the session's status text is the one for a time-out.
    EXPECT_EQ(ReadHardwareInfo(rig.app).error(), LinkError::ReduceBaud);
    EXPECT_EQ(rig.app.session.statusText, "Timeout-RS-232...");
    EXPECT_EQ(rig.app.identity.hw.pixelCount, 256);
  }
  // A hardware reply too short for the record fails and takes nothing.
  {
    LinkRig rig;
    rig.ui.SetComOpenResult(2, 0);
    rig.OpenSerial(2);
    // 2048 is a supported size and would pass the clamping unchanged, so a different count
    // afterwards could come only from the short reply.
    rig.app.identity.hw.pixelCount = 2048;
    rig.app.identity.hw.sensorTypeCode = 356121;
    const auto bytes = EncodeHardwareInfo(HardwareInfo{});
    // One byte less than the record is enough to refuse it as a whole; no leading fields are taken
    // over.
    rig.ReplyLater(2, MakeFrame(cmd::kHardwareInfo, 0, bytes.data(), kHardwareInfoSize - 1));
    EXPECT_EQ(ReadHardwareInfo(rig.app).error(), LinkError::ShortReply);
    EXPECT_EQ(rig.app.session.statusText, "Timeout-RS-232...");
    EXPECT_EQ(rig.app.identity.hw.pixelCount, 2048);
    EXPECT_EQ(rig.app.identity.hw.sensorTypeCode, 356121u);
  }
  // Another code: the record is copied, the display values stay.
  {
    LinkRig rig;
    rig.ui.SetComOpenResult(2, 0);
    rig.OpenSerial(2);
    HardwareInfo hw;
    hw.sensorTypeCode = 356120;
    hw.pixelCount = 2048;
    hw.videoRange = 1024;
    const auto bytes = EncodeHardwareInfo(hw);
    // The frame is intact and long enough but carries another command's code. The exchange still
    // succeeds and the record is copied.
    rig.ReplyLater(2, MakeFrame(cmd::kResetOutputs, 0, bytes.data(), kHardwareInfoSize));
    EXPECT_TRUE(ReadHardwareInfo(rig.app).ok());
    const IdentityState& id = rig.app.identity;
    EXPECT_EQ(id.hw.sensorTypeCode, 356120u);
    EXPECT_EQ(id.hw.pixelCount, 2048);
    // The axis still belongs to 1024 pixels, 255 * 4 = 1020; for the 2048 just copied it would end
    // at 255 * 8 = 2040. The full scale likewise stays at 255 although the record says 1024.
    EXPECT_EQ(id.pixelAxis[255], 1020.0);
    EXPECT_EQ(id.videoFullScale, 255);
  }
}

}  // namespace
}  // namespace torix
