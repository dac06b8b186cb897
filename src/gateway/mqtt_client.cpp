#include "gateway/mqtt_client.h"

#include <mosquitto.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "gateway/gateway_categories.h"

namespace torix::gateway {
namespace {

// Messages handed to the library and not yet acknowledged; the rest stay in
// the bounded queue where the oldest can still be dropped.
constexpr size_t kWindow = 20;
// The backlog's share of the window: new messages always find room.
constexpr size_t kBacklogWindow = kWindow / 2;
constexpr std::chrono::milliseconds kMiscEvery{1000};
// How often what the disk queue wrote is flushed: a power cut loses at most
// this much of it.
constexpr std::chrono::milliseconds kSyncEvery{1000};

using Clock = std::chrono::steady_clock;

// libmosquitto makes its OpenSSL set-up of the process on the first TLS
// connection without a lock: two clients starting TLS at once (the gateway's
// own and a sensor's) would each make one and leak the other. The first TLS
// connection of the process therefore goes alone.
std::mutex gFirstTlsMutex;
std::atomic<bool> gTlsSetUp{false};

int ConnectOnce(mosquitto* mosq, const std::string& host, int port, int keepalive, bool tls) {
  if (!tls || gTlsSetUp) return mosquitto_connect(mosq, host.c_str(), port, keepalive);
  std::lock_guard lock(gFirstTlsMutex);
  const int rc = mosquitto_connect(mosq, host.c_str(), port, keepalive);
  // Refused before TLS began (no broker there): the set-up is still to come.
  if (rc == MOSQ_ERR_SUCCESS || rc == MOSQ_ERR_TLS) gTlsSetUp = true;
  return rc;
}

// One decimal place: 1500 ms reads "1.5 s".
std::string Seconds(Backoff::Ms wait) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(wait.count()) / 1000.0);
  return text;
}

