/*
 * Turns request bytes into timed reply bytes, all on the clock the caller passes in as seconds;
 * nothing here sleeps or reads the system time. ReceiveOn feeds a link's parser, and each finished
 * request goes through Handle, which draws a fault, lets Execute act on the sensor state, and has
 * QueueReply encode, damage and date the frame. Advance adds the frames and values the sensor
 * sends unasked for the time that has passed. Everything waits in one queue sorted by due time
 * until TakeOutputOf collects what is due for a link. The settings, curves, flash contents, random
 * generators and queue are shared by all links.
 */
#include "sim/model/sensor_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <map>
#include <random>
#include <utility>

#include "protocol/commands.h"
#include "protocol/frame.h"
#include "protocol/measurement_frame.h"
#include "sim/model/fault_names.h"
#include "sim/model/optical_scene.h"
#include "sim/model/reply_damage.h"
#include "sim/model/request_parser.h"
#include "sim/model/state_file.h"
#include "sim/model/stream_value.h"
#include "sim/model/xflash_memory.h"

namespace torix::sim {
namespace {

// Stands for "nothing planned" as a due time and, negated, for "not yet happened", so comparisons
// need no extra flag.
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr size_t kTriggeredFrameSize = 12;
constexpr size_t kHwInfoFileSize = 512;
constexpr size_t kCurveBytes = kVideoSamples * 2;
// IN0 shows as active for this long after each simulated trigger.
constexpr double kIn0PulseS = 0.02;
// After a long pause of the caller's clock the missed triggers are skipped
// rather than flooding the line.
constexpr int kMaxTriggersPerAdvance = 1000;
// The same for the values of a streaming output mode.
constexpr int kMaxStreamValuesPerAdvance = 1000;
// Unasked output nobody takes (no client on that link) is not kept without
// end: past this many chunks waiting, a streamed value is lost, as on a
// line nobody listens to.
constexpr size_t kMaxWaitingChunks = 4096;
// A partial request older than this is dropped when the next bytes arrive,
// as the sensor's receiver does: a sender that stalled mid-frame must not
// swallow the requests after it. The gap is at least this long, and at least
// kStallByteTimes bytes on the wire at the current baud rate.
constexpr double kMinInputGapS = 0.1;
// 20 bytes are 200 bits, about 1.7 ms at 115200 baud, so the 0.1 s floor decides there; the byte
// term takes over only below 2000 baud.
constexpr double kStallByteTimes = 20;
constexpr double kBitsPerByte = 10;  // start, 8 data, stop

// Output modes in which the sensor sends 3-byte values by itself.
constexpr uint16_t kModeTriggeredFrame = 1;
constexpr uint16_t kModeTriggeredValue = 2;
// Modes 3 and 4 run free, modes 1 and 2 wait for the simulated trigger; in any other mode nothing
// is sent unasked.
bool StreamsEveryCycle(uint16_t rs232Mode) { return rs232Mode == 3 || rs232Mode == 4; }
bool SendsOnTrigger(uint16_t rs232Mode) {
  return rs232Mode == kModeTriggeredFrame || rs232Mode == kModeTriggeredValue;
}

// One piece of output that leaves whole. Its due time is on the caller's clock, and Queue fills in
// the link.
struct OutputChunk {
  double due = 0;
  std::vector<uint8_t> bytes;
  int baudAfter = -1;  // >= 0: the line switches to this index once sent
  int link = 0;        // the connection the bytes go back to
};

// One connection's receiver.
struct LinkInput {
  RequestParser parser;
  // Time of the last ReceiveOn call for this link. It is read only while the parser holds a
  // partial request, so the start value 0 never counts as a gap.
  double lastByteS = 0;
};

// What a command produced: a reply frame, or an error reply.
struct Reply {
  // An unfilled Reply is already a complete "invalid command" error.
  uint8_t command = cmd::kErrorReply;
  uint16_t parameter = cmd::kErrorInvalidCommand;
  std::vector<uint8_t> payload;
  int baudAfter = -1;
};

Reply Error(uint16_t code) { return Reply{cmd::kErrorReply, code, {}, -1}; }

Reply Answer(uint8_t command, uint16_t parameter, std::vector<uint8_t> payload = {}) {
  return Reply{command, parameter, std::move(payload), -1};
}

// Reads exactly kVideoSamples values from the pointer, so the caller must own that many.
std::vector<uint8_t> EncodeSamples(const uint16_t* samples) {
  std::vector<uint8_t> b(kCurveBytes);
  for (size_t i = 0; i < kVideoSamples; ++i) WriteU16(&b[i * 2], samples[i]);
  return b;
}

std::vector<uint8_t> EncodeCurve(const ThresholdCurve& curve) {
  std::vector<uint8_t> b(kCurveBytes);
  // The cast keeps the bit pattern of a negative threshold: -1 goes out as 0xFFFF.
  for (size_t i = 0; i < kVideoSamples; ++i) WriteU16(&b[i * 2], static_cast<uint16_t>(curve[i]));
  return b;
}

const char* CommandName(uint8_t command) {
  switch (command) {
    case cmd::kWriteRam: return "write RAM";
    case cmd::kReadRam: return "read RAM";
    case cmd::kWriteEeprom: return "write EEPROM";
    case cmd::kReadEeprom: return "read EEPROM";
    case cmd::kEcho: return "echo";
    case cmd::kTeach: return "teach";
    case cmd::kFirmwareInfo: return "firmware info";
    case cmd::kMeasurement: return "measurement";
    case cmd::kVideo: return "video";
    case cmd::kHardwareInfo: return "hardware info";
    case cmd::kResetOutputs: return "output reset";
    case cmd::kCalibration: return "calibration";
    case cmd::kThresholdToRam: return "threshold to RAM";
    case cmd::kThresholdToEeprom: return "threshold to EEPROM";
    case cmd::kWriteCalibPage: return "write calib page";
    case cmd::kReadCalibPage: return "read calib page";
    case cmd::kXflashErasePage: return "XFLASH erase";
    case cmd::kXflashWrite: return "XFLASH write";
    case cmd::kChangeBaud: return "baud change";
    case cmd::kHwInfoFileData: return "hw-info-file data";
    default: return "unknown";
  }
}

// Text beyond 255 characters is cut. The arguments go straight to snprintf, so they must match the
// format and a std::string needs c_str().
std::string Format(const char* format, auto... args) {
  char text[256];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

}  // namespace

// The whole state of one sensor. It has no lock of its own, so calls on one model must not
// overlap.
struct SensorModel::Impl {
  // Must stay ahead of the generators: members are initialised in declaration order, and both take
  // their seed from it.
  SensorConfig config;
  std::map<int, LinkInput> inputs;   // by link; link 0 always there
  int speakingLink = 0;              // unasked frames go to the last link that spoke
  std::vector<OutputChunk> output;  // ordered by due time
  // Due time of the latest reply; no later reply may be due before it.
  double lastReplyDue = -kInfinity;
  // The latest time any caller has passed in; it does not run backwards.
  double clock = 0;
  bool dropRequested = false;
  bool persistentChanged = false;
  // The rate in use on the wire. It can differ from config.ram.rs232Baudrate while the reply to a
  // baud change is still waiting.
  int baudIndex = 4;
  XflashMemory xflash;
  ThresholdCurve ramCurve{};
  // Measurements do not use this one; it reaches ramCurve when LoadState simulates a power-on.
  ThresholdCurve eepromCurve{};
  uint16_t maxValue = 0;
  uint16_t minValue = 0;
  bool calibrationActive = false;
  bool triggerArmed = false;
  double nextTrigger = 0;
  double lastTrigger = -kInfinity;
  bool streamArmed = false;
  double nextStreamValue = 0;
  std::mt19937 sceneRng;
  // Separate from sceneRng, so turning random faults on or off does not shift the noise sequence
  // of the scene.
  std::mt19937 faultRng;
  std::function<void(const std::string&)> logger;

