#include "gateway/sensor_worker.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMetaObject>
#include <QTimer>
#include <cmath>
#include <limits>

#include "app/app.h"
#include "app/program.h"
#include "calib/hw_defines.h"
#include "link/connection.h"
#include "link/identification.h"
#include "link/stored_link.h"
#include "monitor/link_loss.h"
#include "monitor/measurement_evaluation.h"
#include "monitor/transfer_loop.h"
#include "monitor/video_graph.h"
#include "params/parameter_transfer.h"
#include "platform/qt/qt_system.h"
#include "platform/windowless/windowless_view.h"
#include "protocol/commands.h"

namespace torix::gateway {
namespace {

// The COM number a serial sensor is opened under, as torix-cli does: each
// worker has a platform of its own, so the number never clashes.
constexpr uint16_t kGatewayComPort = 1;
// Events the event loop's thread may lag behind a worker before the worker
// waits. Frames the gateway cannot publish yet are then not taken, rather
// than taken and left to age in a queue.
constexpr size_t kHandOverLimit = 4;
// How soon a delivery held back by a congested broker is tried again.
constexpr int kCongestionRetryMs = 1;

int64_t NowMs() { return QDateTime::currentMSecsSinceEpoch(); }

// The core's state in memory instead of a window. Nobody answers pop-ups:
// what they say also reaches the status text, which the feed reports.
class GatewayPlatform final : public Platform, public QtSystem, public WindowlessView {
 public:
  void MessagePopup(const std::string&, const std::string&) override {}
  int ConfirmPopup(const std::string&, const std::string&) override { return 0; }
  int FileSelectPopup(const FileSelectOptions&, std::string*) override { return 0; }
};

void AimLink(App& app, const SensorConfig& sensor) {
  LinkSession& s = app.session;
  if (!sensor.address.empty()) {
    const size_t colon = sensor.address.rfind(':');
    std::string host = sensor.address.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
      host = host.substr(1, host.size() - 2);
    }
    s.transportKind = kTcp;
    s.serverAddress = host;
    s.tcpPortText = sensor.address.substr(colon + 1);
    return;
  }
  s.transportKind = kRs232;
  s.comPort = kGatewayComPort;
  app.ui.SetComPortDevice(kGatewayComPort, sensor.serial);
  for (int index = 0; index <= 4; ++index) {
    if (cmd::BaudRate(index) == sensor.baud) s.baudIndex = static_cast<uint16_t>(index);
  }
}

// What the identification fills in, cleared before each attempt so that
// Refused() looks at this attempt only. The version starts inside the
// accepted range: a hardware read that failed is no refusal.
void ClearIdentity(App& app) {
  app.identity.firmwareType.clear();
  app.identity.sensorUnusable = 0;
  app.identity.hw.firmwareVersion = kFirmwareVersionMin;
}

// The identification read the sensor's firmware and turned it away (another
// family, or a firmware version this program does not serve): trying again
// cannot change that. A sensor that did not answer is no refusal.
bool Refused(const App& app) {
  const IdentityState& id = app.identity;
  if (id.sensorUnusable != 1 || id.firmwareType.empty()) return false;
  if (id.firmwareType.compare(0, std::char_traits<char>::length(kOwnFamilyPrefix),
                              kOwnFamilyPrefix) != 0) {
    return true;
  }
  return id.hw.firmwareVersion < kFirmwareVersionMin ||
         id.hw.firmwareVersion > kFirmwareVersionMax;
}

IdentityRecord IdentityOf(const App& app) {
  IdentityRecord r;
  r.firmware = app.identity.firmwareType;
  r.serialNumber = app.identity.hw.serialNumber;
  r.type = static_cast<int>(app.identity.hw.sensorTypeCode);
  r.articleCode = static_cast<int>(app.identity.hw.articleCode);
  r.pixelCount = app.identity.hw.pixelCount;
  r.slopeUmPerPx = app.calib.currentSlope;
  r.fieldSizeMm = app.calib.record.fieldSizeUm / 1000.0;
  r.objective = ObjectiveName(app.calib.record.objectiveCode);
  return r;
}

// The frame as the window's read-outs show it: the same evaluation.
MeasurementRecord RecordOf(const App& app, uint64_t seq) {
  const MeasurementFrame& f = app.measurement;
  const int pixelCount = app.identity.hw.pixelCount;
  const Judgement judged = JudgeMeasurement(f, app.params.set, pixelCount);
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
  return r;
}

VideoRecord VideoOf(App& app) {
  VideoRecord v;
  v.timeMs = NowMs();
  const SampleTable& threshold = ThresholdInUse(app);
  v.profile.assign(app.params.videoSamples.begin(), app.params.videoSamples.end());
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
  std::vector<Event> events;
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
      feed_.SensorOffline(offline->reason);
    }
  }
}

