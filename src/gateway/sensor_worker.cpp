#include "gateway/sensor_worker.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMetaObject>
#include <QTimer>
#include <cmath>
#include <limits>

#include "calib/hw_defines.h"
#include "connection/connection.h"
#include "connection/identification.h"
#include "connection/link_aim.h"
#include "connection/stored_link.h"
#include "monitor/link_loss.h"
#include "monitor/measurement_evaluation.h"
#include "monitor/transfer_loop.h"
#include "gateway/spc_alarms.h"
#include "params/parameter_transfer.h"
#include "params/reference_set.h"
#include "params/write_log.h"
#include "params/set_threshold.h"
#include "platform/area_log.h"
#include "platform/qt/qt_system.h"
#include "protocol/commands.h"
#include "session/sensor_session.h"

namespace torix::gateway {
namespace {

// Events the event loop's thread may lag behind a worker before the worker
// waits. Frames the gateway cannot publish yet are then not taken, rather
// than taken and left to age in a queue.
constexpr size_t kHandOverLimit = 4;
// How soon a delivery held back by a congested broker is tried again.
constexpr int kCongestionRetryMs = 1;
// The longest a step may take before its worker counts as stuck. One
// exchange waits at most kTcpWaitS for its reply; opening a link adds the
// connect time-out and the identification's exchanges. Generous on purpose:
// a slow sensor must never look like a hung thread.
constexpr std::chrono::milliseconds kExchangeLimit{10000};
constexpr std::chrono::milliseconds kOpenLinkLimit{60000};

int64_t NowMs() { return QDateTime::currentMSecsSinceEpoch(); }

// The sensor session shows nothing here: its messages reach the status text,
// which the feed reports, and its questions go unanswered (the quiet
// observers answer no).

// The configuration's ADDRESS is host:port, an IPv6 host in brackets.
LinkAim AimOf(const SensorConfig& config) {
  if (config.address.empty()) return {{}, {}, config.serial, config.baud};
  const size_t colon = config.address.rfind(':');
  std::string host = config.address.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  return {host, config.address.substr(colon + 1), {}, {}};
}

IdentityRecord IdentityOf(const SensorSession& sensor) {
  IdentityRecord r;
  r.firmware = sensor.identity.firmwareType;
  r.serialNumber = sensor.identity.hw.serialNumber;
  r.type = static_cast<int>(sensor.identity.hw.sensorTypeCode);
  r.articleCode = static_cast<int>(sensor.identity.hw.articleCode);
  r.pixelCount = sensor.identity.hw.pixelCount;
  r.slopeUmPerPx = sensor.calib.currentSlope;
  r.fieldSizeMm = sensor.calib.record.fieldSizeUm / 1000.0;
  r.objective = ObjectiveName(sensor.calib.record.objectiveCode);
  return r;
}

// The frame as the window's read-outs show it: the same evaluation.
MeasurementRecord RecordOf(const SensorSession& sensor, uint64_t seq) {
  const MeasurementFrame& f = sensor.measurement;
  const int pixelCount = sensor.identity.hw.pixelCount;
  const Judgement judged = JudgeMeasurement(f, sensor.params.set, pixelCount);
  const Limits limits = ClippedLimits(judged.setpoint, judged.tolerances, pixelCount);
  MeasurementRecord r;
  r.timeMs = NowMs();
  r.seq = seq;
  r.valuePx = f.measValue;
  r.valueMm = f.measValueUm / 1000.0;
  r.leftEdge = f.leftEdge;
  r.rightEdge = f.rightEdge;
  r.edges = f.edgeCount;
  r.setpoint = judged.setpoint;
  r.lowerLimitPx = limits.low;
  r.upperLimitPx = limits.high;
  r.inTolerance = judged.inside;
  r.scanRateHz = ScanRateOf(f.cycleTime).value;
  r.inputs = f.inputState;
  const ParameterSet& set = sensor.params.set;
  r.teachValue = set.teachValue;
  r.upperTolerance = set.upperTolerance;
  r.lowerTolerance = set.lowerTolerance;
  // The tolerance edits are dimmed then: they are not the user's to set.
  r.tolerancesByHand = set.toleranceMode == 0 && set.hardwareMode != 1 && set.hardwareMode != 3;
  return r;
}

// The profile with the threshold the window would draw beside it.
VideoRecord VideoOf(SensorSession& sensor) {
  VideoRecord v;
  v.timeMs = NowMs();
  const SampleTable& threshold = ThresholdOfSet(sensor.params, sensor.identity.videoFullScale);
  v.profile.assign(sensor.params.videoSamples.begin(), sensor.params.videoSamples.end());
  v.threshold.assign(threshold.begin(), threshold.end());
  return v;
}

std::string Seconds(Backoff::Ms wait) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(wait.count()) / 1000.0);
  return text;
}

}  // namespace