  // Both start curves come from the same uncovered, noise-free line, lit by the RAM set, and
  // differ only in their percentage: a sample of 800 at 50 % gives a threshold of 400.
  explicit Impl(SensorConfig c)
      : config(std::move(c)), sceneRng(config.randomSeed), faultRng(config.randomSeed ^ 0x5EED5EEDu) {
    // Larger indices mean the same rate as 4, so a stored 7 starts the line at 4.
    baudIndex = std::min<int>(config.ram.rs232Baudrate, 4);
    const auto record = EncodeCalibrationRecord(config.calibration);
    xflash.Write(cmd::kCalibPageAddress, record.data(), record.size());
    const LineScan bare = BareLine(config, config.ram);
    ramCurve = ScaledCurve(VideoSamples(bare), config.ram.videoThdAuto);
    eepromCurve = ScaledCurve(VideoSamples(bare), config.eeprom.videoThdAuto);
    ResetExtremes();
  }

  int Pixels() const { return LinePixels(config.hardware); }

  void ResetExtremes() {
    maxValue = 0;
    minValue = static_cast<uint16_t>(Pixels() - 1);  // read by the PC as "no minimum yet"
  }

  void Log(const std::string& line) const {
    if (logger) logger(line);
  }

  // ---- output queue ----------------------------------------------------------

  void Queue(OutputChunk chunk) {
    // ReceiveOn sets speakingLink before it handles a request, so a reply returns to its sender,
    // while unasked output follows whoever spoke last.
    chunk.link = speakingLink;
    // upper_bound places a chunk behind those with the same due time. Replies held back to one
    // common time therefore keep their request order, and the front is always the soonest.
    auto at = std::upper_bound(output.begin(), output.end(), chunk.due,
                               [](double due, const OutputChunk& c) { return due < c.due; });
    output.insert(at, std::move(chunk));
  }