// The library's texts end in a full stop; ours go on after them.
std::string LibraryText(const char* text) {
  std::string out = text != nullptr ? text : "";
  while (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

}  // namespace

void InitMosquittoOnce() {
  // A local static is initialised once even if several threads arrive together, so further clients
  // do not repeat the set-up.
  static const int kInit = mosquitto_lib_init();
  (void)kInit;
}

MqttClient::MqttClient(ClientSettings settings, std::string name, LogSink log, Events events)
    : settings_(std::move(settings)),
      name_(std::move(name)),
      log_(std::move(log)),
      events_(std::move(events)),
      context_(std::make_unique<QObject>()),
      backoff_(settings_.retryFirst, settings_.retryLongest),
      queue_(settings_.broker.queueLimit) {
  misc_.setInterval(kMiscEvery);
  QObject::connect(&misc_, &QTimer::timeout, context_.get(), [this] {
    if (socketUp_) AfterLoop(mosquitto_loop_misc(mosq_));
  });
  retry_.setSingleShot(true);
  QObject::connect(&retry_, &QTimer::timeout, context_.get(), [this] { StartConnect(); });
  finishLimit_.setSingleShot(true);
  QObject::connect(&finishLimit_, &QTimer::timeout, context_.get(), [this] { EndFinish(); });
  stall_.setSingleShot(true);
  QObject::connect(&stall_, &QTimer::timeout, context_.get(), [this] { CheckStall(); });
  sync_.setInterval(kSyncEvery);
  QObject::connect(&sync_, &QTimer::timeout, context_.get(), [this] {
    if (disk_) disk_->Sync();
  });
}

// A connect in progress cannot be interrupted, and joining it could hold up the caller for as long
// as it blocks. In that case the thread is detached and the library handle is left to it;
// otherwise the thread is joined and the handle destroyed here, after the notifiers that use its
// socket.
MqttClient::~MqttClient() {
  bool leftToConnector = false;
  if (connector_.joinable()) {
    std::lock_guard lock(handover_->mutex);
    handover_->abandoned = connecting_;
    leftToConnector = connecting_;
  }
  if (leftToConnector) {
    connector_.detach();
  } else if (connector_.joinable()) {
    connector_.join();
  }
  // Never inside their own signal (see Finish), so deleted at once: a loop
  // that has ended would never run a later deletion.
  delete reader_;
  delete writer_;
  reader_ = writer_ = nullptr;
  DropSocket();
  context_.reset();  // drops anything the connecting thread posted
  if (mosq_ != nullptr && !leftToConnector) mosquitto_destroy(mosq_);
}

std::optional<std::string> MqttClient::Start() {
  InitMosquittoOnce();
  mosq_ = mosquitto_new(settings_.clientId.c_str(), true, this);
  if (mosq_ == nullptr) return "cannot create an MQTT client: " + std::string(std::strerror(errno));
  if (auto error = Configure()) return error;
  if (!settings_.queueDir.empty()) {
    std::string error;
    std::string notice;
    disk_ = SegmentLog::Open(settings_.queueDir,
                             {settings_.broker.queueLimit, settings_.queueBytes}, &error, &notice);
    if (!disk_) {
      log_(LogLevel::Error, name_ + ": no disk queue (" + error + "): messages wait in memory");
    } else {
      if (!notice.empty()) log_(LogLevel::Warning, name_ + ": " + notice);
      qCDebug(lcGatewayQueue).noquote() << QString::fromStdString(name_ + ":") << "disk queue"
                                        << QString::fromStdString(settings_.queueDir) << "opened:"
                                        << disk_->Records() << "messages waiting";
      if (disk_->Records() > 0) {
        log_(LogLevel::Notice, name_ + ": " + std::to_string(disk_->Records()) +
                                   " messages of an earlier run wait in " + settings_.queueDir);
      }
      sync_.start();
    }
  }
  StartConnect();
  return std::nullopt;
}

// Everything mosquitto_new and mosquitto_reinitialise leave unset.
std::optional<std::string> MqttClient::Configure() {
  const BrokerConfig& b = settings_.broker;
  mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION,
                       b.protocol == 5 ? MQTT_PROTOCOL_V5 : MQTT_PROTOCOL_V311);
  // Small messages, several in flight: Nagle's algorithm would hold each
  // one back for the acknowledgement of the one before, a round trip each.
  mosquitto_int_option(mosq_, MOSQ_OPT_TCP_NODELAY, 1);
  mosquitto_connect_callback_set(mosq_, OnConnect);
  mosquitto_disconnect_callback_set(mosq_, OnDisconnect);
  mosquitto_publish_callback_set(mosq_, OnPublish);
  mosquitto_log_callback_set(mosq_, OnLog);
  mosquitto_message_callback_set(mosq_, OnMessage);
  int rc = mosquitto_will_set(mosq_, settings_.willTopic.c_str(),
                              static_cast<int>(settings_.willPayload.size()),
                              settings_.willPayload.constData(),
                              settings_.willQos < 0 ? b.qos : settings_.willQos,
                              settings_.willRetain);
  if (rc != MOSQ_ERR_SUCCESS) return "last will refused: " + std::string(mosquitto_strerror(rc));
  if (!b.username.empty()) {
    rc = mosquitto_username_pw_set(mosq_, b.username.c_str(),
                                   settings_.password ? settings_.password->c_str() : nullptr);
    if (rc != MOSQ_ERR_SUCCESS) return "user name refused: " + std::string(mosquitto_strerror(rc));
  }
  if (b.tls) {
    rc = mosquitto_tls_set(mosq_, b.caFile.c_str(), nullptr,
                           b.certFile.empty() ? nullptr : b.certFile.c_str(),
                           b.keyFile.empty() ? nullptr : b.keyFile.c_str(), nullptr);
    if (rc != MOSQ_ERR_SUCCESS) {
      return "TLS set-up failed (CA FILE " + b.caFile +
             (b.certFile.empty() ? "" : ", CERT FILE " + b.certFile + ", KEY FILE " + b.keyFile) +
             "): " + (rc == MOSQ_ERR_INVAL ? "a file cannot be read" : mosquitto_strerror(rc));
    }
  }
  return std::nullopt;
}