SensorWorker::SensorWorker(SensorFeed& feed, const SensorConfig& sensor, LogSink log,
                           SensorTiming timing)
    : feed_(feed),
      sensor_(sensor),
      log_(std::move(log)),
      timing_(timing),
      programDir_(QCoreApplication::applicationDirPath().toStdString()),
      relay_(std::make_unique<QObject>()) {
  thread_.reset(QThread::create([this] { Run(); }));
  thread_->setObjectName(QString::fromStdString("sensor " + sensor_.name));
  thread_->start();
}

SensorWorker::~SensorWorker() {
  RequestStop();
  thread_->wait();
}

void SensorWorker::RequestVideo() {
  videoWanted_ = true;
}

void SensorWorker::RequestSetpointWrite(const SetpointWrite& write) {
  std::lock_guard lock(mutex_);
  writeWanted_ = write;
}

void SensorWorker::RequestStop() {
  if (stop_) return;
  // What was taken before the stop still reaches the feed.
  Deliver(true);
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  drained_.notify_all();
  WakeWorker();
}

void SensorWorker::WakeWorker() {
  std::lock_guard lock(mutex_);
  if (workerInbox_ == nullptr) return;
  // Runs on the worker's thread, inside whatever wait it is in.
  QMetaObject::invokeMethod(
      workerInbox_, [this] { abortWaits_(); }, Qt::QueuedConnection);
}

void SensorWorker::Hand(Event event) {
  std::unique_lock lock(mutex_);
  // Waiting here is waiting for the event loop's thread, not being stuck.
  heartbeat_.Waiting();
  drained_.wait(lock, [this] { return pending_.size() < kHandOverLimit || stop_; });
  if (stop_) return;
  const bool first = pending_.empty();
  pending_.push_back(std::move(event));
  if (first) QMetaObject::invokeMethod(relay_.get(), [this] { Deliver(); }, Qt::QueuedConnection);
}

void SensorWorker::Deliver(bool all) {
  if (!all && feed_.Congested()) {
    if (!retrying_) {
      retrying_ = true;
      QTimer::singleShot(kCongestionRetryMs, relay_.get(), [this] {
        retrying_ = false;
        Deliver();
      });
    }
    return;
  }
  // The two lists trade places and keep their room: a frame handed over
  // allocates nothing on either side.
  std::vector<Event> events = std::move(spare_);
  events.clear();
  {
    std::lock_guard lock(mutex_);
    events.swap(pending_);
  }
  drained_.notify_all();
  for (const Event& event : events) {
    if (stop_) return;
    if (const auto* frame = std::get_if<MeasurementRecord>(&event)) {
      feed_.FrameTaken(*frame);
    } else if (const auto* video = std::get_if<VideoRecord>(&event)) {
      feed_.VideoTaken(*video);
    } else if (const auto* online = std::get_if<Online>(&event)) {
      feed_.SensorOnline(online->identity);
    } else if (const auto* offline = std::get_if<Offline>(&event)) {
      if (offline->refused) {
        feed_.SensorRefused(offline->reason);
      } else {
        feed_.SensorOffline(offline->reason);
      }
    } else if (const auto* guard = std::get_if<GuardRecord>(&event)) {
      feed_.GuardChecked(*guard);
    } else if (const auto* alarm = std::get_if<AlarmRecord>(&event)) {
      feed_.AlarmRaised(*alarm);
    }
  }
  events.clear();
  spare_ = std::move(events);
}