  void QueueReply(const Reply& reply, double nowS, Fault fault) {
    OutputChunk chunk;
    chunk.bytes = MakeFrame(reply.command, reply.parameter, reply.payload.data(),
                            static_cast<uint16_t>(reply.payload.size()));
    // Damage comes after MakeFrame because the faults spoil a correct frame; some of them compute
    // the header checksum again over the changed bytes.
    DamageReply(chunk.bytes, fault);
    chunk.baudAfter = reply.baudAfter;
    // Replies leave in request order: a late one holds back those behind it.
    const double latency = fault == Fault::DelayedReply ? config.delayedReplyS : config.replyLatencyS;
    // Example: a request at 1.0 s delayed by 0.5 s is due at 1.5. The next one at 1.1 would be due
    // at 1.102 with the normal 2 ms, but is raised to 1.5.
    chunk.due = std::max(nowS + latency, lastReplyDue);
    lastReplyDue = chunk.due;
    Queue(std::move(chunk));
  }

  Fault NextFault() {
    // A scripted None also uses up its place: that request passes intact and the random fault is
    // not rolled for it.
    if (!config.scriptedFaults.empty()) {
      const Fault fault = config.scriptedFaults.front();
      config.scriptedFaults.pop_front();
      return fault;
    }
    if (config.rateFault == Fault::None || config.faultRate <= 0) return Fault::None;
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    // The draw lies in [0, 1), so a rate of 1.0 hits every time.
    if (chance(faultRng) >= config.faultRate) return Fault::None;
    if (config.rateFault != Fault::Any) return config.rateFault;
    // Every kind but None and Any itself.
    constexpr int kFirst = static_cast<int>(Fault::NoReply);
    // The draw relies on the enum order: a new fault kind takes part only if it stands between
    // NoReply and OversizeLength.
    constexpr int kLast = static_cast<int>(Fault::OversizeLength);
    return static_cast<Fault>(std::uniform_int_distribution<int>(kFirst, kLast)(faultRng));
  }

  // ---- measurement -------------------------------------------------------------

  struct Measurement {
    LineScan scan;
    EdgeResult edges;
  };

  // The fields a triggered frame shares with a whole measurement frame.
  static torix::MeasurementFrame EdgeFields(const EdgeResult& edges) {
    torix::MeasurementFrame f;
    f.leftEdge = edges.leftEdge;
    f.rightEdge = edges.rightEdge;
    f.measValue = edges.measValue;
    f.edgeCount = edges.edgeCount;
    f.measValueUm = edges.measValueUm;
    return f;
  }

  // Not a pure query: each call draws fresh noise from sceneRng and can move the extremes. Teach,
  // video and threshold commands therefore count as measurements too.
  Measurement Measure(double nowS) {
    Measurement m;
    m.scan = ScanLine(config, config.ram, nowS, sceneRng);
    m.edges = EvaluateLine(m.scan, config.ram, ramCurve, VideoFullScale(config.hardware));
    // Without an edge the value is 0, which would otherwise pull minValue down to 0 for good.
    if (m.edges.edgeCount > 0) {
      maxValue = std::max(maxValue, m.edges.measValue);
      minValue = std::min(minValue, m.edges.measValue);
    }
    return m;
  }

  uint16_t InputState(double nowS) const {
    uint16_t code = config.inputState;
    const double period = config.in0TogglePeriodS;
    // IN0 is on in the second half of each period: with 6 s it is off at 7.0 (1.0 into the period)
    // and on at 10.0 (4.0 into it).
    const bool in0Phase = period > 0 && std::fmod(nowS, period) >= period / 2;
    // The first comparison keeps a trigger later than nowS from counting as a pulse.
    if (in0Phase || (nowS >= lastTrigger && nowS - lastTrigger < kIn0PulseS)) {
      // IN0 is merged into the configured code: none becomes IN0, IN1 becomes both. Codes 1, 3 and
      // 4 stay as they are.
      if (code == 0) code = 1;
      if (code == 2) code = 3;
    }
    return code;
  }

  std::vector<uint8_t> MeasurementFrame(double nowS) {
    // Measured before the extremes are copied below, so the frame's maximum and minimum already
    // include its own value.
    const Measurement m = Measure(nowS);
    const ParameterSet& ram = config.ram;
    const int cycle = CycleMicros(m.scan);
    // The window is twice the tolerance but no wider than the line: 10 gives 20, and 600 on a
    // 1024-pixel line gives 1024.
    const uint16_t tolerance =
        ram.toleranceMode > 0 ? static_cast<uint16_t>(std::min(ram.toleranceMode * 2, Pixels())) : 0;

    torix::MeasurementFrame f = EdgeFields(m.edges);
    f.reference = ram.teachValue;
    f.sideTest1 = m.edges.sideTest1;
    f.sideTest2 = m.edges.sideTest2;
    f.maxValue = maxValue;
    f.minValue = minValue;
    f.inputState = InputState(nowS);
    f.darkPixels = m.edges.darkPixels;
    f.actualPower = m.scan.actualPower;
    f.toleranceWindow = tolerance;
    f.actualExposure = m.scan.actualExposure;
    f.cycleTime = static_cast<uint32_t>(cycle);
    const MeasurementBytes bytes = EncodeMeasurementFrame(f);
    return {bytes.begin(), bytes.end()};
  }

