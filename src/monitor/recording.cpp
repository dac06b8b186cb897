// One recording, inside the Start button's callback: the header, then a
// sample at each interval or at each frame the sensor sends on its IN0
// trigger, until the count is reached, the user stops it or the link fails.
// Between samples the pass sleeps on the event source until an event comes
// or its next deadline: the next request, the lamp's end, the next second
// of the elapsed-time display.
#include "monitor/recording.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "monitor/link_loss.h"
#include "monitor/record_file.h"
#include "monitor/triggered_frames.h"
#include "params/own_settings_file.h"
#include "platform/area_log.h"
#include "platform/file_access.h"
#include "protocol/commands.h"
#include "protocol/frame.h"
#include "session/sensor_session.h"

namespace torix {
namespace {

constexpr double kLampFlashS = 0.1;
constexpr uint16_t kTimedMode = 0;
constexpr uint16_t kTriggeredMode = 1;

using Outcome = RecordingOutcome;

// A start that cannot go ahead says why where the user pressed Start, and
// in the status message.
void RefuseStart(SensorSession& sensor, const char* text) {
  TORIX_LOG(Recorder) << "recording refused: " << text;
  sensor.observers.monitor->RecordingRefused(text);
  ReportStatus(sensor, text);
}

// False when the recording must not start: the user keeps the existing
// file, or the name stands for a folder, FIFO or device.
bool ConfirmOverwrite(SensorSession& sensor) {
  if (sensor.recorder.output) return true;
  const std::string& path = sensor.recorder.recordFilePath;
  if (CheckWriteTarget(path).error() == FileError::NotRegular) {
    ReportStatus(sensor, kTextRecordFileNotRegular);
    return false;
  }
  if (IsOwnSettingsFile(sensor, path)) {
    ReportStatus(sensor, OwnSettingsFileText(path));
    return false;
  }
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return true;
  // Yes: the file is replaced only with the first sample, so a recording
  // that fails before it leaves the last one as it was.
  return sensor.observers.status->Confirm("ATTENTION !", "File already exist - overwrite ?");
}

// The outcome in the recorder's log line.
const char* RecordingOutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::NotStarted: return "not started";
    case Outcome::Completed: return "completed";
    case Outcome::Stopped: return "stopped";
    case Outcome::LinkFailed: return "link failed";
    case Outcome::FileFailed: return "file failed";
  }
  return "?";
}

// The status message a recording ends with.
const char* EndLine(Outcome outcome) {
  switch (outcome) {
    case Outcome::NotStarted: return nullptr;  // a refused start has said why already
    case Outcome::Completed: return "Data-Recorder completed successfully!";
    case Outcome::Stopped: return "Data-Recorder stopped!";
    case Outcome::LinkFailed: return "Data-Recorder error - rs232 timeout!";
    case Outcome::FileFailed: return "Data-Recorder error - record file not writable!";
  }
  return nullptr;
}

class Recording {
 public:
  Recording(SensorSession& sensor, uint16_t mode, double intervalS, int sampleCount)
      : sensor_(sensor),
        system_(sensor.system),
        view_(*sensor.observers.monitor),
        mode_(mode),
        intervalS_(intervalS),
        limit_(std::min(sampleCount, kMaxRecordSamples)) {}

  Outcome Run() {
    start_ = system_.Timer();
    lastSample_ = start_;
    sensor_.transfer.state = TransferState::Running;
    if (mode_ == kTriggeredMode) DiscardEarlierInput();
    for (;;) {
      if (mode_ == kTimedMode && system_.Timer() >= NextRequest()) {
        if (const auto failed = TakeTimedSample()) return *failed;
      }
      if (mode_ == kTriggeredMode) {
        if (const auto failed = TakeTriggeredSamples()) return *failed;
      }
      view_.ElapsedTime(static_cast<int32_t>(system_.Timer() - start_));
      if (Written() >= limit_) sensor_.transfer.state = TransferState::RecorderDone;
      if (sensor_.transfer.state != TransferState::Running) break;
      system_.ProcessSystemEvents(std::max(0.0, NextDeadline() - system_.Timer()));
      if (sensor_.transfer.state != TransferState::Running) break;
    }
    return sensor_.transfer.state == TransferState::RecorderDone ? Outcome::Completed
                                                                 : Outcome::Stopped;
  }

 private:
  // Only lines that reached the file count.
  int Written() const { return sensor_.recorder.samplesWritten; }

  double NextRequest() const { return lastSample_ + intervalS_; }

  double LampOff() const { return lastSample_ + kLampFlashS; }

  // Each due moment is compared with the timer in the same form it is
  // waited for, so a wait never ends a rounding error short of it and then
  // finds nothing to do.
  double NextDeadline() const {
    const double now = system_.Timer();
    double deadline = start_ + std::floor(now - start_) + 1.0;  // the elapsed-time display's next second
    if (deadline <= now) deadline += 1.0;
    if (mode_ == kTimedMode) deadline = std::min(deadline, NextRequest());
    if (lampOn_) deadline = std::min(deadline, LampOff());
    return deadline;
  }