std::string MqttClient::Where() const {
  return settings_.broker.host + ":" + std::to_string(settings_.broker.port);
}

void MqttClient::StartConnect() {
  if (connecting_ || socketUp_ || failed_ || mosq_ == nullptr) return;
  if (connector_.joinable()) connector_.join();
  if (needsReset_) {
    // The library would resend what it held after the new connection's
    // own first messages; our copies go first instead (see ToBacklog).
    needsReset_ = false;
    mosquitto_reinitialise(mosq_, settings_.clientId.c_str(), true, this);
    if (auto error = Configure()) {
      failed_ = true;
      if (events_.fatal) events_.fatal(*error);
      return;
    }
  }
  if (events_.nextWill) {
    settings_.willPayload = events_.nextWill();
    mosquitto_will_set(mosq_, settings_.willTopic.c_str(),
                       static_cast<int>(settings_.willPayload.size()),
                       settings_.willPayload.constData(),
                       settings_.willQos < 0 ? settings_.broker.qos : settings_.willQos,
                       settings_.willRetain);
  }
  connecting_ = true;
  qCDebug(lcGatewayMqtt).noquote() << QString::fromStdString(name_ + ": connecting to " + Where()) +
                                          (settings_.broker.tls ? " with TLS" : "");
  {
    std::lock_guard lock(libraryErrorMutex_);
    libraryError_.clear();
  }
  const std::string host = settings_.broker.host;
  const int port = settings_.broker.port;
  const int keepalive = settings_.broker.keepaliveS;
  const bool tls = settings_.broker.tls;
  mosquitto* mosq = mosq_;
  QObject* context = context_.get();
  connector_ = std::thread([this, mosq, context, host, port, keepalive, tls, handover = handover_] {
    const int rc = ConnectOnce(mosq, host, port, keepalive, tls);
    const int error = errno;
    std::lock_guard lock(handover->mutex);
    if (handover->abandoned) {
      mosquitto_destroy(mosq);
      return;
    }
    QMetaObject::invokeMethod(context, [this, rc, error] { ConnectDone(rc, error); },
                              Qt::QueuedConnection);
  });
}

void MqttClient::ConnectDone(int rc, int error) {
  connecting_ = false;
  if (connector_.joinable()) connector_.join();
  if (failed_) {  // ended while connecting
    if (rc == MOSQ_ERR_SUCCESS) mosquitto_disconnect(mosq_);
    return;
  }
  if (rc == MOSQ_ERR_SUCCESS) {
    qCDebug(lcGatewayMqtt).noquote() << QString::fromStdString(name_ + ": socket open, waiting for CONNACK");
    WatchSocket();
    return;
  }
  if (rc == MOSQ_ERR_TLS) {
    const std::string detail = LastLibraryError();
    const std::string text = "TLS with the broker " + Where() + " failed" +
                             (detail.empty() ? "" : ": " + detail) + " (CA FILE " +
                             settings_.broker.caFile + ")";
    if (!everConnected_) {
      failed_ = true;
      if (events_.fatal) events_.fatal(text);
      return;
    }
    RetryLater(text);
    return;
  }
  const std::string reason =
      rc == MOSQ_ERR_ERRNO ? std::strerror(error) : LibraryText(mosquitto_strerror(rc));
  RetryLater("cannot reach the broker " + Where() + ": " + reason);
}

void MqttClient::RetryLater(const std::string& why) {
  // While finishing, a broker that was never reached is given up after the failed attempt; one
  // that had accepted a connection is retried until finishLimit_ runs out.
  if (finishing_ && !everConnected_) {
    EndFinish();
    return;
  }
  const Backoff::Ms wait = backoff_.Next();
  log_(LogLevel::Warning, name_ + ": " + why + "; next attempt in " + Seconds(wait));
  retry_.start(wait);
}

