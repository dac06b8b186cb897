// One MQTT connection to the broker, driven from Qt's event loop.
//
// libmosquitto's socket is watched with QSocketNotifiers and served with
// mosquitto_loop (no waiting) and mosquitto_loop_misc on the loop's thread,
// so the queue, the callbacks and the publishers share one thread and need
// no locks. Only mosquitto_connect (name look-up, the start of the TCP
// connection and of a TLS handshake), which may block inside the library,
// runs on a short-lived thread of its own; the loop's thread does not touch
// the client until it is done.
//
// Messages wait in a bounded queue and go to the library a window at a
// time, each leaving the queue only when handed over; a copy of each stays
// until the broker acknowledges it. When the connection is lost the library
// is reset, so it resends nothing on its own: what was in flight goes back
// before everything newer, which keeps one sensor's messages in order
// across every reconnection. Retained messages (status, identity) are kept
// as the latest per topic and published again on every connection, which
// also overwrites the last will the broker published while the gateway was
// away.
//
// A broker that acknowledges nothing for STALL TIMEOUT while messages wait
// counts as away: nothing new goes to it until it acknowledges again. While
// the broker is away or stalled, messages go to the sensor's disk queue
// (when there is a state folder), marked late; once it is back, new
// messages go first and the backlog fills at most half the window, so live
// data never waits behind a long backlog.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <deque>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gateway/backoff.h"
#include "gateway/delivery_counters.h"
#include "gateway/gateway_config.h"
#include "gateway/gateway_log.h"
#include "gateway/outgoing_queue.h"
#include "gateway/segment_log.h"

struct mosquitto;
struct mosquitto_message;

namespace torix::gateway {

struct ClientSettings {
  BrokerConfig broker;
  std::string clientId;
  std::optional<std::string> password;
  std::string willTopic;  // retained, at the broker's QoS
  QByteArray willPayload;
  int willQos = -1;  // -1: the broker's QoS
  bool willRetain = true;
  // Topics subscribed at QoS 1 on every connection (the session is clean).
  std::vector<std::string> subscriptions;
  Backoff::Ms retryFirst{1000};
  Backoff::Ms retryLongest{30000};
  // The disk queue's folder; empty: messages wait in memory only.
  std::string queueDir;
  uint64_t queueBytes = 100ull << 20;
};

class MqttClient {
 public:
  struct Events {
    // A refused login or a failed TLS handshake before the first connection:
    // the configuration is wrong and retrying would not mend it.
    std::function<void(const std::string&)> fatal;
    // Messages dropped while the broker was away: the message that reports
    // them, published first when the broker is back.
    std::function<OutgoingMessage(const DropCount&)> dropReport;
    // A message on one of the subscribed topics; may run inside the
    // library's callbacks (see Finish).
    std::function<void(const std::string& topic, const QByteArray& payload, bool retained)>
        message = nullptr;
    // The payload as delivered from the backlog (marked late).
    std::function<QByteArray(const QByteArray&)> markLate = nullptr;
    // The last will for the next connection, asked before each attempt (a
    // will that counts the connections); none keeps willPayload.
    std::function<QByteArray()> nextWill = nullptr;
    // Connected, before anything else goes out on the new connection; may
    // run inside the library's callbacks.
    std::function<void()> connected = nullptr;
  };

  // `name` goes before every log line ("sensor line1").
  MqttClient(ClientSettings settings, std::string name, LogSink log, Events events);
  ~MqttClient();
  MqttClient(const MqttClient&) = delete;
  MqttClient& operator=(const MqttClient&) = delete;

  // Sets the client up and starts the first connection. A text when the
  // library refuses the settings (an unreadable CA file, say).
  std::optional<std::string> Start();

  void Publish(OutgoingMessage message);
  // The latest message of a retained topic: now when connected, and again
  // on every connection.
  void SetRetained(const std::string& topic, const QByteArray& payload);

  // Delivers what is queued, for at most `limit`, then disconnects cleanly
  // (no last will) and calls `done` with the count of messages not delivered.
  // `done` and the fatal event may run inside the library's callbacks: they
  // must not destroy the client there (post that to the event loop).
  void Finish(std::chrono::milliseconds limit, std::function<void(size_t)> done);