void SensorWorker::Run() {
  QtSystem system;
  system.SetProgramDir(programDir_);
  SensorSession sensor(system);
  std::optional<WriteLog> writeLog;
  if (!sensor_.writeLog.empty()) sensor.writeLog = &writeLog.emplace(sensor_.writeLog, "torix-gateway");
  // Set by a stop: a link opened meanwhile is not identified.
  bool closing = false;
  const std::string name = "sensor " + sensor_.name;
  // The core's area lines of this thread say which sensor they are about.
  const AreaLogContext logContext(name);
  // Log lines go out from the event loop's thread, like every other line.
  auto log = [this, name](LogLevel level, const std::string& text) {
    QMetaObject::invokeMethod(
        relay_.get(), [this, level, line = name + ": " + text] { log_(level, line); },
        Qt::QueuedConnection);
  };

  // A stop asked for from the event loop's thread ends the core's waits:
  // an exchange's wait at once, an identification before it starts.
  abortWaits_ = [&sensor, &closing] {
    closing = true;
    sensor.session.abortRequested = true;
  };
  QObject inbox;
  {
    std::lock_guard lock(mutex_);
    workerInbox_ = &inbox;
  }
  if (stop_) abortWaits_();

  // Sleeps on the thread's events until the time has passed or a stop came.
  auto rest = [&](Backoff::Ms wait) {
    heartbeat_.Expect(wait + kExchangeLimit, "waiting to try again");
    const double end = system.Timer() + static_cast<double>(wait.count()) / 1000.0;
    for (double now = system.Timer(); !stop_ && now < end; now = system.Timer()) {
      system.ProcessSystemEvents(end - now);
    }
    return !stop_;
  };

  AimLink(sensor, AimOf(sensor_));
  Backoff backoff(timing_.retryFirst, timing_.retryLongest);
  std::string lastReason;
  uint64_t seq = 0;
  while (!stop_) {
    heartbeat_.Expect(kOpenLinkLimit, "connecting and identifying");
    const Identification identification = OpenStoredLink(sensor, closing);
    const bool identified = identification && sensor.params.sensorSetRead;
    if (stop_) break;
    std::string reason = sensor.session.statusText;
    if (identified) {
      backoff.Reset();
      log(LogLevel::Info, "identified " + sensor.identity.firmwareType + ", serial number " +
                              std::to_string(sensor.identity.hw.serialNumber));
      Hand(Online{IdentityOf(sensor)});
      lastReason.clear();
      TORIX_LOG(Loop) << "measuring from seq " << seq + 1;
      reason = Guard(sensor) ? Measure(sensor, seq) : DescribeLinkLoss(sensor);
      TORIX_LOG(Loop) << "measuring ended at seq " << seq << ": "
                      << (reason.empty() ? std::string("stopped") : reason);
      if (stop_) break;
    }
    heartbeat_.Expect(kExchangeLimit, "closing the link");
    CloseLinkAtShutdown(sensor);
    // Trying again cannot change a refusal.
    if (IsRefusal(identification.error())) {
      log(LogLevel::Error, "refused: " + reason + " (" + sensor.identity.firmwareType +
                               "); not tried again");
      Hand(Offline{reason, true});
      break;
    }
    // The status changes only when something new happened; each attempt is logged.
    if (reason != lastReason) Hand(Offline{reason});
    lastReason = reason;
    const Backoff::Ms wait = backoff.Next();
    log(LogLevel::Warning, reason + "; next attempt in " + Seconds(wait));
    if (!rest(wait)) break;
  }
  heartbeat_.Expect(kExchangeLimit, "closing the link");
  CloseLinkAtShutdown(sensor);
  heartbeat_.Waiting();
  std::lock_guard lock(mutex_);
  workerInbox_ = nullptr;
}

void SensorWorker::WriteSetpoint(SensorSession& sensor, const SetpointWrite& write) {
  const ParameterSet before = sensor.params.set;
  sensor.params.set.teachValue = static_cast<uint16_t>(write.teachValue);
  sensor.params.set.upperTolerance = static_cast<uint16_t>(write.upperTolerance);
  sensor.params.set.lowerTolerance = static_cast<uint16_t>(write.lowerTolerance);
  const std::string what = "setpoint " + std::to_string(write.teachValue) + ", tolerances +" +
                           std::to_string(write.upperTolerance) + "/-" +
                           std::to_string(write.lowerTolerance) + " px";
  auto log = [this](LogLevel level, std::string line) {
    QMetaObject::invokeMethod(
        relay_.get(), [this, level, line = "sensor " + sensor_.name + ": " + line] { log_(level, line); },
        Qt::QueuedConnection);
  };
  if (!SendParaFrame(sensor, kTargetRam)) {
    // The set goes on describing what the sensor holds.
    sensor.params.set = before;
    log(LogLevel::Error, what + " not written: " + sensor.session.statusText);
    return;
  }
  log(LogLevel::Notice, what + " written to the sensor's RAM");
}

