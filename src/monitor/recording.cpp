// One recording, inside the Start button's callback: the header, then a
// sample at each interval or at each frame the sensor sends on its IN0
// trigger, until the count is reached, the user stops it or the link fails.
// Between samples the pass sleeps on the event source until an event comes
// or its next deadline: the next request, the lamp's end, the next second
// of the elapsed-time display.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "app/app.h"
#include "monitor/link_loss.h"
#include "monitor/measurement_evaluation.h"
#include "monitor/record_file.h"
#include "monitor/recorder.h"
#include "monitor/triggered_frames.h"
#include "platform/file_access.h"
#include "protocol/commands.h"

namespace torix {
namespace {

constexpr const char* kStatus = "recorderStatus";
constexpr const char* kLamp = "in0Lamp";
constexpr const char* kStartButton = "CBTNStartRecord";
constexpr uint32_t kRed = 0xFF0000;
constexpr double kLampFlashS = 0.1;
constexpr uint16_t kTimedMode = 0;
constexpr uint16_t kTriggeredMode = 1;

using Outcome = RecordingOutcome;

void SetDimmed(Platform& ui, const char* control, bool dimmed) {
  ui.SetCtrlAttr(control, Attr::Dimmed, dimmed ? 1 : 0);
}

// Send, Get and Reset too: the recorder serves no requests, and an exchange
// of theirs would take the frames a triggered recording waits for.
void DimOtherOwners(Platform& ui, bool dimmed) {
  for (const char* c : {"BTNRun", "BTNVideo", "ButtonTeach", kStartButton, "BTNSend", "BTNGet",
                        "ButtonReset"}) {
    SetDimmed(ui, c, dimmed);
  }
}

// A start that cannot go ahead says why in the recorder's own status field,
// where the user pressed Start and where no loop writes over it.
void RefuseStart(App& app, const char* text) {
  app.ui.SetCtrlText(kStatus, text);
  app.ui.SetCtrlAttr(kStatus, Attr::TextColor, kRed);
  ShowStatus(app, text);
}

// False when the recording must not start: the user keeps the existing
// file, or the name stands for a folder, FIFO or device.
bool ConfirmOverwrite(App& app) {
  if (app.recorder.output) return true;
  const std::string& path = app.recorder.recordFilePath;
  if (CheckWriteTarget(path) == kNotRegularFile) {
    ShowStatus(app, kTextRecordFileNotRegular);
    return false;
  }
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return true;
  // Yes: the header replaces the file whole, so a recording that cannot
  // start leaves it as it was.
  return app.ui.ConfirmPopup("ATTENTION !", "File already exist - overwrite ?") != 0;
}

void ShowStart(App& app, const Platform::DateTime& start) {
  Platform& ui = app.ui;
  DimOtherOwners(ui, true);
  for (const char* c : {"startDateDisplay", "startTimeDisplay", "sampleCounter", "elapsedDays",
                        "elapsedHours", "elapsedMinutes", "elapsedSeconds"}) {
    SetDimmed(ui, c, false);
  }
  ui.SetCtrlText("startDateDisplay", FormatRecordDate(start));
  ui.SetCtrlText("startTimeDisplay", FormatRecordTime(start));
  ui.SetCtrlInt("sampleCounter", 0);
  ui.SetCtrlAttr(kStatus, Attr::TextColor, kRecorderBlue);
}

void ShowEnd(App& app, Outcome outcome) {
  Platform& ui = app.ui;
  DimOtherOwners(ui, false);
  ui.SetCtrlInt(kLamp, 0);
  struct Texts {
    const char* status;
    uint32_t colour;
    const char* line;
  };
  Texts texts{};
  switch (outcome) {
    case Outcome::NotStarted:
      return;  // a refused start has said why already
    case Outcome::Completed:
      texts = {kTextRecorderCompleted, kRecorderBlue, "Data-Recorder completed successfully!"};
      break;
    case Outcome::Stopped:
      texts = {kTextRecorderStopped, kRed, "Data-Recorder stopped!"};
      break;
    case Outcome::LinkFailed:
      texts = {kTextRecorderTimeout, kRed, "Data-Recorder error - rs232 timeout!"};
      break;
    case Outcome::FileFailed:
      texts = {kTextRecorderFileError, kRed, "Data-Recorder error - record file not writable!"};
      break;
  }
  ui.SetCtrlText(kStatus, texts.status);
  ui.SetCtrlAttr(kStatus, Attr::TextColor, texts.colour);
  ShowStatus(app, texts.line);
}

class Recording {
 public:
  Recording(App& app, uint16_t mode, double intervalS, int sampleCount)
      : app_(app),
        ui_(app.ui),
        mode_(mode),
        intervalS_(intervalS),
        limit_(std::min(sampleCount, kMaxRecordSamples)) {}