  // Nothing when the sample went into the file, otherwise how the recording ends.
  std::optional<Outcome> TakeTimedSample() {
    const double now = system_.Timer();
    // Each interval counts from the start of the previous request, on a grid:
    // a pass that wakes a little late does not push every later sample back.
    // Behind by a whole interval (a slow reply), the grid starts again.
    const double due = NextRequest();
    lastSample_ = now - due < intervalS_ ? due : now;
    view_.RecorderActivity("DATA-RECORDER: RS-232-BUSY ...");
    if (!sensor_.link.RequestAtLeast(cmd::kMeasurement, kMeasurementFrameSize)) {
      // Closing the window or disconnecting ends the wait on purpose.
      if (sensor_.session.abortRequested == 1) {
        StopTransfer(sensor_.transfer);
        return Outcome::Stopped;
      }
      return LinkLost();
    }
    const uint16_t length = std::min<uint16_t>(sensor_.session.lastHeader.length, kMeasurementFrameSize);
    sensor_.measurement = DecodeMeasurementFrame(sensor_.session.Payload(), length);
    view_.SampleTaken();
    MarkReadoutsStale(sensor_, false);
    if (!AppendSample()) return Outcome::FileFailed;
    return std::nullopt;
  }

  // Nothing while the recording goes on, otherwise how it ends.
  std::optional<Outcome> TakeTriggeredSamples() {
    view_.RecorderActivity("WAITING FOR EXT.-TRIGGER ...");
    PullInput();
    while (Written() < limit_ && TakeTriggeredFrame()) {
      lastSample_ = system_.Timer();
      view_.SampleTaken();
      MarkReadoutsStale(sensor_, false);
      if (!AppendSample()) return Outcome::FileFailed;
      view_.TriggerLamp(true);  // flashes for a moment per trigger
      lampOn_ = true;
    }
    if (lampOn_ && system_.Timer() >= LampOff()) {
      view_.TriggerLamp(false);
      lampOn_ = false;
    }
    // No trigger waits out a time-out, but a sensor that closed the TCP
    // connection can send none: waiting on would look alive and never end.
    if (sensor_.link.ActiveTransport().Dropped()) return LinkLost();
    return std::nullopt;
  }

  Outcome LinkLost() {
    ReportLinkLoss(sensor_, DescribeLinkLoss(sensor_));
    ReportStatus(sensor_, ByTransport(sensor_, "Timeout RS232-Line!", "Timeout TCP-Server-error!"));
    sensor_.transfer.state = TransferState::LinkFailed;
    return Outcome::LinkFailed;
  }

  // Frames that came before the start belong to no recording.
  void DiscardEarlierInput() {
    sensor_.link.ActiveTransport().DiscardInput();
    sensor_.session.bytesAvailable = 0;
  }

  // What the transport has received moves to receiveBuffer, where the
  // triggered frames are looked for.
  void PullInput() {
    LinkSession& s = sensor_.session;
    Transport& transport = sensor_.link.ActiveTransport();
    const size_t room = kFrameBufferSize - std::min<size_t>(s.bytesAvailable, kFrameBufferSize);
    const size_t take = std::min(room, transport.BytesAvailable());
    if (take == 0) return;
    (void)transport.TakeLineStatus();  // a lost byte shows as a damaged frame, resync deals with it
    s.bytesAvailable += static_cast<uint32_t>(transport.Read(s.receiveBuffer.data() + s.bytesAvailable, take));
  }

  // Lays the next whole valid triggered frame over the measurement frame and
  // drops what was scanned; false when no whole frame is there yet.
  bool TakeTriggeredFrame() {
    LinkSession& s = sensor_.session;
    uint8_t* buffer = s.receiveBuffer.data();
    const size_t available = std::min<size_t>(s.bytesAvailable, kFrameBufferSize);
    const TriggeredScan scan = ScanTriggeredFrame(buffer, available);
    if (scan.found) {
      const size_t frameStart = scan.payloadOffset - kHeaderSize;
      sensor_.link.LogUnaskedFrame(buffer + frameStart, scan.consumed - frameStart);
      OverlayMeasurementBytes(sensor_.measurement, buffer + scan.payloadOffset, kTriggeredPayloadSize);
    }
    std::memmove(buffer, buffer + scan.consumed, available - scan.consumed);
    s.bytesAvailable = static_cast<uint32_t>(available - scan.consumed);
    return scan.found;
  }