  // How long one measurement cycle of the sensor takes, in microseconds.
  int CycleMicros(const LineScan& scan) {
    // Drawn from the scene's generator, so each call also shifts the noise of later scans; the
    // same seed and calls repeat the same run.
    std::uniform_int_distribution<int> jitter(0, 150);
    // Example: 1400 us exposure in mode 1 gives 600 + 700 - 150 = 1150, plus up to 150 of jitter.
    // At 10000 us the sum passes 5000 and is held at 2000.
    return std::clamp(600 + scan.actualExposure / 2 - 150 * std::min<int>(config.ram.ccdOpMode, 2) +
                          jitter(sceneRng),
                      1000, 2000);
  }

  std::vector<uint8_t> TriggeredPayload(double nowS) {
    const torix::MeasurementFrame f = EdgeFields(Measure(nowS).edges);
    const MeasurementBytes bytes = EncodeMeasurementFrame(f);
    // A triggered frame carries only the first fields of a measurement.
    return {bytes.begin(), bytes.begin() + kTriggeredFrameSize};
  }

  // ---- triggered frames --------------------------------------------------------

  Fault NextTriggerFault() {
    if (config.scriptedTriggerFaults.empty()) return Fault::None;
    const Fault fault = config.scriptedTriggerFaults.front();
    config.scriptedTriggerFaults.pop_front();
    return fault;
  }

  // ---- streamed values ----------------------------------------------------------

  // Measures at `atS` and queues the 3-byte value; returns the cycle's length.
  double QueueStreamValue(double atS) {
    // Measured even when the queue is full, so the extremes and the noise sequence do not depend
    // on whether anybody collects the output.
    const Measurement m = Measure(atS);
    const uint16_t inputs = InputState(atS);
    StreamValue v;
    v.value = m.edges.measValue;
    // More than three edges are reported as 3.
    v.edges = static_cast<uint8_t>(std::min<int>(m.edges.edgeCount, 3));
    // Codes 1 to 3 work as two bits, so 3 sets both inputs; the housing button, code 4, sets
    // neither.
    v.in0 = (inputs & 1) != 0;
    v.in1 = (inputs & 2) != 0;
    if (output.size() < kMaxWaitingChunks) {
      const auto bytes = EncodeStreamValue(v);
      OutputChunk chunk;
      chunk.bytes.assign(bytes.begin(), bytes.end());
      chunk.due = atS;
      Queue(std::move(chunk));
    }
    // A slow line cannot carry a value per cycle: the next waits for the wire.
    const double wireS = kStreamValueSize * kBitsPerByte / cmd::BaudRate(std::clamp(baudIndex, 0, 4));
    // Three bytes are 30 bits, 0.26 ms at 115200 baud, so there the cycle of 1 to 2 ms sets the
    // pace. Below 15000 baud the wire takes longer than even the longest cycle.
    return std::max(CycleMicros(m.scan) * 1e-6, wireS);
  }

  void AdvanceStream() {
    if (!StreamsEveryCycle(config.ram.rs232Mode)) {
      // Disarming makes a later return to a streaming mode start at that moment instead of
      // catching up on the time in between.
      streamArmed = false;
      return;
    }
    if (!streamArmed) {
      streamArmed = true;
      // The first value is due at once, unlike the first trigger, which waits a full period.
      nextStreamValue = clock;
    }
    int emitted = 0;
    while (nextStreamValue <= clock) {
      // At most 1000 values are made per call; their timestamps lie in the past, spaced one cycle
      // apart.
      if (emitted++ >= kMaxStreamValuesPerAdvance) {
        nextStreamValue = clock;  // a long pause of the caller: the missed cycles are skipped
        break;
      }
      nextStreamValue += QueueStreamValue(nextStreamValue);
    }
  }