bool SensorWorker::Guard(SensorSession& sensor) {
  if (sensor_.referencesDir.empty()) return true;
  const Result<GuardResult> checked = CheckAgainstReference(sensor, sensor_.referencesDir);
  if (!checked) return false;
  GuardRecord guard;
  guard.timeMs = NowMs();
  const GuardResult& g = checked.value();
  guard.status = g.status == GuardStatus::Match     ? "match"
                 : g.status == GuardStatus::Differs ? "differs"
                                                    : "no reference";
  for (const ReferenceDifference& d : g.differences) {
    guard.fields.push_back({d.key, d.reference, d.ram, d.eeprom});
  }
  // Logged when the outcome changes (the status, or which fields differ),
  // not on every comparison.
  const std::string text = "reference " + g.path + ": " + GuardMessage(g);
  if (text != lastGuardText_) {
    QMetaObject::invokeMethod(
        relay_.get(),
        [this, level = g.status == GuardStatus::Differs ? LogLevel::Warning : LogLevel::Info,
         line = "sensor " + sensor_.name + ": " + text] { log_(level, line); },
        Qt::QueuedConnection);
    lastGuardText_ = text;
  }
  Hand(std::move(guard));
  return true;
}

std::string SensorWorker::Measure(SensorSession& sensor, uint64_t& seq) {
  SystemPort& system = sensor.system;
  const double interval = sensor_.videoIntervalS;
  double nextVideo = interval > 0 ? system.Timer() + interval
                                  : std::numeric_limits<double>::infinity();
  const double guardInterval = sensor_.guardIntervalS;
  double nextGuard = guardInterval > 0 && !sensor_.referencesDir.empty()
                         ? system.Timer() + guardInterval
                         : std::numeric_limits<double>::infinity();
  std::optional<ControlLimits> fixed;
  if (sensor_.spcLimitsMm) {
    const auto [lcl, ucl] = *sensor_.spcLimitsMm;
    fixed = LimitsFrom((lcl + ucl) / 2.0, (ucl - lcl) / 6.0);
  }
  // Each identification starts a baseline of its own: the sensor may have
  // been changed or exchanged meanwhile.
  SpcAlarms alarms(static_cast<size_t>(sensor_.spcBaseline), fixed, sensor_.alarmHoldS);
  while (!stop_) {
    heartbeat_.Expect(kExchangeLimit, "measuring");
    if (!FetchMeasurementFrame(sensor)) return sensor.monitor.linkLossText;
    const MeasurementRecord frame = RecordOf(sensor, ++seq);
    Hand(frame);
    // A frame without an edge measured no part: it is no point of the chart.
    if (frame.edges > 0) {
      const unsigned raised = alarms.Add(frame.valueMm, system.Timer());
      for (int rule = 1; raised != 0 && rule <= 4; ++rule) {
        if (Fires(raised, rule)) Hand(AlarmRecord{frame.timeMs, rule, frame.seq, frame.valueMm});
      }
    }
    if (system.Timer() >= nextGuard) {
      nextGuard = system.Timer() + guardInterval;
      if (!Guard(sensor)) return DescribeLinkLoss(sensor);
    }
    std::optional<SetpointWrite> write;
    {
      std::lock_guard lock(mutex_);
      write.swap(writeWanted_);
    }
    if (write) WriteSetpoint(sensor, *write);
    const bool due = system.Timer() >= nextVideo;
    if (videoWanted_.exchange(false) || due) {
      if (due) nextVideo = system.Timer() + interval;
      heartbeat_.Expect(kExchangeLimit, "reading the video profile");
      if (!FetchVideoProfile(sensor)) return DescribeLinkLoss(sensor);
      Hand(VideoOf(sensor));
    }
  }
  return {};
}

}  // namespace torix::gateway