void MqttClient::WatchSocket() {
  DropSocket();
  watchedSocket_ = mosquitto_socket(mosq_);
  if (watchedSocket_ < 0) {
    RetryLater("the broker " + Where() + " closed the connection");
    return;
  }
  socketUp_ = true;
  reader_ = new QSocketNotifier(watchedSocket_, QSocketNotifier::Read);
  writer_ = new QSocketNotifier(watchedSocket_, QSocketNotifier::Write);
  // Until the broker's answer, mosquitto_loop with no wait: only it carries
  // a TLS handshake on when the TCP connection was still being made as
  // mosquitto_connect returned (a broker further away than loopback). Once
  // connected the notifier has said which way the socket is ready, and
  // loop_read/loop_write spare the select() that mosquitto_loop would make
  // again for every acknowledgement. What the acknowledgements' callbacks
  // published meanwhile waits in the library: written at once, as
  // mosquitto_loop would, not one more turn of the event loop later.
  QObject::connect(reader_, &QSocketNotifier::activated, context_.get(), [this] {
    if (!connected_) {
      AfterLoop(mosquitto_loop(mosq_, 0, 1));
      return;
    }
    int rc = mosquitto_loop_read(mosq_, 1);
    if (rc == MOSQ_ERR_SUCCESS && socketUp_ && mosquitto_want_write(mosq_)) {
      rc = mosquitto_loop_write(mosq_, 1);
    }
    AfterLoop(rc);
  });
  QObject::connect(writer_, &QSocketNotifier::activated, context_.get(), [this] {
    AfterLoop(connected_ ? mosquitto_loop_write(mosq_, 1) : mosquitto_loop(mosq_, 0, 1));
  });
  writer_->setEnabled(mosquitto_want_write(mosq_));
  misc_.start();
}

void MqttClient::DropSocket() {
  // Notifiers may be in the middle of their own signal: deleted later.
  if (reader_ != nullptr) {
    reader_->setEnabled(false);
    reader_->deleteLater();
    reader_ = nullptr;
  }
  if (writer_ != nullptr) {
    writer_->setEnabled(false);
    writer_->deleteLater();
    writer_ = nullptr;
  }
  misc_.stop();
  socketUp_ = false;
  watchedSocket_ = -1;
}

void MqttClient::AfterLoop(int rc) {
  // A callback inside the loop call may have dropped the socket already; the loss has then been
  // dealt with.
  if (!socketUp_) return;
  // Without an error code, a socket that differs from the watched one also means that the
  // connection is gone.
  if (rc != MOSQ_ERR_SUCCESS || mosquitto_socket(mosq_) != watchedSocket_) {
    Lost(rc == MOSQ_ERR_SUCCESS ? MOSQ_ERR_CONN_LOST : rc);
    return;
  }
  if (writer_ != nullptr) writer_->setEnabled(mosquitto_want_write(mosq_));
}

void MqttClient::OnConnect(mosquitto*, void* self, int rc) {
  static_cast<MqttClient*>(self)->Connected(rc);
}

void MqttClient::OnDisconnect(mosquitto*, void* self, int rc) {
  static_cast<MqttClient*>(self)->Lost(rc);
}

void MqttClient::OnPublish(mosquitto*, void* self, int mid) {
  auto* client = static_cast<MqttClient*>(self);
  // A QoS 0 message may be written, and reported, inside mosquitto_publish
  // itself, before it is known as in flight.
  if (client->publishing_) {
    client->doneWhilePublishing_.push_back(mid);
    return;
  }
  auto& inFlight = client->inFlight_;
  for (auto it = inFlight.begin(); it != inFlight.end(); ++it) {
    if (it->mid != mid) continue;
    if (it->disk) {
      client->disk_->Done(*it->disk);
      --client->diskInFlight_;
    }
    inFlight.erase(it);
    ++client->counters_.acknowledged;
    client->lastProgress_ = Clock::now();
    if (lcGatewayMqtt().isDebugEnabled()) client->LogAcks();
    if (client->stalled_) {
      client->stalled_ = false;
      const auto stalled = std::chrono::duration_cast<std::chrono::milliseconds>(
          client->lastProgress_ - client->stalledSince_);
      client->log_(LogLevel::Notice, client->name_ + ": the broker " + client->Where() +
                                         " acknowledges again after " + Seconds(stalled) +
                                         "; delivering the queue");
      client->ReportDrops("stalled");
    }
    break;
  }
  client->Pump();
  client->CheckFinished();
}