  void QueueTriggeredFrame(double triggerS, Fault fault) {
    // Mode 2 sends the bare 3-byte value, due at the trigger itself without reply latency. Frame
    // faults are not applied to it, though the trigger has already used up its scripted entry.
    if (config.ram.rs232Mode == kModeTriggeredValue) {
      QueueStreamValue(triggerS);
      return;
    }
    // The sensor measures at each trigger whatever happens to the frame.
    const auto payload = TriggeredPayload(triggerS);
    if (fault == Fault::NoReply || fault == Fault::DropConnection) {
      // The or keeps an earlier drop request that the transport has not collected yet.
      dropRequested = dropRequested || fault == Fault::DropConnection;
      Log(Format("%.3f trigger -> no frame [fault %s]", triggerS, FaultName(fault)));
      return;
    }
    OutputChunk chunk;
    if (fault == Fault::ErrorReply1 || fault == Fault::ErrorReply2) {
      chunk.bytes = MakeFrame(cmd::kErrorReply, fault == Fault::ErrorReply1
                                                    ? cmd::kErrorInvalidCommand
                                                    : cmd::kErrorCommunication);
    } else {
      chunk.bytes = MakeFrame(cmd::kTriggeredMeasurement, 0, payload.data(),
                              static_cast<uint16_t>(payload.size()));
      DamageReply(chunk.bytes, fault);
    }
    // lastReplyDue is neither read nor raised here: a delayed triggered frame does not hold back
    // replies, and later frames may overtake it.
    chunk.due = triggerS + (fault == Fault::DelayedReply ? config.delayedReplyS : config.replyLatencyS);
    Queue(std::move(chunk));
  }

  // Brings the unasked output up to nowS. ReceiveOn and TakeOutputOf call it themselves; an
  // earlier nowS than before leaves the clock where it is.
  void Advance(double nowS) {
    clock = std::max(clock, nowS);
    AdvanceStream();
    if (!SendsOnTrigger(config.ram.rs232Mode) || config.triggerPeriodS <= 0) {
      triggerArmed = false;
      return;
    }
    if (!triggerArmed) {
      triggerArmed = true;
      // Example: with a 0.1 s period, a mode switched on at 5.0 first triggers at 5.1.
      nextTrigger = clock + config.triggerPeriodS;
      return;
    }
    int emitted = 0;
    while (nextTrigger <= clock) {
      if (emitted++ >= kMaxTriggersPerAdvance) {
        nextTrigger = clock + config.triggerPeriodS;
        break;
      }
      // Set before the frame is built, because InputState reads it: a value measured at the
      // trigger then shows IN0 active.
      lastTrigger = nextTrigger;
      nextTrigger += config.triggerPeriodS;
      QueueTriggeredFrame(lastTrigger, NextTriggerFault());
    }
  }

  // ---- the command table -------------------------------------------------------