  bool Connected() const { return connected_; }
  bool Stalled() const { return stalled_; }
  // Messages waiting in memory (the disk backlog is in Counters).
  size_t Queued() const { return queue_.Size(); }
  // Drops what waits in memory (not what the library holds), for messages
  // that are only valid on the connection they were made for; the count
  // dropped. For a client without a disk queue.
  size_t DiscardQueued();
  DeliveryCounters Counters() const;

 private:
  static void OnConnect(mosquitto*, void* self, int rc);
  static void OnDisconnect(mosquitto*, void* self, int rc);
  static void OnPublish(mosquitto*, void* self, int mid);
  static void OnLog(mosquitto*, void* self, int level, const char* text);
  static void OnMessage(mosquitto*, void* self, const mosquitto_message* message);

  std::optional<std::string> Configure();
  void StartConnect();
  void ConnectDone(int rc, int error);
  void Connected(int rc);
  void Lost(int rc);
  void RetryLater(const std::string& why);
  void WatchSocket();
  void DropSocket();
  void AfterLoop(int rc);
  void Pump();
  bool PublishNow(const std::string& topic, const QByteArray& payload, bool retain,
                  std::optional<OutgoingMessage> copy = std::nullopt,
                  std::optional<uint64_t> diskIndex = std::nullopt);
  void Queue(OutgoingMessage message);
  std::optional<uint64_t> ToDisk(const OutgoingMessage& message, bool claimed);
  void ToBacklog(bool lost);
  void ReportDrops(const char* after);
  // Debug lines of torix.gateway.mqtt and torix.gateway.queue.
  void LogAcks();
  void NoteBacklog();
  void CheckStall();
  void EnterStall();
  size_t LiveInFlight() const { return inFlight_.size() - diskInFlight_; }
  void CheckFinished();
  void EndFinish();
  std::string LastLibraryError();
  std::string Where() const;

  ClientSettings settings_;
  std::string name_;
  LogSink log_;
  Events events_;
  mosquitto* mosq_ = nullptr;
  std::unique_ptr<QObject> context_;  // receives what the connecting thread posts
  // Shared with the connecting thread: a client destroyed while it connects
  // leaves the library's client to that thread, which frees it when done,
  // so an end never waits for a broker that does not answer.
  struct Handover {
    std::mutex mutex;
    bool abandoned = false;
  };
  std::shared_ptr<Handover> handover_ = std::make_shared<Handover>();
  std::thread connector_;
  bool connecting_ = false;
  bool socketUp_ = false;
  bool connected_ = false;
  bool everConnected_ = false;
  bool failed_ = false;
  int watchedSocket_ = -1;
  QSocketNotifier* reader_ = nullptr;
  QSocketNotifier* writer_ = nullptr;
  QTimer misc_;
  QTimer retry_;
  Backoff backoff_;
  OutgoingQueue queue_;
  bool warnedFull_ = false;
  // Handed to the library, oldest first, until acknowledged: a copy of a
  // queued message, or where it lies in the disk queue.
  struct InFlight {
    int mid;
    std::optional<OutgoingMessage> copy;
    std::optional<uint64_t> disk;
  };
  std::deque<InFlight> inFlight_;
  bool publishing_ = false;             // inside mosquitto_publish
  std::vector<int> doneWhilePublishing_;  // reported sent before it returned
  size_t diskInFlight_ = 0;
  std::unique_ptr<SegmentLog> disk_;
  bool warnedDisk_ = false;
  bool needsReset_ = false;
  bool stalled_ = false;
  std::chrono::steady_clock::time_point lastProgress_;
  std::chrono::steady_clock::time_point stalledSince_;
  std::chrono::steady_clock::time_point acksLogged_;
  bool draining_ = false;  // the disk backlog is being delivered
  QTimer stall_;
  QTimer sync_;
  DeliveryCounters counters_;
  std::vector<std::pair<std::string, QByteArray>> retained_;
  std::mutex libraryErrorMutex_;
  std::string libraryError_;
  bool finishing_ = false;
  QTimer finishLimit_;
  std::function<void(size_t)> finished_;
};

// libmosquitto's process-wide set-up, once, before the first client.
void InitMosquittoOnce();

}  // namespace torix::gateway