void SensorWorker::Run() {
  GatewayPlatform platform;
  platform.SetProgramDir(programDir_);
  App app(platform);
  const std::string name = "sensor " + sensor_.name;
  // Log lines go out from the event loop's thread, like every other line.
  auto log = [this, name](LogLevel level, const std::string& text) {
    QMetaObject::invokeMethod(
        relay_.get(), [this, level, line = name + ": " + text] { log_(level, line); },
        Qt::QueuedConnection);
  };

  // A stop asked for from the event loop's thread ends the core's waits:
  // an exchange's wait at once, an identification before it starts.
  abortWaits_ = [&app] {
    app.closing = true;
    app.session.abortRequested = 1;
  };
  QObject inbox;
  {
    std::lock_guard lock(mutex_);
    workerInbox_ = &inbox;
  }
  if (stop_) abortWaits_();

  // Sleeps on the thread's events until the time has passed or a stop came.
  auto rest = [&](Backoff::Ms wait) {
    const double end = platform.Timer() + static_cast<double>(wait.count()) / 1000.0;
    for (double now = platform.Timer(); !stop_ && now < end; now = platform.Timer()) {
      platform.ProcessSystemEvents(end - now);
    }
    return !stop_;
  };

  if (!LoadWindowPanels(app)) {
    Hand(Offline{"the program's controls cannot be set up"});
  } else {
    AimLink(app, sensor_);
    Backoff backoff(timing_.retryFirst, timing_.retryLongest);
    std::string lastReason;
    uint64_t seq = 0;
    while (!stop_) {
      ClearIdentity(app);
      const bool identified = OpenStoredLink(app, app.closing) && app.params.sensorSetRead;
      if (stop_) break;
      std::string reason = app.session.statusText;
      if (identified) {
        backoff.Reset();
        log(LogLevel::Info, "identified " + app.identity.firmwareType + ", serial number " +
                                std::to_string(app.identity.hw.serialNumber));
        Hand(Online{IdentityOf(app)});
        lastReason.clear();
        reason = Measure(app, platform, seq);
        if (stop_) break;
      }
      CloseLinkAtShutdown(app);
      if (!identified && Refused(app)) {
        log(LogLevel::Error, "refused: " + reason + " (" + app.identity.firmwareType +
                                 "); not tried again");
        Hand(Offline{reason});
        break;
      }
      // The status changes only when something new happened; each attempt is logged.
      if (reason != lastReason) Hand(Offline{reason});
      lastReason = reason;
      const Backoff::Ms wait = backoff.Next();
      log(LogLevel::Warning, reason + "; next attempt in " + Seconds(wait));
      if (!rest(wait)) break;
    }
  }
  CloseLinkAtShutdown(app);
  std::lock_guard lock(mutex_);
  workerInbox_ = nullptr;
}

std::string SensorWorker::Measure(App& app, Platform& platform, uint64_t& seq) {
  const double interval = sensor_.videoIntervalS;
  double nextVideo = interval > 0 ? platform.Timer() + interval
                                  : std::numeric_limits<double>::infinity();
  while (!stop_) {
    if (!FetchMeasurementFrame(app)) return app.monitor.linkLossText;
    Hand(RecordOf(app, ++seq));
    const bool due = platform.Timer() >= nextVideo;
    if (videoWanted_.exchange(false) || due) {
      if (due) nextVideo = platform.Timer() + interval;
      if (!FetchVideoProfile(app)) return DescribeLinkLoss(app);
      Hand(VideoOf(app));
    }
  }
  return {};
}

}  // namespace torix::gateway
