// measure, video, record, hwinfo, teach and reset: what the sensor sees and
// its single commands.
#include <cerrno>
#include <cstdio>
#include <ostream>
#include <string_view>

#include "calib/hw_info_file.h"
#include "cli/cli_commands.h"
#include "monitor/measurement_evaluation.h"
#include "monitor/recording.h"
#include "monitor/transfer_loop.h"
#include "params/parameter_transfer.h"
#include "params/set_threshold.h"
#include "params/teach_reset.h"
#include "platform/file_access.h"
#include "session/sensor_session.h"

namespace torix::cli {
namespace {

constexpr uint16_t kTimedOutputMode = 0;      // STATIC(REC)
constexpr uint16_t kTriggeredOutputMode = 1;  // EXT-IN0-L/H

bool Interrupted(SensorSession& sensor) { return sensor.session.abortRequested == 1; }

// The verdicts, the threshold in use and the output mode come from the
// sensor's parameter set; without it they would be the program's start
// values passed off as the sensor's.
bool ParaSetMissing(SensorSession& sensor, CliIo& io) {
  if (sensor.params.sensorSetRead) return false;
  Fail(io, kTextParaNotRead);
  return true;
}

// Sleeps on the event source until the deadline; false when Ctrl+C came first.
bool WaitUntil(SensorSession& sensor, double deadline) {
  for (double now = sensor.system.Timer(); now < deadline; now = sensor.system.Timer()) {
    if (Interrupted(sensor)) return false;
    sensor.system.ProcessSystemEvents(deadline - now);
  }
  return !Interrupted(sensor);
}

// False once the output cannot take more (its reader has gone).
bool PrintMeasurement(SensorSession& sensor, double seconds, bool json, std::ostream& out) {
  const MeasurementFrame& f = sensor.measurement;
  const Judgement judged = JudgeMeasurement(f, sensor.params.set, sensor.identity.hw.pixelCount);
  char line[256];
  const char* format = json ? "{\"time\":%.3f,\"pixels\":%u,\"mm\":%.3f,\"left\":%u,"
                              "\"right\":%u,\"edges\":%u,\"setpoint\":%d,\"verdict\":\"%s\"}\n"
                            : "%.3f,%u,%.3f,%u,%u,%u,%d,%s\n";
  std::snprintf(line, sizeof line, format, seconds, unsigned{f.measValue}, f.measValueUm / 1000.0,
                unsigned{f.leftEdge}, unsigned{f.rightEdge}, unsigned{f.edgeCount},
                judged.setpoint, judged.inside ? "in" : "out");
  // Each line goes out whole at once: Ctrl+C or a reader's end keeps every
  // line written so far.
  out << line;
  out.flush();
  return static_cast<bool>(out);
}

constexpr const char* kStandardOutput = "-";

// A recording that ran to its end or was stopped has kept every sample;
// otherwise the closing text in the status line says what went wrong.
int RecordingResult(SensorSession& sensor, RecordingOutcome outcome, const std::string& file, CliIo& io) {
  const std::string& text = sensor.session.statusText;
  if (outcome == RecordingOutcome::Completed || outcome == RecordingOutcome::Stopped) {
    io.err << text << " (" << sensor.recorder.samplesWritten << " samples)\n";
    return kExitOk;
  }
  if (sensor.recorder.fileError) return FailOnLink(io, sensor.session, text);
  if (file == kStandardOutput) return OutputEnded(io);
  return Fail(io, text + " (" + file + ": " + sensor.recorder.fileError.text() + ")");
}

}  // namespace

int Measure(SensorSession& sensor, const CliOptions& o, CliIo& io) {
  if (ParaSetMissing(sensor, io)) return kExitFailure;
  const long count = o.count.value_or(0);  // 0: until Ctrl+C
  const double interval = o.interval.value_or(0.0);
  const double start = sensor.system.Timer();
  for (long n = 0; count == 0 || n < count; ++n) {
    if (!WaitUntil(sensor, start + interval * static_cast<double>(n))) break;
    if (!FetchMeasurementFrame(sensor)) {
      if (Interrupted(sensor)) break;
      return FailOnLink(io, sensor.session, sensor.session.statusText);
    }
    // A reader that has gone ends the command at once: no more requests.
    if (!PrintMeasurement(sensor, sensor.system.Timer() - start, o.json, io.out)) return OutputEnded(io);
  }
  return kExitOk;
}

int Video(SensorSession& sensor, const CliOptions& o, CliIo& io) {
  if (ParaSetMissing(sensor, io)) return kExitFailure;
  if (!FetchVideoProfile(sensor)) return FailOnLink(io, sensor.session, sensor.session.statusText);
  // The window shows the samples a short reply lacks as 0; a script must
  // hear that they are no measured darkness.
  if (const size_t came = sensor.params.videoSamplesReceived; came < kVideoSamples) {
    const std::string text = "the sensor sent " + std::to_string(came) + " of " +
                             std::to_string(kVideoSamples) + " video samples" +
                             (o.strict ? "" : "; the missing ones are printed as 0");
    if (o.strict) return Fail(io, text);
    io.err << "torix-cli: warning: " << text << '\n';
  }
  const VideoTable& samples = sensor.params.videoSamples;
  // The threshold the set's mode chooses, as the window's mode list shows it.
  const SampleTable& threshold = ThresholdOfSet(sensor.params, sensor.identity.videoFullScale);
  for (size_t i = 0; i < kVideoSamples; ++i) {
    char line[96];
    std::snprintf(line, sizeof line, "%g,%u,%d\n", sensor.identity.pixelAxis[i], unsigned{samples[i]},
                  int{threshold[i]});
    io.out << line;
  }
  return kExitOk;
}

int Record(SensorSession& sensor, const CliOptions& o, CliIo& io) {
  if (ParaSetMissing(sensor, io)) return kExitFailure;
  // The sensor sends triggered frames only in its trigger output mode, and
  // answers timed requests only in the static one: the set it holds decides.
  const uint16_t mode = o.triggered ? kTriggeredOutputMode : kTimedOutputMode;
  if (sensor.params.set.rs232Mode != mode) {
    return Fail(io, std::string("the sensor's output mode is not ") +
                        (o.triggered ? "EXT-IN0-L/H: send it a parameter set with RS-232-Mode = 1"
                                     : "STATIC(REC): send it a parameter set with RS-232-Mode = 0") +
                        " first");
  }
  const std::string& file = o.arguments[0];
  const bool toOutput = file == kStandardOutput;
  if (!toOutput) {
    if (const FileResult target = CheckWriteTarget(file); !target) {
      return Fail(io, file + ": " + target.text() +
                          (target.error() == FileError::NotRegular ? "; - records to standard output" : ""));
    }
  }
  RecorderState& recorder = sensor.recorder;
  recorder.mode = mode;
  recorder.sampleCount = static_cast<int>(o.count.value_or(kMaxRecordSamples));
  if (o.interval) recorder.intervalS = *o.interval;
  recorder.recordFilePath = file;
  if (toOutput) {
    sensor.recorder.output = [&io](std::string_view bytes) {
      io.out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      io.out.flush();
      // The true reason is asked for when the recording has ended.
      return io.out ? FileResult() : FromErrno(EIO);
    };
  }
  // The file named on the command line may be replaced.
  io.answerConfirm(true);
  const RecordingOutcome outcome = RunRecording(sensor);
  io.answerConfirm(false);
  sensor.recorder.output = nullptr;
  return RecordingResult(sensor, outcome, file, io);
}

int HwInfoFile(SensorSession& sensor, const CliOptions& o, CliIo& io) {
  // Refused before the sensor is asked, with the reason.
  if (const FileResult target = CheckWriteTarget(o.arguments[0]); !target) {
    return Fail(io, o.arguments[0] + ": " + target.text());
  }
  io.answerFileDialog(o.arguments[0]);
  if (!GenerateHwInfoFile(sensor)) return FailOnLink(io, sensor.session, sensor.session.statusText);
  io.err << sensor.session.statusText << '\n';
  return kExitOk;
}

int Teach(SensorSession& sensor, const CliOptions&, CliIo& io) {
  if (!TeachSetpoint(sensor)) return FailOnLink(io, sensor.session, sensor.session.statusText);
  io.out << sensor.params.set.teachValue << '\n';
  return kExitOk;
}

int Reset(SensorSession& sensor, const CliOptions&, CliIo& io) {
  if (!ResetOutputs(sensor)) return FailOnLink(io, sensor.session, sensor.session.statusText);
  io.out << "ok\n";
  return kExitOk;
}

}  // namespace torix::cli