// At most one line a second, however fast the broker acknowledges.
void MqttClient::LogAcks() {
  constexpr auto kEvery = std::chrono::seconds(1);
  if (lastProgress_ - acksLogged_ < kEvery) return;
  acksLogged_ = lastProgress_;
  qCDebug(lcGatewayMqtt).noquote() << QString::fromStdString(name_ + ":") << "acknowledged"
                                   << counters_.acknowledged << "in all," << inFlight_.size()
                                   << "in flight";
}

void MqttClient::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
  auto* client = static_cast<MqttClient*>(self);
  if (!client->events_.message || message == nullptr || message->topic == nullptr) return;
  // Copied, because the library frees the message after the callback.
  const QByteArray payload(static_cast<const char*>(message->payload), message->payloadlen);
  client->events_.message(message->topic, payload, message->retain);
}

void MqttClient::OnLog(mosquitto*, void* self, int level, const char* text) {
  if ((level & MOSQ_LOG_ERR) == 0 || text == nullptr) return;
  auto* client = static_cast<MqttClient*>(self);
  // Called on the connecting thread too.
  std::lock_guard lock(client->libraryErrorMutex_);
  // Keeps the first error of an attempt; later ones do not overwrite it.
  if (client->libraryError_.empty()) client->libraryError_ = text;
}

std::string MqttClient::LastLibraryError() {
  std::lock_guard lock(libraryErrorMutex_);
  return libraryError_;
}

void MqttClient::Connected(int rc) {
  if (rc != 0) {
    const std::string text =
        "the broker " + Where() + " refused the connection: " +
        (settings_.broker.protocol == 5 ? mosquitto_reason_string(rc) : mosquitto_connack_string(rc));
    if (!everConnected_) {
      failed_ = true;
      DropSocket();
      mosquitto_disconnect(mosq_);
      if (events_.fatal) events_.fatal(text);
    } else {
      log_(LogLevel::Error, name_ + ": " + text);
    }
    return;  // the broker closes the connection; Lost retries
  }
  connected_ = true;
  stalled_ = false;
  if (everConnected_) ++counters_.reconnects;
  everConnected_ = true;
  backoff_.Reset();
  qCDebug(lcGatewayQueue).noquote() << QString::fromStdString(name_ + ":") << "connected: queue"
                                    << queue_.Size() << "in memory,"
                                    << (disk_ ? disk_->Waiting() : 0) << "waiting on disk";
  log_(LogLevel::Info, name_ + ": connected to the broker " + Where());
  if (events_.connected) events_.connected();
  for (const auto& [topic, payload] : retained_) PublishNow(topic, payload, true);
  for (const std::string& topic : settings_.subscriptions) {
    const int rc = mosquitto_subscribe(mosq_, nullptr, topic.c_str(), 1);
    if (rc != MOSQ_ERR_SUCCESS) {
      log_(LogLevel::Error, name_ + ": cannot subscribe to " + topic + ": " +
                                LibraryText(mosquitto_strerror(rc)));
    }
  }
  ReportDrops("away");
  Pump();
  CheckFinished();
}

// What the bounds dropped while the broker was away or stalled: published
// before the rest, and logged.
void MqttClient::ReportDrops(const char* after) {
  DropCount drops = queue_.TakeDrops();
  if (disk_) {
    const DropCount onDisk = disk_->TakeDrops();
    drops.messages += onDisk.messages;
    drops.frames += onDisk.frames;
  }
  warnedFull_ = false;
  if (drops.messages == 0) return;
  qCDebug(lcGatewayQueue).noquote() << QString::fromStdString(name_ + ":") << "dropped" << drops.messages
                                    << "messages," << drops.frames << "frames, while" << after;
  counters_.droppedMessages += drops.messages;
  counters_.droppedFrames += drops.frames;
  log_(LogLevel::Warning, name_ + ": " + std::to_string(drops.messages) + " messages (" +
                              std::to_string(drops.frames) + " frames) dropped while the broker was " +
                              after);
  if (events_.dropReport) {
    OutgoingMessage report = events_.dropReport(drops);
    PublishNow(report.topic, report.payload, false, report);
  }
}