  // One data line; the count only follows lines that reached the file.
  bool AppendSample() {
    view_.RecorderActivity("APPEND TO DATA-FILE...");
    const MeasurementFrame& m = sensor_.measurement;
    RecordSample sample;
    sample.time = system_.Now();
    sample.measValue = m.measValue;
    sample.leftEdge = m.leftEdge;
    sample.rightEdge = m.rightEdge;
    sample.edgeCount = m.edgeCount;
    sample.measValueUm = m.measValueUm;
    char line[kRecordLineCapacity];
    const size_t size = FormatRecordLine(sample, line);
    if (!PutSample(std::string_view(line, size))) return false;
    int& written = sensor_.recorder.samplesWritten;
    ++written;
    view_.SampleRecorded(written);
    char text[64];
    const int n = std::snprintf(text, sizeof text, "Data-Recorder active!   Sample: %d", written);
    sensor_.session.statusText.assign(text, static_cast<size_t>(std::max(0, n)));
    ReportStatus(sensor_);
    return true;
  }

  // The first line goes out with the header that waited for it.
  bool PutSample(std::string_view line) {
    std::string& header = sensor_.recorder.pendingHeader;
    if (header.empty()) return PutRecordBytes(sensor_, line, /*startFile=*/false);
    header.append(line);
    const bool put = PutRecordBytes(sensor_, header, /*startFile=*/true);
    header.clear();
    return put;
  }

  SensorSession& sensor_;
  SystemPort& system_;
  MonitorObserver& view_;
  const uint16_t mode_;
  const double intervalS_;
  const int limit_;
  double start_ = 0.0;
  double lastSample_ = 0.0;
  bool lampOn_ = false;
};

}  // namespace

bool WriteRecordHeader(SensorSession& sensor, uint16_t mode, const SystemPort::DateTime& start) {
  const CalibrationRecord& calib = sensor.calib.record;
  RecordHeaderValues values;
  values.start = start;
  values.intervalS = mode == 1 ? 0.0 : sensor.recorder.intervalS;
  values.sampleCount = sensor.recorder.sampleCount;
  // The slope the sensor converts the M-VAL[mm] column with: a calibration
  // saved since the connection is in the parameter set, not in the XFLASH.
  values.umSlope = sensor.params.set.umSlope;
  values.objectDistanceUm = calib.objectDistanceUm;
  values.fieldSizeUm = calib.fieldSizeUm;
  RecorderState& r = sensor.recorder;
  r.pendingHeader = FormatRecordHeader(values);
  r.fileError = r.output ? FileResult() : CheckRecordFile(r.recordFilePath);
  return r.fileError.ok();
}

bool PutRecordBytes(SensorSession& sensor, std::string_view bytes, bool startFile) {
  RecorderState& r = sensor.recorder;
  if (r.output) {
    r.fileError = r.output(bytes);
  } else {
    r.fileError = startFile ? CreateRecordFile(r.recordFilePath, bytes)
                            : AppendRecordLine(r.recordFilePath, bytes);
  }
  return r.fileError.ok();
}

RecordingOutcome RunRecording(SensorSession& sensor) {
  RecorderState& r = sensor.recorder;
  // Only one owner of the link at a time: a loop's exchange may be waiting
  // for its reply right now.
  if (sensor.transfer.state == TransferState::Running || sensor.link.Busy()) {
    RefuseStart(sensor, kTextStopTransferFirst);
    return Outcome::NotStarted;
  }
  // The header must say how the samples were taken, and the sensor takes
  // them the way its own mode says: a mode chosen but not sent would make
  // the file lie about its interval.
  const uint16_t mode = r.mode;
  if (sensor.params.sensorRs232Mode != mode) {
    RefuseStart(sensor, kTextSendModeFirst);
    return Outcome::NotStarted;
  }
  if (!ConfirmOverwrite(sensor)) return Outcome::NotStarted;
  TORIX_LOG(Recorder) << "recording started: mode " << mode << ", interval " << r.intervalS
                      << " s, " << r.sampleCount << " samples, "
                      << (r.output ? std::string("to the caller's output") : r.recordFilePath);
  const SystemPort::DateTime start = sensor.system.Now();
  r.samplesWritten = 0;
  sensor.observers.monitor->RecordingStarted(start);
  r.running = true;
  const Outcome outcome = WriteRecordHeader(sensor, mode, start)
                              ? Recording(sensor, mode, r.intervalS, r.sampleCount).Run()
                              : Outcome::FileFailed;
  r.running = false;
  TORIX_LOG(Recorder) << "recording ended: " << RecordingOutcomeName(outcome) << ", "
                      << r.samplesWritten << " samples written"
                      << (r.fileError ? std::string() : ", " + r.fileError.text());
  r.pendingHeader.clear();
  sensor.observers.monitor->RecordingEnded(outcome);
  if (const char* line = EndLine(outcome)) ReportStatus(sensor, line);
  sensor.transfer.state = TransferState::Idle;
  return outcome;
}

}  // namespace torix