  Outcome Run() {
    start_ = ui_.Timer();
    lastSample_ = start_;
    app_.transfer.transferState = kTransferRunning;
    if (mode_ == kTriggeredMode) DiscardEarlierInput();
    for (;;) {
      if (mode_ == kTimedMode && ui_.Timer() >= NextRequest()) {
        if (const auto failed = TakeTimedSample()) return *failed;
      }
      if (mode_ == kTriggeredMode) {
        if (const auto failed = TakeTriggeredSamples()) return *failed;
      }
      ShowElapsedTime(app_, static_cast<int32_t>(ui_.Timer() - start_));
      if (written_ >= limit_) app_.transfer.transferState = kTransferRecorderDone;
      if (app_.transfer.transferState != kTransferRunning) break;
      ui_.ProcessSystemEvents(std::max(0.0, NextDeadline() - ui_.Timer()));
      if (app_.transfer.transferState != kTransferRunning) break;
    }
    return app_.transfer.transferState == kTransferRecorderDone ? Outcome::Completed
                                                                 : Outcome::Stopped;
  }

 private:
  double NextRequest() const { return lastSample_ + intervalS_; }

  double LampOff() const { return lastSample_ + kLampFlashS; }

  // Each due moment is compared with the timer in the same form it is
  // waited for, so a wait never ends a rounding error short of it and then
  // finds nothing to do.
  double NextDeadline() const {
    const double now = ui_.Timer();
    double deadline = start_ + std::floor(now - start_) + 1.0;  // the elapsed-time display's next second
    if (deadline <= now) deadline += 1.0;
    if (mode_ == kTimedMode) deadline = std::min(deadline, NextRequest());
    if (lampOn_) deadline = std::min(deadline, LampOff());
    return deadline;
  }

  // Nothing when the sample went into the file, otherwise how the recording ends.
  std::optional<Outcome> TakeTimedSample() {
    const double now = ui_.Timer();
    // Each interval counts from the start of the previous request, on a grid:
    // a pass that wakes a little late does not push every later sample back.
    // Behind by a whole interval (a slow reply), the grid starts again.
    const double due = NextRequest();
    lastSample_ = now - due < intervalS_ ? due : now;
    ui_.SetCtrlText(kStatus, "DATA-RECORDER: RS-232-BUSY ...");
    if (!app_.link.RequestAtLeast(cmd::kMeasurement, kMeasurementFrameSize)) {
      // Closing the window or disconnecting ends the wait on purpose.
      if (app_.session.abortRequested == 1) {
        StopTransfer(app_.transfer);
        return Outcome::Stopped;
      }
      return LinkLost();
    }
    const uint16_t length = std::min<uint16_t>(app_.session.lastHeader.length, kMeasurementFrameSize);
    app_.measurement = DecodeMeasurementFrame(app_.session.Payload(), length);
    EvaluateMeasurementFrame(app_);
    MarkReadoutsStale(app_, false);
    if (!AppendSample()) return Outcome::FileFailed;
    return std::nullopt;
  }

  // Nothing while the recording goes on, otherwise how it ends.
  std::optional<Outcome> TakeTriggeredSamples() {
    ui_.SetCtrlText(kStatus, "WAITING FOR EXT.-TRIGGER ...");
    PullInput();
    while (written_ < limit_ && TakeTriggeredFrame()) {
      lastSample_ = ui_.Timer();
      EvaluateMeasurementFrame(app_);
      MarkReadoutsStale(app_, false);
      if (!AppendSample()) return Outcome::FileFailed;
      ui_.SetCtrlInt(kLamp, 1);  // flashes for a moment per trigger
      lampOn_ = true;
    }
    if (lampOn_ && ui_.Timer() >= LampOff()) {
      ui_.SetCtrlInt(kLamp, 0);
      lampOn_ = false;
    }
    // No trigger waits out a time-out, but a sensor that closed the TCP
    // connection can send none: waiting on would look alive and never end.
    if (app_.link.ActiveTransport().Dropped()) return LinkLost();
    return std::nullopt;
  }

  Outcome LinkLost() {
    ReportLinkLoss(app_, DescribeLinkLoss(app_));
    ShowStatus(app_, ByTransport(app_, "Timeout RS232-Line!", "Timeout TCP-Server-error!"));
    app_.transfer.transferState = kTransferLinkFailed;
    return Outcome::LinkFailed;
  }