void MqttClient::CheckStall() {
  if (!connected_ || stalled_ || inFlight_.empty()) return;
  const std::chrono::milliseconds limit{settings_.broker.stallTimeoutS * 1000};
  const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastProgress_);
  if (quiet < limit) {
    stall_.start(limit - quiet);
    return;
  }
  EnterStall();
}

void MqttClient::EnterStall() {
  stalled_ = true;
  stalledSince_ = lastProgress_;
  ++counters_.stalls;
  qCDebug(lcGatewayMqtt).noquote() << QString::fromStdString(name_ + ":") << "stalled:" << inFlight_.size()
                                   << "in flight unacknowledged";
  log_(LogLevel::Warning, name_ + ": the broker " + Where() + " has acknowledged nothing for " +
                              std::to_string(settings_.broker.stallTimeoutS) +
                              " s: counted as away, messages wait in the queue");
  ToBacklog(false);
}

std::optional<uint64_t> MqttClient::ToDisk(const OutgoingMessage& message, bool claimed) {
  OutgoingMessage late = message;
  if (events_.markLate) late.payload = events_.markLate(message.payload);
  const size_t before = disk_->Records();
  std::string error;
  const auto index = disk_->Append(late, claimed, &error);
  if (!index) {
    if (!warnedDisk_) {
      warnedDisk_ = true;
      log_(LogLevel::Error, name_ + ": the disk queue cannot be written (" + error +
                                "): messages wait in memory");
    }
    return std::nullopt;
  }
  warnedDisk_ = false;
  if (disk_->Records() == before && !warnedFull_) {
    warnedFull_ = true;
    log_(LogLevel::Warning, name_ + ": disk queue full (" + std::to_string(before) +
                                " messages): dropping the oldest until the broker is back");
  }
  return index;
}

// The broker is away (`lost`: the library is reset and holds nothing any
// more) or stalled (the library keeps what it was handed and may still
// deliver it). Everything not acknowledged goes to the disk queue, oldest
// first, so a crash now loses none of it; without one it waits in memory.
void MqttClient::ToBacklog(bool lost) {
  qCDebug(lcGatewayQueue).noquote() << QString::fromStdString(name_ + ":") << "to the backlog,"
                                    << (lost ? "connection lost:" : "stalled:") << inFlight_.size()
                                    << "in flight," << queue_.Size() << "in memory,"
                                    << (disk_ ? disk_->Records() : 0) << "on disk";
  if (disk_) {
    for (InFlight& f : inFlight_) {
      if (f.disk) {
        if (lost) disk_->Release(*f.disk);
        continue;
      }
      if (!f.copy) continue;  // retained: published again on connection
      const auto index = ToDisk(*f.copy, !lost);
      if (!index) {
        if (lost) queue_.Push(*f.copy);
        continue;
      }
      if (!lost) {
        f.disk = index;
        f.copy.reset();
        ++diskInFlight_;
      }
    }
    while (!queue_.Empty() && ToDisk(queue_.Front(), false)) queue_.Pop();
  } else if (lost) {
    for (auto it = inFlight_.rbegin(); it != inFlight_.rend(); ++it) {
      if (it->copy) queue_.PushFront(std::move(*it->copy));
    }
  }
  if (lost) {
    inFlight_.clear();
    diskInFlight_ = 0;
  }
}