  Reply Execute(const FrameHeader& h, const std::vector<uint8_t>& payload, double nowS) {
    const uint8_t command = h.command;
    const uint16_t param = h.parameter;
    // A command takes effect at once; only its reply waits. Most replies repeat the request's
    // parameter, while echo and firmware info put the serial number there.
    switch (command) {
      case cmd::kWriteRam:
      case cmd::kWriteEeprom: {
        // Checked before decoding, since the decoder gets only a pointer. A short set changes
        // nothing; bytes beyond the set are ignored.
        if (payload.size() < kParameterSetSize) return Error(cmd::kErrorCommunication);
        const ParameterSet set = DecodeParameterSet(payload.data());
        if (command == cmd::kWriteRam) {
          // Later measurements use the new set, but ramCurve and the wire's baud rate stay as they
          // were: they have commands of their own.
          config.ram = set;
        } else {
          config.eeprom = set;
          persistentChanged = true;
        }
        return Answer(command, param);
      }
      case cmd::kReadRam:
      case cmd::kReadEeprom: {
        const auto bytes = EncodeParameterSet(command == cmd::kReadRam ? config.ram : config.eeprom);
        return Answer(command, param, {bytes.begin(), bytes.end()});
      }
      case cmd::kEcho:
        return Answer(command, config.serialNumber);
      case cmd::kTeach: {
        // Without an edge there is no position to teach; the setpoint stays.
        const Measurement m = Measure(nowS);
        if (m.edges.edgeCount > 0) config.ram.teachValue = m.edges.measValue;
        std::vector<uint8_t> b(2);
        // The reply carries the setpoint now in force, which is the old one if no edge was found.
        WriteU16(b.data(), config.ram.teachValue);
        return Answer(command, param, b);
      }
      case cmd::kFirmwareInfo: {
        const auto text = FirmwareInfoBytes(config.firmwareInfo);
        return Answer(command, config.serialNumber, {text.begin(), text.end()});
      }
      case cmd::kMeasurement:
        return Answer(command, param, MeasurementFrame(nowS));
      case cmd::kVideo: {
        if (param == 0) {
          const VideoProfile samples = VideoSamples(Measure(nowS).scan);
          std::vector<uint8_t> bytes = EncodeSamples(samples.data());
          // 100 configured samples give 200 bytes; anything above 256 is held at 256.
          bytes.resize(2 * std::min(config.videoReplySamples, kVideoSamples));
          return Answer(command, param, std::move(bytes));
        }
        if (param == 1) return Answer(command, param, EncodeCurve(ramCurve));
        return Error(cmd::kErrorInvalidCommand);
      }
      case cmd::kHardwareInfo: {
        const auto bytes = EncodeHardwareInfo(config.hardware);
        return Answer(command, param, {bytes.begin(), bytes.end()});
      }
      case cmd::kResetOutputs:
        ResetExtremes();
        return Answer(command, param);
      case cmd::kCalibration:
        return Calibration(param, payload);
      case cmd::kThresholdToRam:
      case cmd::kThresholdToEeprom: {
        // The parameter is the percentage. The curve comes from a live scan, so noise and the
        // object's shadow go into it, unlike the start curves.
        const ThresholdCurve curve = ScaledCurve(VideoSamples(Measure(nowS).scan), param);
        ramCurve = curve;
        // The EEPROM store also takes effect at once: the program reads the
        // curve back after either store and shows it as the one in use.
        if (command == cmd::kThresholdToEeprom) {
          eepromCurve = curve;
          persistentChanged = true;
        }
        return Answer(command, param);
      }
      case cmd::kWriteCalibPage:
        // One fixed address and at most one page of data keep this command to the calibration
        // page.
        if (param != cmd::kCalibPageAddress || payload.size() > cmd::kXflashPageSize) {
          return Error(cmd::kErrorInvalidCommand);
        }
        xflash.Write(param, payload.data(), payload.size());
        persistentChanged = true;
        return Answer(command, param);
      case cmd::kReadCalibPage: {
        if (param != cmd::kCalibPageAddress) return Error(cmd::kErrorInvalidCommand);
        const uint8_t* page = xflash.Page(XflashMemory::PageOfStart(param));
        return Answer(command, param, {page, page + cmd::kXflashPageSize});
      }
      case cmd::kXflashErasePage:
        if (!xflash.ErasePage(param)) return Error(cmd::kErrorInvalidCommand);
        persistentChanged = true;
        return Answer(command, param);
      case cmd::kXflashWrite:
        // The size is tested first, so an oversized payload does not reach the memory. A refused
        // write leaves persistentChanged alone.
        if (payload.size() > cmd::kXflashPageSize || !xflash.Write(param, payload.data(), payload.size())) {
          return Error(cmd::kErrorInvalidCommand);
        }
        persistentChanged = true;
        return Answer(command, param);
      case cmd::kChangeBaud: {
        // Indices above 4 run at 115200, the same as index 4.
        const int index = std::min<int>(param, 4);
        // The setting changes now, but baudIndex follows only when the reply is taken, so the
        // reply itself still leaves at the old rate. An index of 7 is stored as 4 while the reply
        // repeats 7.
        config.ram.rs232Baudrate = static_cast<uint16_t>(index);
        Reply reply = Answer(command, param);
        reply.baudAfter = index;
        return reply;
      }
      case cmd::kHwInfoFileData:
        if (param != cmd::kHwInfoFileGuard) return Error(cmd::kErrorInvalidCommand);
        return Answer(command, param, HwInfoFileData());
      default:
        return Error(cmd::kErrorInvalidCommand);
    }
  }

  Reply Calibration(uint16_t mode, const std::vector<uint8_t>& payload) {
    switch (mode) {
      case 0:
        calibrationActive = false;
        break;
      case 1:
        calibrationActive = true;
        break;
      case 2:
        // Returning here leaves both the slope and a running calibration untouched.
        if (payload.size() < 4) return Error(cmd::kErrorCommunication);
        // EvaluateLine divides by 16384, so that slope gives one unit per pixel and 32768 turns a
        // value of 500 into 1000. Only the RAM set changes; the EEPROM keeps its slope until it is
        // written.
        config.ram.umSlope = ReadU32(payload.data());
        calibrationActive = false;
        break;
      default:
        return Error(cmd::kErrorInvalidCommand);
    }
    return Answer(cmd::kCalibration, mode);
  }

  // The sensor's description block: hardware record, firmware text,
  // calibration record and EEPROM set, zero-filled to 512 bytes.
  std::vector<uint8_t> HwInfoFileData() const {
    // The parts follow one another without gaps, so their order and sizes fix every offset in the
    // block.
    std::vector<uint8_t> b;
    b.reserve(kHwInfoFileSize);
    const auto hw = EncodeHardwareInfo(config.hardware);
    b.insert(b.end(), hw.begin(), hw.end());
    const auto text = FirmwareInfoBytes(config.firmwareInfo);
    b.insert(b.end(), text.begin(), text.end());
    // Read from XFLASH and not from config.calibration, so page writes and erases show up here.
    const uint8_t* calib = xflash.Page(1);
    b.insert(b.end(), calib, calib + kCalibrationRecordSize);
    const auto set = EncodeParameterSet(config.eeprom);
    b.insert(b.end(), set.begin(), set.end());
    b.resize(kHwInfoFileSize, 0);
    return b;
  }

