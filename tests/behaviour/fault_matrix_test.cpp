// Every fault the simulated sensor can inject, against every operation that
// talks to it, on both transports: the operation shows its own failure text,
// changes no record, leaves transferState and the request flags where they
// belong, and the same operation works on the next try (after a new connect
// where the fault dropped the TCP connection or left the sensor at a rate
// the program does not know).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/monitor/recorder.h"
#include "calib/calib_command.h"
#include "calib/hw_info_file.h"
#include "calib/xflash.h"
#include "connection/connection.h"
#include "connection/identification.h"
#include "monitor/transfer_loop.h"
#include "params/parameter_transfer.h"
#include "params/teach_reset.h"
#include "params/threshold_curve.h"
#include "params/threshold_store.h"
#include "protocol/calibration_record.h"
#include "sim/model/fault_names.h"
#include "tests/behaviour/link_rig.h"
#include "support/file_text.h"

namespace torix {
namespace {

using testing::ReadText;

using sim::Fault;
using testing::LinkRig;

constexpr Fault kFaults[] = {
    Fault::NoReply,         Fault::BadHeaderCrc,  Fault::BadPayloadCrc, Fault::WrongSync,
    Fault::TruncatedPayload, Fault::DelayedReply, Fault::ErrorReply1,   Fault::ErrorReply2,
    Fault::DropConnection,  Fault::GarbageBefore, Fault::OversizeLength,
};

struct Operation {
  const char* name = "";
  // True when the operation succeeded, by the outcome it returns.
  std::function<bool(LinkRig&)> run = nullptr;
  // The failure text; nullptr: the operation checks no text.
  const char* failRs232 = nullptr;
  const char* failTcp = nullptr;
  // Faults that cannot hit this operation: a header-only reply has no
  // payload checksum to damage.
  std::vector<Fault> harmless = {};
  // Clean exchanges before the faulty one: a loop is hit in its stride.
  int lead = 0;
  // The failure text is what statusLine shows (a loop's end writes only there).
  bool textOnScreen = false;
  bool serialOnly = false;
  // What else a failed run must leave behind, and how the user gets the
  // link back when the fault left the sensor in a state the program cannot
  // know of; nullptr: nothing more to check, the next try needs nothing.
  std::function<void(LinkRig&, Fault)> afterFailure = nullptr;
  // Where transferState ends after a failure: a loop remembers the dead link.
  TransferState failedState = TransferState::Idle;
  // The faults hit the frames the sensor sends on its IN0 trigger, not the
  // replies to requests.
  bool triggerFaults = false;
  // Settings the operation needs, made before the records are taken.
  std::function<void(LinkRig&)> prepare = nullptr;
};

const std::vector<Fault> kHeaderOnlyHarmless = {Fault::BadPayloadCrc};

// A success shows its own text too.
bool Send(App& app, int32_t target) {
  const bool sent = SendParaFrame(app, target).ok();
  if (sent) {
    EXPECT_EQ(app.session.statusText, "Transmission successful - Line Ok!");
  }
  return sent;
}
bool Get(App& app, int32_t target) {
  const bool received = ReceiveParaFrame(app, target).ok();
  if (received) {
    EXPECT_EQ(app.session.statusText, "Parameter-frame received! - Line Ok!");
  }
  return received;
}

std::filesystem::path ScratchDir() {
  static const std::filesystem::path dir = [] {
    const auto d = std::filesystem::path(::testing::TempDir()) / "fault_matrix";
    std::filesystem::remove_all(d);
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

// A loop runs until its link fails, or else until a Stop a little later;
// it succeeded when the Stop ended it (transferState idle).
bool RunLoop(LinkRig& r, void (*loop)(SensorSession&)) {
  r.ui.Post([&r] { StopTransfer(r.app.transfer); }, 0.3);
  loop(r.app);
  return r.app.transfer.state == TransferState::Idle;
}

constexpr int kRecordHeaderLines = 8;
std::filesystem::path RecordPath() { return ScratchDir() / "RECORD.DAT"; }

// Three samples 0.1 s apart into a fresh file.
bool RecordTimed(LinkRig& r) {
  std::filesystem::remove(RecordPath());
  r.app.recorder.recordFilePath = RecordPath().string();
  r.ui.SetCtrlInt("DROPrs232mode", 0);
  r.app.params.sensorRs232Mode = 0;
  r.ui.SetCtrlInt("NUMsample", 3);
  r.ui.SetCtrlDouble("NUMinctime", 0.1);
  const bool completed = RunRecordingAsShown(r.app) == RecordingOutcome::Completed;
  if (completed) {
    EXPECT_EQ(r.ui.GetCtrlText("recorderStatus"), kTextRecorderCompleted);
  }
  return completed;
}

// The file keeps its header and every sample taken before the fault, each
// line whole.
void RecordKeptWholeLines(LinkRig& r, int samples) {
  EXPECT_EQ(r.ui.GetCtrlText("recorderStatus"), kTextRecorderTimeout);
  const std::string record = ReadText(RecordPath());
  size_t lines = 0;
  for (size_t at = record.find("\r\n"); at != std::string::npos; at = record.find("\r\n", at + 2)) {
    ++lines;
  }
  EXPECT_EQ(lines, static_cast<size_t>(kRecordHeaderLines + samples));
  EXPECT_TRUE(record.ends_with("\r\n"));
}

// The data lines after the header, without their time of day.
std::vector<std::string> RecordedValues() {
  std::vector<std::string> values;
  const std::string record = ReadText(RecordPath());
  size_t line = 0;
  for (size_t start = 0, end; (end = record.find("\r\n", start)) != std::string::npos;
       start = end + 2, ++line) {
    if (line < kRecordHeaderLines) continue;
    const std::string text = record.substr(start, end - start);
    values.push_back(text.substr(std::min(text.find('\t'), text.size())));
  }
  return values;
}

// A standing object without noise, and the triggered mode on both sides.
void PrepareTriggered(LinkRig& r) {
  r.sensor.Config().objectPeriodS = 0.0;
  r.sensor.Config().noiseAmplitude = 0.0;
  r.sensor.Config().triggerPeriodS = 0.1;
  r.sensor.Config().ram.rs232Mode = 1;
  r.app.params.set.rs232Mode = 1;
  r.app.params.sensorRs232Mode = 1;
  r.ui.SetCtrlInt("DROPrs232mode", 1);
}

// Three samples from the sensor's own frames, into a fresh file; each is
// the standing object's value, so a damaged frame taken would show.
bool RecordTriggered(LinkRig& r) {
  std::filesystem::remove(RecordPath());
  r.app.recorder.recordFilePath = RecordPath().string();
  r.ui.SetCtrlInt("NUMsample", 3);
  // Waiting for triggers has no time-out: should the wait never end, this
  // Stop fails the cell instead of hanging the test.
  static int runs = 0;
  const int run = ++runs;
  r.ui.Post([&r, run] {
    if (runs == run && r.app.recorder.running) StopTransfer(r.app.transfer);
  }, 5.0);
  if (RunRecordingAsShown(r.app) != RecordingOutcome::Completed) return false;
  EXPECT_EQ(r.ui.GetCtrlText("recorderStatus"), kTextRecorderCompleted);
  const std::vector<std::string> values = RecordedValues();
  return values.size() == 3 && values[0] == values[1] && values[1] == values[2];
}

std::filesystem::path HwInfoPath() { return ScratchDir() / "HardwareInfoFile.ini"; }

bool WriteHwInfo(LinkRig& r) {
  std::filesystem::remove(HwInfoPath());
  r.ui.QueueFileSelect(2, HwInfoPath().string());
  const size_t dialogs = r.ui.FileSelects().size();
  const bool written = GenerateHwInfoFile(r.app);
  // A failed fetch asks for no file: take back the answer it left unused.
  if (r.ui.FileSelects().size() == dialogs) r.ui.QueueFileSelect(0, "");
  EXPECT_EQ(std::filesystem::exists(HwInfoPath()), written);
  return written;
}

// From 115200 to 57600 baud and back, as the user does it on the connection page.
constexpr int kStartBaudIndex = 4;
bool ChangeBaud(LinkRig& r) {
  const int target = r.app.session.baudIndex == kStartBaudIndex ? kStartBaudIndex - 1 : kStartBaudIndex;
  r.ChooseSerial(r.app.session.comPort, target);
  r.ui.Click("CBTNChangeBaudRate");
  const bool moved = r.app.session.baudIndex == target && r.sensor.BaudIndex() == target;
  return moved && CheckEcho(r.app).ok();
}

// Faults that lose the request before the sensor acts on it.
bool RequestLost(Fault fault) {
  return fault == Fault::NoReply || fault == Fault::DropConnection || fault == Fault::ErrorReply1 ||
         fault == Fault::ErrorReply2;
}

void BaudChangeFailed(LinkRig& r, Fault fault) {
  // The port stays open at the rate it had.
  EXPECT_TRUE(r.ui.Serial(1).open);
  EXPECT_EQ(r.ui.Serial(1).baud, 115200);
  EXPECT_EQ(r.app.session.baudIndex, kStartBaudIndex);
  if (RequestLost(fault)) {
    EXPECT_EQ(r.sensor.BaudIndex(), kStartBaudIndex);
    return;
  }
  // The sensor switched and only its reply was lost: the program cannot
  // know, and a connect at the rate still chosen on the page reaches it.
  EXPECT_EQ(r.sensor.BaudIndex(), kStartBaudIndex - 1);
  EXPECT_FALSE(CheckEcho(r.app).ok());
  r.ui.Click("CBTNTryToConnect");
  EXPECT_EQ(r.app.session.baudIndex, kStartBaudIndex - 1);
  EXPECT_EQ(r.app.session.serialOpen, 1);
}

const std::vector<Operation>& Operations() {
  // Texts by transport: RS-232, then TCP.
  static const std::vector<Operation> ops = {
      // Its first exchange is the echo, a header-only reply.
      {.name = "identification",
       .run = [](LinkRig& r) { return IdentifySensor(r.app).ok(); },
       .harmless = kHeaderOnlyHarmless},
      {.name = "Send RAM",
       .run = [](LinkRig& r) { return Send(r.app, kTargetRam); },
       .failRs232 = "Transmission error [SEND]!",
       .failTcp = "Transmission error [SEND]!",
       .harmless = kHeaderOnlyHarmless},
      {.name = "Send EEPROM",
       .run = [](LinkRig& r) { return Send(r.app, kTargetEeprom); },
       .failRs232 = "Transmission error [SEND]!",
       .failTcp = "Transmission error [SEND]!",
       .harmless = kHeaderOnlyHarmless},
      {.name = "Get RAM",
       .run = [](LinkRig& r) { return Get(r.app, kTargetRam); },
       .failRs232 = "Timeout-RS-232...",
       .failTcp = "Timeout TCP-Server-error!"},
      {.name = "Get EEPROM",
       .run = [](LinkRig& r) { return Get(r.app, kTargetEeprom); },
       .failRs232 = "Timeout-RS-232...",
       .failTcp = "Timeout TCP-Server-error!"},
      {.name = "teach",
       .run = [](LinkRig& r) { return TeachSetpoint(r.app).ok(); },
       .failRs232 = "Teach-Error:Timeout RS232-Line!",
       .failTcp = "Teach-Error:Timeout TCP-Server-error!"},
      {.name = "output reset",
       .run = [](LinkRig& r) { return ResetOutputs(r.app).ok(); },
       .failRs232 = "Reset-Error:Timeout RS232-Line!",
       .failTcp = "Reset-Error:Timeout TCP-Server-error!",
       .harmless = kHeaderOnlyHarmless},
      {.name = "threshold store",
       .run = [](LinkRig& r) { return StoreThresholdRam(r.app, 50).ok(); },
       .failRs232 = "VTHD-Write-Error:Timeout RS232-Line!",
       .failTcp = "VTHD-Write-Error:Timeout TCP-Server-error!",
       .harmless = kHeaderOnlyHarmless},
      {.name = "threshold curve read",
       .run = [](LinkRig& r) { return ReadVideoCurve(r.app, kStoredThreshold).ok(); },
       .failRs232 = "Timeout RS232-Line!",
       .failTcp = "TCP-Server-error!"},
      {.name = "calibration start",
       .run = [](LinkRig& r) { return SendCalibCommand(r.app, kCalibStart).ok(); },
       .failRs232 = "Reset-Error:Timeout RS232-Line!",
       .failTcp = "Reset-Error:Timeout TCP-Server-error!",
       .harmless = kHeaderOnlyHarmless},
      {.name = "calibration save",
       .run = [](LinkRig& r) { return SendCalibCommand(r.app, kCalibSave).ok(); },
       .failRs232 = "Reset-Error:Timeout RS232-Line!",
       .failTcp = "Reset-Error:Timeout TCP-Server-error!",
       .harmless = kHeaderOnlyHarmless},
      {.name = "XFLASH read",
       .run =
           [](LinkRig& r) {
             std::array<uint8_t, 512> page{};
             return XflashReadCalibPage(r.app, page.data(), 512).ok();
           },
       .failRs232 = "XFLASH-Write-Error:Timeout RS232-Line!",
       .failTcp = "XFLASH-Write-Error:Timeout TCP-Server-error!"},
      {.name = "XFLASH calibration write",
       .run =
           [](LinkRig& r) {
             const std::array<uint8_t, 28> record{};
             return XflashWriteCalibPage(r.app, record.data(), 28).ok();
           },
       .failRs232 = "CALIB-Write-Error:Timeout RS232-Line!",
       .failTcp = "CALIB-Write-Error:Timeout TCP-Server-error!",
       .harmless = kHeaderOnlyHarmless},
      {.name = "XFLASH erase",
       .run = [](LinkRig& r) { return XflashErasePage(r.app, 0x1200).ok(); },
       .failRs232 = "Erase-Error:Timeout RS232-Line!",
       .failTcp = "Erase-Error:Timeout TCP-Server-error!",
       .harmless = kHeaderOnlyHarmless},
      {.name = "XFLASH block write",
       .run =
           [](LinkRig& r) {
             const std::array<uint8_t, 16> block{};
             return XflashWriteBlock(r.app, 0x1200, block.data(), 16).ok();
           },
       .failRs232 = "Write XFLASH Error Addr=0x1200",
       .failTcp = "Write XFLASH Error Addr=0x1200",
       .harmless = kHeaderOnlyHarmless},
      // A cable pulled in the third cycle.
      {.name = "measurement loop",
       .run = [](LinkRig& r) { return RunLoop(r, RunMeasurementTransfer); },
       .failRs232 = "Timeout RS232 Line!",
       .failTcp = "Timeout TCP-Server-error!",
       .lead = 2,
       .textOnScreen = true,
       .failedState = TransferState::LinkFailed},
      {.name = "video loop, its measurement frame",
       .run = [](LinkRig& r) { return RunLoop(r, RunVideoTransfer); },
       .failRs232 = "Timeout RS232 Line!",
       .failTcp = "Timeout TCP-Server-error!",
       .textOnScreen = true,
       .failedState = TransferState::LinkFailed},
      {.name = "video loop, its video profile",
       .run = [](LinkRig& r) { return RunLoop(r, RunVideoTransfer); },
       .failRs232 = "Timeout RS232 Line!",
       .failTcp = "Timeout TCP-Server-error!",
       .lead = 1,
       .textOnScreen = true,
       .failedState = TransferState::LinkFailed},
      // The second of three samples fails.
      {.name = "timed recording",
       .run = RecordTimed,
       .failRs232 = "Data-Recorder error - rs232 timeout!",
       .failTcp = "Data-Recorder error - rs232 timeout!",
       .lead = 1,
       .afterFailure = [](LinkRig& r, Fault) { RecordKeptWholeLines(r, 1); }},
      // A damaged or lost frame is passed over and the recording goes on;
      // only a closed connection ends it.
      {.name = "triggered recording",
       .run = RecordTriggered,
       .failTcp = "Data-Recorder error - rs232 timeout!",
       .harmless = {Fault::NoReply, Fault::BadHeaderCrc, Fault::BadPayloadCrc, Fault::WrongSync,
                    Fault::TruncatedPayload, Fault::DelayedReply, Fault::ErrorReply1,
                    Fault::ErrorReply2, Fault::GarbageBefore, Fault::OversizeLength},
       .lead = 1,
       .afterFailure = [](LinkRig& r, Fault) { RecordKeptWholeLines(r, 1); },
       .triggerFaults = true,
       .prepare = PrepareTriggered},
      {.name = "hardware info file",
       .run = WriteHwInfo,
       .failRs232 = "Transmission error [GENERATE HW-INFO-FILE]!",
       .failTcp = "Transmission error [GENERATE HW-INFO-FILE]!"},
      {.name = "baud change",
       .run = ChangeBaud,
       .failRs232 = "Timeout: changing RS-232-baudrate...",
       .harmless = kHeaderOnlyHarmless,
       .serialOnly = true,
       .afterFailure = BaudChangeFailed},
  };
  return ops;
}

// What an operation may change only when it succeeds.
std::vector<uint8_t> Records(const App& app) {
  const auto set = EncodeParameterSet(app.params.set);
  const auto calib = EncodeCalibrationRecord(app.calib.record);
  std::vector<uint8_t> bytes(set.begin(), set.end());
  bytes.insert(bytes.end(), calib.begin(), calib.end());
  bytes.insert(bytes.end(), app.calib.hwInfoBlock.begin(), app.calib.hwInfoBlock.end());
  for (uint16_t sample : app.params.videoSamples) {
    bytes.push_back(static_cast<uint8_t>(sample));
    bytes.push_back(static_cast<uint8_t>(sample >> 8));
  }
  return bytes;
}

bool NoRequestPending(const TransferRecord& t) { return !t.pending.Any(); }

void RunCell(const Operation& op, Fault fault, bool tcp) {
  SCOPED_TRACE(std::string(op.name) + " / " + sim::FaultName(fault) + (tcp ? " / TCP" : " / RS-232"));
  sim::SensorConfig config;
  config.delayedReplyS = 2.5;  // beyond the reply time-out of either transport
  LinkRig rig(config);
  if (tcp) {
    rig.ConnectTcp();
  } else {
    rig.OpenSerial();
  }
  ASSERT_EQ(IdentifySensor(rig.app).error(), IdentifyError::None);
  const auto spares = [&op](Fault f) {
    return std::find(op.harmless.begin(), op.harmless.end(), f) != op.harmless.end();
  };
  // A serial line cannot be dropped: the sensor just stays silent.
  const bool harmless =
      spares(fault) || (!tcp && fault == Fault::DropConnection && spares(Fault::NoReply));
  if (op.prepare) op.prepare(rig);

  const auto before = Records(rig.app);
  const MeasurementFrame measurementBefore = rig.app.measurement;
  auto& faults = op.triggerFaults ? rig.sensor.Config().scriptedTriggerFaults
                                  : rig.sensor.Config().scriptedFaults;
  faults.assign(static_cast<size_t>(op.lead), Fault::None);
  faults.push_back(fault);
  const bool succeeded = op.run(rig);
  if (harmless) {
    EXPECT_TRUE(succeeded);
  } else {
    EXPECT_FALSE(succeeded);
    const char* text = tcp ? op.failTcp : op.failRs232;
    if (text != nullptr) {
      EXPECT_EQ(op.textOnScreen ? rig.ui.GetCtrlText("statusLine") : rig.app.session.statusText, text);
    }
    EXPECT_EQ(Records(rig.app), before);
    // A loop hit in its stride has taken frames before the fault.
    if (op.lead == 0) {
      EXPECT_TRUE(rig.app.measurement == measurementBefore);
    }
    EXPECT_EQ(rig.app.transfer.state, op.failedState);
  }
  EXPECT_TRUE(NoRequestPending(rig.app.transfer));

  faults.clear();
  // A delayed reply may still be on its way: let it arrive and go stale.
  rig.ui.DelayWithEventProcessing(1.0);
  if (!harmless && op.afterFailure) op.afterFailure(rig, fault);
  if (tcp && rig.app.session.tcpConnected <= 0) rig.ConnectTcp();
  EXPECT_TRUE(op.run(rig)) << "the next try: " << rig.app.session.statusText;
}

TEST(FaultMatrix, EveryFaultOnEveryOperation) {
  for (const Operation& op : Operations()) {
    for (Fault fault : kFaults) {
      for (bool tcp : {false, true}) {
        if (tcp && op.serialOnly) continue;  // a TCP sensor has no baud rate
        RunCell(op, fault, tcp);
      }
    }
  }
}

}  // namespace
}  // namespace torix