void MqttClient::Lost(int rc) {
  const bool wasUp = socketUp_;
  const bool wasConnected = connected_;
  if (socketUp_) qCDebug(lcGatewayMqtt).noquote() << QString::fromStdString(name_ + ":") << "disconnected, rc" << rc;
  connected_ = false;
  stalled_ = false;
  stall_.stop();
  DropSocket();
  if (!wasUp || failed_) return;
  needsReset_ = true;
  ToBacklog(true);
  if (finishing_ && queue_.Empty()) {
    EndFinish();
    return;
  }
  std::string why = rc == MOSQ_ERR_ERRNO ? std::strerror(errno) : LibraryText(mosquitto_strerror(rc));
  if (rc == MOSQ_ERR_TLS) {
    const std::string detail = LastLibraryError();
    why = "TLS failed" + (detail.empty() ? "" : ": " + detail);
    if (!everConnected_) {
      failed_ = true;
      if (events_.fatal) events_.fatal("TLS with the broker " + Where() + " failed: " + why);
      return;
    }
  }
  RetryLater((wasConnected ? "connection to the broker " + Where() + " lost: "
                           : "the broker " + Where() + " closed the connection: ") +
             why);
}

bool MqttClient::PublishNow(const std::string& topic, const QByteArray& payload, bool retain,
                            std::optional<OutgoingMessage> copy,
                            std::optional<uint64_t> diskIndex) {
  int mid = 0;
  publishing_ = true;
  const int rc = mosquitto_publish(mosq_, &mid, topic.c_str(), static_cast<int>(payload.size()),
                                   payload.constData(), settings_.broker.qos, retain);
  publishing_ = false;
  bool done = false;
  for (int sent : doneWhilePublishing_) done = done || sent == mid;
  doneWhilePublishing_.clear();
  if (rc != MOSQ_ERR_SUCCESS) return false;
  if (done) {
    // Sent already: nothing to wait for.
    if (diskIndex) disk_->Done(*diskIndex);
    ++counters_.acknowledged;
    lastProgress_ = Clock::now();
    return true;
  }
  if (inFlight_.empty()) {
    lastProgress_ = Clock::now();
    if (!stall_.isActive()) stall_.start(settings_.broker.stallTimeoutS * 1000);
  }
  inFlight_.push_back({mid, std::move(copy), diskIndex});
  if (diskIndex) ++diskInFlight_;
  return true;
}

void MqttClient::Pump() {
  if (connected_ && !stalled_) {
    while (inFlight_.size() < kWindow && !queue_.Empty()) {
      const OutgoingMessage& next = queue_.Front();
      if (!PublishNow(next.topic, next.payload, false, next)) break;
      queue_.Pop();
    }
    // The backlog fills what the new messages leave, up to its share; not
    // while ending: it is safe where it is, for the next start.
    while (disk_ && !finishing_ && inFlight_.size() < kWindow && diskInFlight_ < kBacklogWindow &&
           disk_->Waiting() > 0) {
      OutgoingMessage next;
      const auto index = disk_->ClaimNext(&next);
      if (!index) break;
      if (!PublishNow(next.topic, next.payload, false, std::nullopt, index)) {
        disk_->Release(*index);
        break;
      }
    }
    if (disk_ && lcGatewayQueue().isDebugEnabled()) NoteBacklog();
  }
  if (writer_ != nullptr && mosq_ != nullptr) writer_->setEnabled(mosquitto_want_write(mosq_));
  // At QoS 0 the last message may have gone out inside the loop above.
  CheckFinished();
}

// The backlog on disk: when its delivery starts and when the last of it
// is acknowledged.
void MqttClient::NoteBacklog() {
  const size_t records = disk_->Records();
  if (!draining_ && records > 0 && disk_->Waiting() < records) {
    draining_ = true;
    qCDebug(lcGatewayQueue).noquote() << QString::fromStdString(name_ + ":") << "delivering the backlog:"
                                      << records << "messages on disk";
  } else if (draining_ && records == 0) {
    draining_ = false;
    qCDebug(lcGatewayQueue).noquote() << QString::fromStdString(name_ + ":") << "backlog delivered";
  }
}

void MqttClient::Publish(OutgoingMessage message) {
  // Away or stalled: straight to the disk queue, in order behind what
  // waits there already.
  if (!(connected_ && !stalled_) && disk_ && queue_.Empty() && ToDisk(message, false)) return;
  Queue(std::move(message));
  Pump();
}

