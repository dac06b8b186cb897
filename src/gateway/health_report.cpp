/*
 * Turns one GatewayHealth snapshot into the metrics text, the list of problems and the JSON
 * verdict. MetricsText sends the counters through an Exposition, which gathers the lines in one
 * string; HealthVerdict takes its status code and its reasons from HealthProblems. Both answers
 * judge a sensor's connection by Delivering, so a stalled broker counts as down in either. Ages
 * are measured against the snapshot's own nowMs, not the clock, so the result depends on the
 * snapshot alone.
 */
#include "gateway/health_report.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <functional>

namespace torix::gateway {
namespace {

// A label value in the exposition format: backslash, quote and line break
// escaped. Sensor names never hold them, but a scraper must never be fed a
// broken line.
std::string LabelValue(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      // A real line break would end the sample in the middle of its label, so the two characters
      // backslash and n stand in for it.
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

// 17 significant digits let any finite double be read back unchanged: 2.5 gives 2.5, 0.1 gives
// 0.10000000000000001. The longest such text has 24 characters, so 64 bytes never cut one off.
std::string Number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// The division by 1000.0 keeps the fraction: now 12500 and then 10000 give 2.5 seconds.
double AgeSeconds(const GatewayHealth& health, int64_t thenMs) {
  // A clock set back must not show a negative age.
  return thenMs > health.nowMs ? 0.0 : static_cast<double>(health.nowMs - thenMs) / 1000.0;
}

// Lines are only ever appended, so the order of calls is the order of the text: Family first, then
// all samples of that family, before the next one begins. The format wants a metric's lines in one
// group.
class Exposition {
 public:
  // The help text goes out unescaped, so it must hold no backslash or line break.
  void Family(const char* name, const char* type, const char* help) {
    out_ += std::string("# HELP ") + name + " " + help + "\n";
    out_ += std::string("# TYPE ") + name + " " + type + "\n";
  }
  void Sample(const char* name, double value) { out_ += std::string(name) + " " + Number(value) + "\n"; }
  // The sensor's name is the only label, so it alone tells the samples of a family apart:
  // torix_gateway_frames_total{sensor="A"} 42.
  void Sample(const char* name, const std::string& sensor, double value) {
    out_ += std::string(name) + "{sensor=\"" + LabelValue(sensor) + "\"} " + Number(value) + "\n";
  }
  // One family with a sample per sensor; `value` returns false to leave a
  // sensor out (a frame age before the first frame).
  void PerSensor(const GatewayHealth& health, const char* name, const char* type,
                 const char* help, const std::function<bool(const SensorHealth&, double*)>& value) {
    // Written even when no sensor gives a sample, so the family is still announced.
    Family(name, type, help);
    for (const SensorHealth& s : health.sensors) {
      double v = 0.0;
      if (value(s, &v)) Sample(name, s.name, v);
    }
  }
  QByteArray Text() const { return QByteArray::fromStdString(out_); }

 private:
  std::string out_;
};

double Flag(bool b) { return b ? 1.0 : 0.0; }
// A double holds whole numbers exactly up to 2^53; a larger count is rounded.
double Count(uint64_t n) { return static_cast<double>(n); }

// A broker that acknowledges nothing is as good as away.
bool Delivering(const DeliveryCounters& d) { return d.connected && !d.stalled; }

// The cast comes before the addition so that the sum is not worked out in a narrower type.
// Messages in flight are not added here; they have a gauge of their own.
uint64_t Waiting(const DeliveryCounters& d) {
  return static_cast<uint64_t>(d.queuedInMemory) + d.queuedOnDisk;
}

}  // namespace

// One sensor that is away or stalled makes the whole answer false. Without sensors the gateway's
// own connection decides alone.
bool BrokerConnected(const GatewayHealth& health) {
  bool all = health.statusConnected;
  for (const SensorHealth& s : health.sensors) all = all && Delivering(s.delivery);
  return all;
}

// The gateway's own problem comes first, then the sensors in the snapshot's order, each with up to
// three entries: worker, broker connection, sensor.
std::vector<std::string> HealthProblems(const GatewayHealth& health) {
  std::vector<std::string> problems;
  if (!health.statusConnected) problems.push_back("gateway: not connected to the broker");
  for (const SensorHealth& s : health.sensors) {
    const std::string who = "sensor " + s.name + ": ";
    if (!s.workerAlive) problems.push_back(who + "worker stuck");
    if (!s.delivery.connected) problems.push_back(who + "not connected to the broker");
    // A stall is told only while connected, so one broken connection does not show up as two
    // problems.
    if (s.delivery.connected && s.delivery.stalled) {
      problems.push_back(who + "the broker acknowledges nothing (stalled)");
    }
    // A sensor without a reason counts as a problem too, so the gateway is unhealthy until every
    // sensor has come online.
    if (!s.online) {
      problems.push_back(who + (s.offlineReason.empty() ? "not yet online"
                                                        : "offline: " + s.offlineReason));
    }
  }
  return problems;
}

QByteArray MetricsText(const GatewayHealth& health) {
  Exposition e;
  e.Family("torix_gateway_broker_connected", "gauge",
           "1 while every connection of the gateway to the broker is up");
  e.Sample("torix_gateway_broker_connected", Flag(BrokerConnected(health)));
  // The comma operator sets *v and then returns true, so these short lambdas give a sample for
  // each sensor; only the frame age at the end can leave one out.
  e.PerSensor(health, "torix_gateway_sensor_online", "gauge",
              "1 while the sensor is connected and identified",
              [](const SensorHealth& s, double* v) { return *v = Flag(s.online), true; });
  e.PerSensor(health, "torix_gateway_sensor_broker_connected", "gauge",
              "1 while the sensor's connection to the broker is up and acknowledging",
              [](const SensorHealth& s, double* v) { return *v = Flag(Delivering(s.delivery)), true; });
  e.PerSensor(health, "torix_gateway_worker_alive", "gauge",
              "1 while the sensor's thread makes progress within its time-outs",
              [](const SensorHealth& s, double* v) { return *v = Flag(s.workerAlive), true; });
  // Prometheus takes a falling counter for a restart, so the fields behind the _total families
  // must not go down while the gateway runs.
  e.PerSensor(health, "torix_gateway_frames_total", "counter",
              "measurement frames taken from the sensor",
              [](const SensorHealth& s, double* v) { return *v = Count(s.frames), true; });
  e.PerSensor(health, "torix_gateway_messages_published_total", "counter",
              "messages the broker acknowledged",
              [](const SensorHealth& s, double* v) { return *v = Count(s.delivery.acknowledged), true; });
  e.PerSensor(health, "torix_gateway_queue_messages", "gauge",
              "messages waiting for the broker, in memory and on disk",
              [](const SensorHealth& s, double* v) { return *v = Count(Waiting(s.delivery)), true; });
  e.PerSensor(health, "torix_gateway_queue_disk_bytes", "gauge",
              "bytes of the sensor's disk queue",
              [](const SensorHealth& s, double* v) { return *v = Count(s.delivery.bytesOnDisk), true; });
  e.PerSensor(health, "torix_gateway_in_flight_messages", "gauge",
              "messages sent to the broker and not yet acknowledged",
              [](const SensorHealth& s, double* v) { return *v = Count(s.delivery.inFlight), true; });
  e.PerSensor(health, "torix_gateway_dropped_messages_total", "counter",
              "messages dropped from a full queue",
              [](const SensorHealth& s, double* v) { return *v = Count(s.delivery.droppedMessages), true; });
  e.PerSensor(health, "torix_gateway_dropped_frames_total", "counter",
              "frames the dropped messages stood for",
              [](const SensorHealth& s, double* v) { return *v = Count(s.delivery.droppedFrames), true; });
  e.PerSensor(health, "torix_gateway_reconnects_total", "counter",
              "connections to the broker after the first",
              [](const SensorHealth& s, double* v) { return *v = Count(s.delivery.reconnects), true; });
  e.PerSensor(health, "torix_gateway_stalls_total", "counter",
              "times the broker stopped acknowledging while messages waited",
              [](const SensorHealth& s, double* v) { return *v = Count(s.delivery.stalls), true; });
  // Needs the snapshot's nowMs as well. Capturing it by reference holds because PerSensor makes
  // its calls before it returns.
  e.PerSensor(health, "torix_gateway_last_frame_age_seconds", "gauge",
              "seconds since the latest frame was taken (none before the first)",
              [&health](const SensorHealth& s, double* v) {
                // A 0 here would read as a frame taken just now.
                if (!s.lastFrameMs) return false;
                *v = AgeSeconds(health, *s.lastFrameMs);
                return true;
              });
  return e.Text();
}

// Status text and HTTP code both follow from the same list, so they cannot disagree: one sensor
// offline is enough for "unhealthy" and 503.
HealthAnswer HealthVerdict(const GatewayHealth& health) {
  const std::vector<std::string> problems = HealthProblems(health);
  QJsonObject sensors;
  for (const SensorHealth& s : health.sensors) {
    // The queue length is cast because QJsonValue takes signed 64-bit numbers but has no
    // constructor for unsigned ones.
    QJsonObject o{{"online", s.online},
                  {"broker_connected", Delivering(s.delivery)},
                  {"worker_alive", s.workerAlive},
                  {"queue_messages", static_cast<qint64>(Waiting(s.delivery))}};
    // The keys reason and last_frame_age_s are there only when they mean something, so a reader
    // must cope without them.
    if (!s.online && !s.offlineReason.empty()) o["reason"] = QString::fromStdString(s.offlineReason);
    if (s.lastFrameMs) o["last_frame_age_s"] = AgeSeconds(health, *s.lastFrameMs);
    // The name is the key, so a second sensor of the same name would replace the first.
    sensors[QString::fromStdString(s.name)] = o;
  }
  QJsonArray reasons;
  for (const std::string& p : problems) reasons.append(QString::fromStdString(p));
  // broker_connected can be true in an unhealthy answer, for example when just a worker is stuck.
  const QJsonObject body{{"status", problems.empty() ? "ok" : "unhealthy"},
                         {"broker_connected", BrokerConnected(health)},
                         {"reasons", reasons},
                         {"sensors", sensors}};
  return {problems.empty() ? 200 : 503, QJsonDocument(body).toJson(QJsonDocument::Compact)};
}

}  // namespace torix::gateway
