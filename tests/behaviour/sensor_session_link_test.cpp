// The link, the identification and the parameter and calibration reads on a
// sensor session with no window: no panel is loaded and no callback bound,
// and what the session shows arrives at a recording face, in order.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "calib/calib_command.h"
#include "calib/calib_procedure.h"
#include "calib/xflash_sequence.h"
#include "connection/connection.h"
#include "connection/identification.h"
#include "connection/stored_link.h"
#include "monitor/calibration_mode.h"
#include "params/parameter_transfer.h"
#include "support/headless/headless_platform.h"
#include "records/transfer_state.h"
#include "session/sensor_session.h"
#include "sim/model/sensor_model.h"
#include "tests/support/link_result_print.h"

namespace torix {
namespace {

using sim::Fault;
using Calls = std::vector<std::string>;

constexpr const char* kAddress = "10.0.0.5";
// The rig attaches the simulated sensor under this address and port, and the TCP tests dial the
// same pair. A change in just one of the two places would leave the link with nothing to connect
// to.
constexpr unsigned kPort = 5000;

// Writes down every call as one line, in the order the session made them.
class RecordingFace final : public StatusObserver,
                            public LinkObserver,
                            public ParameterObserver,
                            public CalibObserver {
 public:
  // Tests clear this list right before the step they examine, so the calls of the setup do not
  // count in the comparison.
  Calls calls;

  void StatusChanged(const std::string& text) override { calls.push_back("status " + text); }
  void Message(const std::string& title, const std::string& text) override {
    calls.push_back("message " + title + " | " + text);
  }
  void LogLine(const std::string& text) override { calls.push_back("log " + text); }
  void SerialPortChosen(uint16_t port) override { calls.push_back("port " + std::to_string(port)); }
  void LongWait(bool waiting) override { calls.push_back(waiting ? "wait" : "wait over"); }
  void StoredLinkOpened(bool open) override { calls.push_back(open ? "opened" : "not opened"); }
  void LinkFault(bool fault) override { calls.push_back(fault ? "fault" : "no fault"); }
  void MessagesInRed(bool red) override { calls.push_back(red ? "red" : "black"); }
  void SensorSilent() override { calls.push_back("silent"); }
  void FirmwareInfoRead(const std::string& info) override { calls.push_back("firmware " + info); }
  void VideoPixelSpan(int pixelCount) override {
    calls.push_back("span " + std::to_string(pixelCount));
  }
  void SlopeInUseChanged(double slope) override {
    calls.push_back("slope in use " + std::to_string(slope));
  }
  void NewSlopeChanged(double slope) override {
    calls.push_back("new slope " + std::to_string(slope));
  }
  void CalibRecordChanged(const CalibrationRecord& record, double slopeShown) override {
    calls.push_back("record " + std::to_string(record.serialNo) + " " +
                    std::to_string(slopeShown));
  }
  void HwDescriptionLineChanged(int line, const std::string& text) override {
    calls.push_back("hw" + std::to_string(line) + " " + text);
  }
  void MmDecimals(int decimals) override {
    calls.push_back("decimals " + std::to_string(decimals));
  }
  void ThresholdTargetOffered() override { calls.push_back("threshold target"); }
  void ScaleChanged() override { calls.push_back("scale"); }
  void StoredCurveDue() override { calls.push_back("stored curve"); }
  void ParameterSetArrived() override { calls.push_back("set"); }
  void Progress(const std::string& text) override { calls.push_back("progress " + text); }

  // The calls that start with one of these words, in order.
  Calls Only(std::initializer_list<const char*> words) const {
    Calls picked;
    for (const std::string& call : calls) {
      for (const char* word : words) {
        // rfind with position 0 matches at the start of the call and nowhere else, so the word
        // "fault" does not pick "no fault"; a test that wants both has to name both.
        if (call.rfind(word, 0) == 0) {
          picked.push_back(call);
          // Without the break, a call that fits two of the words would be listed twice.
          break;
        }
      }
    }
    return picked;
  }
};

// The simulated sensor on COM1 and at 10.0.0.5:5000, a session over the
// headless platform's system side, and nothing of the window.
struct SessionRig {
  // Member order matters: the platform works on this sensor object itself, and the session is
  // built on the platform. Declared in this order, each is constructed before the one that needs
  // it and destroyed after it.
  sim::SensorModel sensor;
  HeadlessPlatform platform;
  SensorSession session{platform};
  RecordingFace face;
  bool closing = false;