  // ---- requests ------------------------------------------------------------------

  void Handle(const ParsedRequest& request, double nowS) {
    // Drawn before the request is looked at, so one with a bad checksum also uses up a scripted
    // fault.
    const Fault fault = NextFault();
    std::string line = Format("%.3f ", nowS);
    if (request.kind == ParsedRequest::Kind::BadHeader) {
      line += "request with bad header checksum";
    } else {
      line += Format("request 0x%02X %s param=0x%04X len=%u", request.header.command,
                     CommandName(request.header.command), request.header.parameter,
                     request.header.length);
      if (request.kind == ParsedRequest::Kind::BadPayload) line += " bad payload checksum";
    }
    const std::string faultText = fault == Fault::None ? "" : Format(" [fault %s]", FaultName(fault));

    // These faults lose the request before the sensor acts on it.
    if (fault == Fault::NoReply || fault == Fault::DropConnection) {
      dropRequested = dropRequested || fault == Fault::DropConnection;
      Log(line + " -> no reply" + faultText);
      return;
    }
    Reply reply;
    // A forced error comes first, even over a broken frame. Execute sees only valid requests, and
    // runs for the faults that merely damage or delay the reply.
    if (fault == Fault::ErrorReply1) {
      reply = Error(cmd::kErrorInvalidCommand);
    } else if (fault == Fault::ErrorReply2 || request.kind != ParsedRequest::Kind::Valid) {
      reply = Error(cmd::kErrorCommunication);
    } else {
      reply = Execute(request.header, request.payload, nowS);
    }
    QueueReply(reply, nowS, fault);
    // The log tells what the sensor answered, before any damage; the fault text at the end says
    // what happened to it.
    if (reply.command == cmd::kErrorReply) {
      line += Format(" -> error reply %u", reply.parameter);
    } else {
      line += Format(" -> reply 0x%02X param=0x%04X len=%zu", reply.command, reply.parameter,
                     reply.payload.size());
      // What was measured, so a log can be compared with what a client took.
      if (reply.command == cmd::kMeasurement && reply.payload.size() >= kMeasurementFrameSize) {
        const torix::MeasurementFrame f =
            DecodeMeasurementFrame(reply.payload.data(), reply.payload.size());
        line += Format(" value=%u left=%u right=%u", unsigned{f.measValue}, unsigned{f.leftEdge},
                       unsigned{f.rightEdge});
      }
    }
    Log(line + faultText);
  }
};

SensorModel::SensorModel(SensorConfig config) : impl_(std::make_unique<Impl>(std::move(config))) {}

// Defined here because unique_ptr needs the complete Impl to delete it.
SensorModel::~SensorModel() = default;

void SensorModel::Receive(const uint8_t* data, size_t count, double nowS) {
  ReceiveOn(0, data, count, nowS);
}

void SensorModel::ReceiveOn(int link, const uint8_t* data, size_t count, double nowS) {
  // Runs before the new bytes are handled, so output due up to now is still made in the old mode
  // and goes to the link that spoke before.
  impl_->Advance(nowS);
  LinkInput& input = impl_->inputs[link];
  const double byteS = kBitsPerByte / cmd::BaudRate(std::clamp(impl_->baudIndex, 0, 4));
  const double gapS = std::max(kMinInputGapS, kStallByteTimes * byteS);
  // Example: with a gap of 0.1 s, half a request from 1.0 is completed by bytes at 1.05 but thrown
  // away when they come at 1.2.
  if (input.parser.Buffered() > 0 && nowS - input.lastByteS > gapS) input.parser.Clear();
  input.lastByteS = nowS;
  impl_->speakingLink = link;
  input.parser.Feed(data, count);
  while (auto request = input.parser.Next()) impl_->Handle(*request, nowS);
  // A RAM write may just have switched a triggered or streaming mode on.
  impl_->Advance(nowS);
}

void SensorModel::Advance(double nowS) { impl_->Advance(nowS); }

std::vector<uint8_t> SensorModel::TakeOutput(double nowS) { return TakeOutputOf(0, nowS); }

std::vector<uint8_t> SensorModel::TakeOutputOf(int link, double nowS) {
  impl_->Advance(nowS);
  std::vector<uint8_t> bytes;
  auto& output = impl_->output;
  // Due chunks of this link leave in order; the others keep theirs.
  auto kept = output.begin();
  // Compacts the queue in place: chunks that stay slide forward over those taken, which keeps the
  // due order.
  for (auto it = output.begin(); it != output.end(); ++it) {
    if (it->due <= nowS && it->link == link) {
      bytes.insert(bytes.end(), it->bytes.begin(), it->bytes.end());
      // Taking the reply counts as sending it, so the new rate holds from here on.
      if (it->baudAfter >= 0) impl_->baudIndex = it->baudAfter;
    } else {
      // Skipped while nothing has been removed yet, because moving a chunk onto itself could empty
      // its bytes.
      if (kept != it) *kept = std::move(*it);
      ++kept;
    }
  }
  output.erase(kept, output.end());
  return bytes;
}

// Tells the caller when to come back: infinity means nothing is planned. The queue's front may
// belong to any link, so a caller serving just one may find nothing for itself.
double SensorModel::NextOutputTime() const {
  double next = impl_->output.empty() ? kInfinity : impl_->output.front().due;
  if (StreamsEveryCycle(impl_->config.ram.rs232Mode)) {
    // A mode not armed yet reports the current clock, so the caller returns at once and Advance
    // can arm it.
    next = std::min(next, impl_->streamArmed ? impl_->nextStreamValue : impl_->clock);
  }
  if (SendsOnTrigger(impl_->config.ram.rs232Mode) && impl_->config.triggerPeriodS > 0) {
    const double trigger = impl_->triggerArmed ? impl_->nextTrigger + impl_->config.replyLatencyS
                                               : impl_->clock;
    next = std::min(next, trigger);
  }
  return next;
}

// Reading clears the request. It is kept for the model as a whole and does not name a link.
bool SensorModel::TakeDropRequest() { return std::exchange(impl_->dropRequested, false); }

int SensorModel::BaudIndex() const { return impl_->baudIndex; }

void SensorModel::ResetLink() { ResetLinkOf(0); }

void SensorModel::ResetLinkOf(int link) {
  if (link == 0) {
    impl_->inputs[0].parser.Clear();
  } else {
    impl_->inputs.erase(link);  // a closed connection is forgotten
  }
  // A baud change the sensor already acted on holds even if its reply is lost.
  auto& output = impl_->output;
  for (const auto& chunk : output) {
    // Must run before the chunks are erased; if several changes wait, the last one wins.
    if (chunk.link == link && chunk.baudAfter >= 0) impl_->baudIndex = chunk.baudAfter;
  }
  output.erase(std::remove_if(output.begin(), output.end(),
                              [link](const OutputChunk& c) { return c.link == link; }),
               output.end());
  // Otherwise a discarded reply due at 1.5 would still hold back the first answers to a new client
  // at 1.1.
  if (output.empty()) impl_->lastReplyDue = -kInfinity;
  if (impl_->speakingLink == link) impl_->speakingLink = 0;
  impl_->dropRequested = false;
}

// The live settings, not a copy. Changes count from the next use, but what the constructor derived
// from them (curves, baud index, XFLASH record, generator seeds) is not worked out again.
SensorConfig& SensorModel::Config() { return impl_->config; }
const SensorConfig& SensorModel::Config() const { return impl_->config; }

void SensorModel::SetLogger(std::function<void(const std::string&)> logger) {
  impl_->logger = std::move(logger);
}

// Saves only what outlasts a power-off: the RAM set, the RAM curve and the extremes are left out.
bool SensorModel::SaveState(const std::string& path) const {
  PersistentState state;
  state.eeprom = impl_->config.eeprom;
  state.eepromCurve = impl_->eepromCurve;
  state.xflash = impl_->xflash.Bytes();
  return WriteStateFile(path, state);
}

bool SensorModel::LoadState(const std::string& path) {
  const auto state = ReadStateFile(path);
  // The file is read completely before anything is assigned, so a failed load leaves the sensor as
  // it was.
  if (!state) return false;
  Impl& m = *impl_;
  m.config.eeprom = state->eeprom;
  m.eepromCurve = state->eepromCurve;
  m.xflash.Bytes() = state->xflash;
  // Power-on: RAM, curve and baud rate come from EEPROM.
  m.config.ram = m.config.eeprom;
  m.ramCurve = m.eepromCurve;
  m.baudIndex = std::min<int>(m.config.eeprom.rs232Baudrate, 4);
  // Extremes from before the power-on would belong to other settings.
  m.ResetExtremes();
  return true;
}

// Reading clears the flag, so each batch of EEPROM or XFLASH changes is reported once.
bool SensorModel::TakePersistentChange() { return std::exchange(impl_->persistentChanged, false); }

std::array<uint8_t, 512> SensorModel::XflashPage(int page) const {
  std::array<uint8_t, 512> bytes{};
  // A page outside the range yields 512 zeros, which differs from an erased page full of 0xFF.
  if (page < 0 || page >= cmd::kXflashPages) return bytes;
  const uint8_t* start = impl_->xflash.Page(page);
  std::copy(start, start + bytes.size(), bytes.begin());
  return bytes;
}

std::array<int16_t, 256> SensorModel::StoredCurve(bool eeprom) const {
  return eeprom ? impl_->eepromCurve : impl_->ramCurve;
}

bool SensorModel::CalibrationActive() const { return impl_->calibrationActive; }

}  // namespace torix::sim