void MqttClient::Queue(OutgoingMessage message) {
  const size_t before = queue_.Size();
  queue_.Push(std::move(message));
  if (queue_.Size() == before && !warnedFull_) {
    qCDebug(lcGatewayQueue).noquote() << QString::fromStdString(name_ + ":") << "memory queue full at"
                                      << before << "messages";
    warnedFull_ = true;
    log_(LogLevel::Warning, name_ + ": queue full (" + std::to_string(before) +
                                " messages): dropping the oldest until the broker is back");
  }
}

DeliveryCounters MqttClient::Counters() const {
  DeliveryCounters c = counters_;
  c.connected = connected_;
  c.stalled = stalled_;
  c.queuedInMemory = queue_.Size();
  c.queuedOnDisk = disk_ ? disk_->Records() : 0;
  c.bytesOnDisk = disk_ ? disk_->Bytes() : 0;
  c.inFlight = inFlight_.size();
  // Dropped while the broker is away count at once, not only once reported.
  c.droppedMessages += queue_.Drops().messages;
  c.droppedFrames += queue_.Drops().frames;
  return c;
}

size_t MqttClient::DiscardQueued() {
  size_t dropped = 0;
  for (; !queue_.Empty(); ++dropped) queue_.Pop();
  return dropped;
}

// Keeps one payload per topic, the latest. While disconnected it is only stored, and Connected
// sends it.
void MqttClient::SetRetained(const std::string& topic, const QByteArray& payload) {
  bool found = false;
  for (auto& [t, p] : retained_) {
    if (t == topic) {
      p = payload;
      found = true;
    }
  }
  if (!found) retained_.emplace_back(topic, payload);
  if (connected_) {
    PublishNow(topic, payload, true);
    if (writer_ != nullptr) writer_->setEnabled(mosquitto_want_write(mosq_));
  }
}

// `done` receives the number of messages not known to be delivered, and is called once, at the
// latest when the limit runs out.
void MqttClient::Finish(std::chrono::milliseconds limit, std::function<void(size_t)> done) {
  finishing_ = true;
  finished_ = std::move(done);
  finishLimit_.start(limit);
  // No connection so far and no attempt under way, so there is nothing to wait for.
  if (!everConnected_ && !connecting_ && !socketUp_) {
    EndFinish();
    return;
  }
  CheckFinished();
}

void MqttClient::CheckFinished() {
  // The backlog on disk need not go first: it waits there for the next start.
  if (!finishing_ || !connected_ || !queue_.Empty() || LiveInFlight() > 0) return;
  // Usually reached inside the library's acknowledgement callback, where
  // the library holds its own locks: the disconnect waits for the loop.
  QMetaObject::invokeMethod(context_.get(), [this] { EndFinish(); }, Qt::QueuedConnection);
}

void MqttClient::EndFinish() {
  if (!finishing_ || !finished_) return;
  auto done = std::move(finished_);
  finished_ = nullptr;
  failed_ = true;  // nothing reconnects after the end
  retry_.stop();
  finishLimit_.stop();
  stall_.stop();
  size_t undelivered = queue_.Size();
  for (const InFlight& f : inFlight_) undelivered += f.copy ? 1 : 0;
  if (disk_) {
    const size_t before = disk_->Records();
    ToBacklog(true);
    const size_t kept = std::min(undelivered, disk_->Records() - std::min(before, disk_->Records()));
    if (kept > 0) {
      log_(LogLevel::Notice, name_ + ": " + std::to_string(kept) + " messages kept in " +
                                 settings_.queueDir + " for the next start");
    }
    undelivered = queue_.Size();
    disk_->Sync();
  }
  if (socketUp_) {
    DropSocket();  // first, so the library's disconnect callback finds nothing to do
    connected_ = false;
    // A clean DISCONNECT: the broker keeps the last will to itself.
    mosquitto_disconnect(mosq_);
    mosquitto_loop_write(mosq_, 1);
  }
  done(undelivered);
}

}  // namespace torix::gateway