  // Frames that came before the start belong to no recording.
  void DiscardEarlierInput() {
    app_.link.ActiveTransport().DiscardInput();
    app_.session.bytesAvailable = 0;
  }

  // What the transport has received moves to receiveBuffer, where the
  // triggered frames are looked for.
  void PullInput() {
    LinkSession& s = app_.session;
    Transport& transport = app_.link.ActiveTransport();
    const size_t room = kFrameBufferSize - std::min<size_t>(s.bytesAvailable, kFrameBufferSize);
    const size_t take = std::min(room, transport.BytesAvailable());
    if (take == 0) return;
    (void)transport.TakeLineStatus();  // a lost byte shows as a damaged frame, resync deals with it
    s.bytesAvailable += static_cast<uint32_t>(transport.Read(s.receiveBuffer.data() + s.bytesAvailable, take));
  }

  // Lays the next whole valid triggered frame over the measurement frame and
  // drops what was scanned; false when no whole frame is there yet.
  bool TakeTriggeredFrame() {
    LinkSession& s = app_.session;
    uint8_t* buffer = s.receiveBuffer.data();
    const size_t available = std::min<size_t>(s.bytesAvailable, kFrameBufferSize);
    const TriggeredScan scan = ScanTriggeredFrame(buffer, available);
    if (scan.found) {
      OverlayMeasurementBytes(app_.measurement, buffer + scan.payloadOffset, kTriggeredPayloadSize);
    }
    std::memmove(buffer, buffer + scan.consumed, available - scan.consumed);
    s.bytesAvailable = static_cast<uint32_t>(available - scan.consumed);
    return scan.found;
  }

  // One data line; the count only follows lines that reached the file.
  bool AppendSample() {
    ui_.SetCtrlText(kStatus, "APPEND TO DATA-FILE...");
    const MeasurementFrame& m = app_.measurement;
    RecordSample sample;
    sample.time = ui_.Now();
    sample.measValue = m.measValue;
    sample.leftEdge = m.leftEdge;
    sample.rightEdge = m.rightEdge;
    sample.edgeCount = m.edgeCount;
    sample.measValueUm = m.measValueUm;
    char line[kRecordLineCapacity];
    const size_t size = FormatRecordLine(sample, line);
    if (!PutRecordBytes(app_, std::string_view(line, size), /*startFile=*/false)) return false;
    ++written_;
    ui_.SetCtrlInt("sampleCounter", written_);
    char text[64];
    const int n = std::snprintf(text, sizeof text, "Data-Recorder active!   Sample: %d", written_);
    app_.session.statusText.assign(text, static_cast<size_t>(std::max(0, n)));
    ShowStatus(app_);
    return true;
  }

  App& app_;
  Platform& ui_;
  const uint16_t mode_;
  const double intervalS_;
  const int limit_;
  double start_ = 0.0;
  double lastSample_ = 0.0;
  int written_ = 0;
  bool lampOn_ = false;
};

}  // namespace

RecordingOutcome RunRecording(App& app) {
  Platform& ui = app.ui;
  // Only one owner of the link at a time: a loop's exchange may be waiting
  // for its reply right now.
  if (app.transfer.transferState == kTransferRunning || app.link.Busy()) {
    RefuseStart(app, kTextStopTransferFirst);
    return Outcome::NotStarted;
  }
  // The header must say how the samples were taken, and the sensor takes
  // them the way its own mode says: a mode chosen but not sent would make
  // the file lie about its interval.
  const uint16_t mode = static_cast<uint16_t>(ui.GetCtrlInt("DROPrs232mode"));
  if (app.params.sensorRs232Mode != mode) {
    RefuseStart(app, kTextSendModeFirst);
    return Outcome::NotStarted;
  }
  if (!ConfirmOverwrite(app)) return Outcome::NotStarted;
  const Platform::DateTime start = ui.Now();
  ShowStart(app, start);
  const double interval = ui.GetCtrlDouble("NUMinctime");
  const int samples = ui.GetCtrlInt("NUMsample");
  app.recorder.running = true;
  const Outcome outcome = WriteRecordHeader(app, mode, start)
                              ? Recording(app, mode, interval, samples).Run()
                              : Outcome::FileFailed;
  app.recorder.running = false;
  ShowEnd(app, outcome);
  app.transfer.transferState = kTransferIdle;
  return outcome;
}

}  // namespace torix
