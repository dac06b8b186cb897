#include "gateway/mqtt_client.h"

#include <mosquitto.h>

#include <cerrno>
#include <cstring>

namespace torix::gateway {
namespace {

// Messages handed to the library and not yet acknowledged; the rest stay in
// the bounded queue where the oldest can still be dropped.
constexpr size_t kWindow = 20;
constexpr std::chrono::milliseconds kMiscEvery{1000};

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
}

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
  const BrokerConfig& b = settings_.broker;
  mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION,
                       b.protocol == 5 ? MQTT_PROTOCOL_V5 : MQTT_PROTOCOL_V311);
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
  StartConnect();
  return std::nullopt;
}

std::string MqttClient::Where() const {
  return settings_.broker.host + ":" + std::to_string(settings_.broker.port);
}

void MqttClient::StartConnect() {
  if (connecting_ || socketUp_ || failed_ || mosq_ == nullptr) return;
  if (connector_.joinable()) connector_.join();
  if (events_.nextWill) {
    settings_.willPayload = events_.nextWill();
    mosquitto_will_set(mosq_, settings_.willTopic.c_str(),
                       static_cast<int>(settings_.willPayload.size()),
                       settings_.willPayload.constData(),
                       settings_.willQos < 0 ? settings_.broker.qos : settings_.willQos,
                       settings_.willRetain);
  }
  connecting_ = true;
  {
    std::lock_guard lock(libraryErrorMutex_);
    libraryError_.clear();
  }
  const std::string host = settings_.broker.host;
  const int port = settings_.broker.port;
  const int keepalive = settings_.broker.keepaliveS;
  mosquitto* mosq = mosq_;
  QObject* context = context_.get();
  connector_ = std::thread([this, mosq, context, host, port, keepalive, handover = handover_] {
    const int rc = mosquitto_connect(mosq, host.c_str(), port, keepalive);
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
  // mosquitto_loop with no wait rather than loop_read/loop_write: only it
  // carries a TLS handshake on when the TCP connection was still being made
  // as mosquitto_connect returned (a broker further away than loopback).
  auto serve = [this] { AfterLoop(mosquitto_loop(mosq_, 0, 1)); };
  QObject::connect(reader_, &QSocketNotifier::activated, context_.get(), serve);
  QObject::connect(writer_, &QSocketNotifier::activated, context_.get(), serve);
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
  if (!socketUp_) return;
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
  // itself, before its id is known as in flight.
  if (client->publishing_) {
    client->doneWhilePublishing_.insert(mid);
    return;
  }
  client->inFlight_.erase(mid);
  client->Pump();
  client->CheckFinished();
}

void MqttClient::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
  auto* client = static_cast<MqttClient*>(self);
  if (!client->events_.message || message == nullptr || message->topic == nullptr) return;
  const QByteArray payload(static_cast<const char*>(message->payload), message->payloadlen);
  client->events_.message(message->topic, payload, message->retain);
}

void MqttClient::OnLog(mosquitto*, void* self, int level, const char* text) {
  if ((level & MOSQ_LOG_ERR) == 0 || text == nullptr) return;
  auto* client = static_cast<MqttClient*>(self);
  // Called on the connecting thread too.
  std::lock_guard lock(client->libraryErrorMutex_);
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
  everConnected_ = true;
  backoff_.Reset();
  inFlight_.clear();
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
  const DropCount drops = queue_.TakeDrops();
  warnedFull_ = false;
  if (drops.messages > 0) {
    log_(LogLevel::Warning, name_ + ": " + std::to_string(drops.messages) + " messages (" +
                                std::to_string(drops.frames) +
                                " frames) dropped while the broker was away");
    if (events_.dropReport) {
      const OutgoingMessage report = events_.dropReport(drops);
      PublishNow(report.topic, report.payload, false);
    }
  }
  Pump();
  CheckFinished();
}

void MqttClient::Lost(int rc) {
  const bool wasUp = socketUp_;
  const bool wasConnected = connected_;
  connected_ = false;
  DropSocket();
  if (!wasUp || failed_) return;
  if (finishing_ && queue_.Empty() && inFlight_.empty()) {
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

bool MqttClient::PublishNow(const std::string& topic, const QByteArray& payload, bool retain) {
  int mid = 0;
  publishing_ = true;
  const int rc = mosquitto_publish(mosq_, &mid, topic.c_str(), static_cast<int>(payload.size()),
                                   payload.constData(), settings_.broker.qos, retain);
  publishing_ = false;
  const bool done = doneWhilePublishing_.erase(mid) > 0;
  doneWhilePublishing_.clear();
  if (rc != MOSQ_ERR_SUCCESS) return false;
  if (!done) inFlight_.insert(mid);
  return true;
}

void MqttClient::Pump() {
  while (connected_ && inFlight_.size() < kWindow && !queue_.Empty()) {
    const OutgoingMessage& next = queue_.Front();
    if (!PublishNow(next.topic, next.payload, false)) break;
    queue_.Pop();
  }
  if (writer_ != nullptr && mosq_ != nullptr) writer_->setEnabled(mosquitto_want_write(mosq_));
  CheckFinished();
}

void MqttClient::Publish(OutgoingMessage message) {
  const size_t before = queue_.Size();
  queue_.Push(std::move(message));
  if (queue_.Size() == before && !warnedFull_) {
    warnedFull_ = true;
    log_(LogLevel::Warning, name_ + ": queue full (" + std::to_string(before) +
                                " messages): dropping the oldest until the broker is back");
  }
  Pump();
}

size_t MqttClient::DiscardQueued() {
  size_t dropped = 0;
  for (; !queue_.Empty(); ++dropped) queue_.Pop();
  return dropped;
}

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

void MqttClient::Finish(std::chrono::milliseconds limit, std::function<void(size_t)> done) {
  finishing_ = true;
  finished_ = std::move(done);
  finishLimit_.start(limit);
  if (!everConnected_ && !connecting_ && !socketUp_) {
    EndFinish();
    return;
  }
  CheckFinished();
}

void MqttClient::CheckFinished() {
  if (!finishing_ || !connected_ || !queue_.Empty() || !inFlight_.empty()) return;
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
  const size_t undelivered = queue_.Size() + inFlight_.size();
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