  explicit SessionRig(sim::SensorConfig config = {}) : sensor(std::move(config)) {
    platform.AttachSerialSensor(1, sensor);
    platform.AttachTcpSensor(kAddress, kPort, sensor);
    session.observers.status = &face;
    session.observers.link = &face;
    session.observers.params = &face;
    session.observers.calib = &face;
  }
  ~SessionRig() {
    // The window's controls were never touched, and its pop-ups never used.
    EXPECT_TRUE(platform.UnknownControls().empty());
    EXPECT_TRUE(platform.Messages().empty());
  }

  // Fills in the settings and opens nothing. The test then calls OpenStoredLink, or OpenSerialLink
  // with the same port and baud index and keeps the result in serialOpen itself.
  void UseSerial() {
    session.session.transportKind = kRs232;
    session.session.comPort = 1;
    session.session.baudIndex = 4;
  }
  void UseTcp() {
    session.session.transportKind = kTcp;
    session.session.serverAddress = kAddress;
    // The port is stored as text here, which is enough for OpenStoredLink. A test that calls
    // ConnectTcpLink directly sets the numeric tcpPort as well.
    session.session.tcpPortText = std::to_string(kPort);
  }
};

TEST(SessionLink, OpensEitherTransportAndIdentifiesTheSensor) {
  const struct {
    const char* name;
    bool tcp;
    Calls opening;
  } cases[] = {
      {"RS-232", false,
       {"port 1", "status RS232 open-com-port: successful!",
        "log RS232 open-com-port: successful!", "opened"}},
      {"TCP", true,
       {"wait", "wait over", "status TCP-server-connect successful!",
        "log TCP-server-connect successful!", "opened"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim::SensorConfig config;
    config.hardware.serialNumber = 4321;
    config.calibration.umSlope = 100 * 16384;
    config.ram.power = 612;
    SessionRig rig(config);
    if (c.tcp) {
      rig.UseTcp();
    } else {
      rig.UseSerial();
    }

    ASSERT_TRUE(OpenStoredLink(rig.session, rig.closing)) << rig.session.session.statusText;

    const IdentityState& id = rig.session.identity;
    EXPECT_EQ(id.sensorUnusable, 0);
    EXPECT_EQ(id.firmwareType, "TORIX-CAM.V4   17.03.2016");
    EXPECT_EQ(id.firmwareInfoText, "TORIX-CAM.V4.02 17.03.2016 SIM");
    EXPECT_EQ(id.hw.serialNumber, 4321);
    EXPECT_EQ(id.hw.pixelCount, 1024);
    EXPECT_EQ(id.videoFullScale, 1024);
    EXPECT_EQ(id.hwDescriptionText[0], " ----- TORIX-CAM-512-CL -----");
    EXPECT_DOUBLE_EQ(rig.session.calib.currentSlope, 100.0);
    EXPECT_EQ(rig.session.calib.record.serialNo, 1234u);
    EXPECT_TRUE(rig.session.params.sensorSetRead);
    EXPECT_EQ(rig.session.params.set.power, 612);
    EXPECT_EQ(rig.session.session.statusText, "TORIX-CAM.V4   17.03.2016");

    Calls expected = c.opening;
    const Calls identifying = {
        "status Echo Check - Line Ok!",
        "log Echo Check - Line Ok!",
        "status Waiting for firmware info ...",
        "log Waiting for firmware info ...",
        "firmware TORIX-CAM.V4.02 17.03.2016 SIM",
        "no fault",
        "span 1024",
        "hw0  ----- TORIX-CAM-512-CL -----",
        "hw1  image field-size:\t512mm ",
        "hw2  object distance:    500mm ",
        "hw3  objective type:     ZO-R-1.2/6mm ",
        "hw4  resolution:         +/- 125 \u00b5m",
        "decimals 1",
        "threshold target",
        "scale",
        "status Read XFLASH-ADDR: 0x1100 ... Bytes OK: 28",
        "record 1234 100.000000",
    };
    expected.insert(expected.end(), identifying.begin(), identifying.end());
    // The optics of the record read replace lines 1..4.
    const Calls afterOptics = {
        "black",
        "set",
        "status Parameter-frame received! - Line Ok!",
        "status TORIX-CAM.V4   17.03.2016",
        "log TORIX-CAM.V4   17.03.2016\nSerial-No:4321\n",
    };
    Calls got = rig.face.calls;
    ASSERT_GE(got.size(), expected.size() + 4 + afterOptics.size());
    Calls head(got.begin(), got.begin() + static_cast<long>(expected.size()));
    EXPECT_EQ(head, expected);
    for (size_t line = 1; line <= 4; ++line) {
      const std::string& call = got[expected.size() + line - 1];
      EXPECT_EQ(call.rfind("hw" + std::to_string(line) + " ", 0), 0u) << call;
    }
    Calls tail(got.end() - static_cast<long>(afterOptics.size()), got.end());
    EXPECT_EQ(tail, afterOptics);
    EXPECT_EQ(got.size(), expected.size() + 4 + afterOptics.size());
  }
}

// One row per way the identification refuses or stops: the texts, the pop-up
// and the link fault as the face hears them, and the sensor's mark.
TEST(SessionLink, RefusalsAreToldToTheFace) {
  using enum IdentifyError;
  const struct {
    const char* name;
    std::function<void(sim::SensorConfig&)> setUp;
    IdentifyError result;
    const char* status;
    const char* popup;  // "" = none
    Calls faults;       // the link-fault and silence calls, in order
  } cases[] = {
      {"echo unanswered", [](auto& c) { c.scriptedFaults = {Fault::NoReply}; }, NoAnswer,
       "Timeout RS232-Line!", "", {"silent", "fault"}},
      {"RL family", [](auto& c) { c.firmwareInfo = "TORIX-RL.V3.10 01.02.2012 X"; }, ForeignFamily,
       "Please use TORIX-RL-Scope software version!",
       "Incompatible hardware detected!\nPlease use TORIX-RL-Scope software version!",
       {"fault", "fault"}},
      {"VEN12 family", [](auto& c) { c.firmwareInfo = "VEN12.V4.00 01.02.2012 X"; }, ForeignFamily,
       "Please use VEN-TOOL-V4.x software!",
       "Voltamir VEN-TOOL firmware-version detected!\nPlease use VEN-TOOL-V4.x software!",
       {"fault", "no fault"}},
      {"version 399", [](auto& c) { c.hardware.firmwareVersion = 399; }, UnsupportedFirmware,
       "Please use TORIX-RL-Scope Version 3.xx !",
       "Incompatible firmware detected!\nPlease use TORIX-RL-Scope software version 3.xx !",
       {"no fault", "fault"}},
      {"version 410", [](auto& c) { c.hardware.firmwareVersion = 410; }, UnsupportedFirmware,
       "Please use TORIX-LineView Version V4.1 or higher !",
       "Incompatible or newer firmware detected!\nPlease use TORIX-LineView software version "
       "V4.1 or higher !",
       {"no fault", "fault"}},
      {"calibration page",
       [](auto& c) { c.scriptedFaults = {Fault::None, Fault::None, Fault::None, Fault::NoReply}; },
       CalibPageUnread, "Error reading Xflash-Data", "", {"no fault"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SessionRig rig;
    c.setUp(rig.sensor.Config());
    rig.UseSerial();
    (void)OpenSerialLink(rig.session, 1, 4);
    rig.face.calls.clear();

    const Identification result = IdentifySensor(rig.session);
    EXPECT_EQ(result.error(), c.result);
    EXPECT_EQ(result.text(), c.status);
    EXPECT_EQ(rig.session.session.statusText, c.status);
    // What a face that serves many sensors gives up on: only a sensor that
    // answered and was turned away.
    EXPECT_EQ(IsRefusal(result.error()), *c.popup != '\0');
    EXPECT_EQ(rig.session.identity.sensorUnusable, c.result == CalibPageUnread ? 0 : 1);
    EXPECT_EQ(rig.face.Only({"silent", "fault", "no fault"}), c.faults);
    const Calls popups = rig.face.Only({"message"});
    if (*c.popup) {
      EXPECT_EQ(popups, Calls{std::string("message Attention !!! | ") + c.popup});
      // The refusal is logged at once, the firmware type at the end.
      const Calls logs = rig.face.Only({"log"});
      ASSERT_GE(logs.size(), 2u);
      EXPECT_EQ(logs.back(), "log " + rig.session.identity.firmwareType + "\n");
    } else {
      EXPECT_TRUE(popups.empty());
    }
    EXPECT_EQ(rig.face.calls.back().rfind("log ", 0), 0u);  // the end's log line comes last
  }
}

TEST(SessionLink, ReadsTheParameterSetsAndTheCalibrationPage) {
  sim::SensorConfig config;
  config.ram.power = 301;
  config.eeprom.power = 702;
  config.calibration.serialNo = 77;
  config.calibration.umSlope = 50 * 16384;
  SessionRig rig(config);
  rig.UseTcp();
  rig.session.session.tcpPort = kPort;
  (void)ConnectTcpLink(rig.session);
  ASSERT_EQ(rig.session.session.tcpConnected, 1);

  const struct {
    int32_t target;
    uint16_t power;
  } reads[] = {{kTargetRam, 301}, {kTargetEeprom, 702}};
  for (const auto& r : reads) {
    SCOPED_TRACE(r.target);
    rig.face.calls.clear();
    ASSERT_TRUE(ReceiveParaFrame(rig.session, r.target).ok());
    EXPECT_EQ(rig.session.params.set.power, r.power);
    EXPECT_EQ(rig.face.Only({"set", "status"}),
              (Calls{"set", "status Parameter-frame received! - Line Ok!"}));
  }

  rig.face.calls.clear();
  ASSERT_TRUE(ReadXflash(rig.session).ok());
  EXPECT_EQ(rig.session.calib.record.serialNo, 77u);
  EXPECT_DOUBLE_EQ(rig.session.calib.currentSlope, 50.0);
  EXPECT_EQ(rig.face.calls, (Calls{"status Read XFLASH-ADDR: 0x1100 ... Bytes OK: 28",
                                   "record 77 50.000000"}));

  // A read the sensor leaves unanswered keeps the set and says so.
  rig.sensor.Config().scriptedFaults = {Fault::NoReply};
  rig.face.calls.clear();
  EXPECT_FALSE(ReceiveParaFrame(rig.session, kTargetRam).ok());
  EXPECT_EQ(rig.session.params.set.power, 702);
  EXPECT_EQ(rig.face.calls, (Calls{"status Timeout TCP-Server-error!",
                                   "log Timeout TCP-Server-error! (10.0.0.5:5000: no answer for 2 s)"}));
}

// The header as the caller hands it over goes to page 1 and becomes the
// record and slope in use; a lookup part without a calibration file is
// refused through the face's message.
TEST(SessionLink, WritesTheCalibrationHeaderFromTheRecordHandedOver) {
  SessionRig rig;
  rig.UseSerial();
  (void)OpenSerialLink(rig.session, 1, 4);
  XflashHeader header;
  header.record.serialNo = 4711;
  header.record.umSlope = 25 * 16384;
  header.slope = 25.0;
  rig.face.calls.clear();

  ASSERT_TRUE(WriteXflash(rig.session, &header, false).ok());
  EXPECT_EQ(rig.session.calib.record.serialNo, 4711u);
  EXPECT_EQ(rig.face.calls,
            (Calls{"wait", "progress XFLASH write: erasing page 1 of 1 ...",
                   "status Erase XFLASH-PAGE1 -> Ok!",
                   "progress XFLASH write: writing page 1 of 1 ...",
                   "status WRITE calibration-data to XFLASH ... -> Ok!", "slope in use 25.000000",
                   "new slope 0.000000",
                   "wait over"}));
  rig.session.calib.record = {};
  ASSERT_TRUE(ReadXflash(rig.session).ok());
  EXPECT_EQ(rig.session.calib.record.serialNo, 4711u);

  rig.face.calls.clear();
  EXPECT_EQ(WriteXflash(rig.session, nullptr, true).error(), LinkError::Refused);
  EXPECT_EQ(rig.face.Only({"message"}),
            Calls{std::string("message Info | ") + kTextNoCalibFileForLookup});
}

// A run that ends while its link opens identifies nothing, and its abort stands.
TEST(SessionLink, ClosingWhileTheLinkOpensSkipsTheIdentification) {
  SessionRig rig;
  rig.UseSerial();
  rig.closing = true;
  rig.session.session.abortRequested = 1;
  EXPECT_FALSE(OpenStoredLink(rig.session, rig.closing));
  EXPECT_EQ(rig.session.session.abortRequested, 1);
  // The port does open, although the function returns false. With "opened" as the last call, no
  // echo check has followed.
  EXPECT_EQ(rig.face.calls.back(), "opened");
}

// The factory read proposes the slope the calibration page holds and shows
// its record beside the slope in use; a busy link or a silent sensor leaves
// both as they were, and the status says why.
TEST(SessionLink, FactoryReadProposesTheStoredSlope) {
  const struct {
    const char* name;
    bool linkBusy;  // an exchange waits for its reply meanwhile
    Fault fault;
    Calls calls;
  } cases[] = {
      {"answered", false, Fault::None,
       {"status Read XFLASH-ADDR: 0x1100 ... Bytes OK: 28", "new slope 50.000000",
        "record 77 20.000000"}},
      {"link busy", true, Fault::None, {"status Link busy - factory setting not read!"}},
      {"silent", false, Fault::NoReply, {"status XFLASH-Write-Error:Timeout RS232-Line!"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim::SensorConfig config;
    config.calibration.serialNo = 77;
    config.calibration.umSlope = 50 * 16384;
    SessionRig rig(config);
    rig.UseSerial();
    (void)OpenSerialLink(rig.session, 1, 4);
    rig.session.calib.currentSlope = 20.0;
    rig.sensor.Config().scriptedFaults = {c.fault};
    rig.face.calls.clear();

    const bool read = [&] {
      if (!c.linkBusy) return ReadFactorySlope(rig.session);
      Link::ConnectingScope busy(rig.session.link);
      return ReadFactorySlope(rig.session);
    }();
    EXPECT_EQ(read, c.calls.size() > 1);
    EXPECT_EQ(rig.face.calls, c.calls);
    EXPECT_DOUBLE_EQ(rig.session.calib.currentSlope, 20.0);  // taken over only by a save
    EXPECT_DOUBLE_EQ(rig.session.calib.newSlope, read ? 50.0 : 0.0);
  }
}

// Discard (and calibration mode off) takes the sensor out of calibration
// mode at once, leaves it for a running loop, or is refused while the
// recorder owns the link.
TEST(SessionLink, DiscardStopsTheCalibrationModeUnlessTheLinkIsOwned) {
  const struct {
    const char* name;
    bool loopRunning;
    bool recording;
    bool stillActive;  // the sensor's calibration mode afterwards
    bool stopRequest;
    const char* status;
  } cases[] = {
      {"nothing runs", false, false, false, false, "STOP calibration ... -> Ok!"},
      {"a loop runs", true, false, true, true, ""},
      {"the recorder runs", false, true, true, false,
       "Data-Recorder active - stop the recording first!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SessionRig rig;
    rig.UseSerial();
    (void)OpenSerialLink(rig.session, 1, 4);
    ASSERT_TRUE(SendCalibCommand(rig.session, kCalibStart).ok());
    ASSERT_TRUE(rig.sensor.CalibrationActive());
    rig.session.session.statusText.clear();
    if (c.loopRunning) rig.session.transfer.state = TransferState::Running;
    rig.session.recorder.running = c.recording;

    StopCalibrationMode(rig.session);
    EXPECT_EQ(rig.sensor.CalibrationActive(), c.stillActive);
    EXPECT_EQ(rig.session.transfer.pending.Raised(PendingRequest::CalibStop), c.stopRequest);
    EXPECT_EQ(rig.session.session.statusText, c.status);
  }
}

}  // namespace
}  // namespace torix
