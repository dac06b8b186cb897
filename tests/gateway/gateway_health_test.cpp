// torix-gateway's health as a supervisor reads it, against a real broker and
// real torix-sim sensors: /metrics and /health on the configured address
// only, the gateway's own retained status and its last will, and the service
// manager's readiness and watchdog over a notification socket of the test's.
#include <gtest/gtest.h>

#include <QJsonArray>

#include "gateway/gateway_process_fixture.h"
#include "gateway/health_rig.h"
#include "gateway/sensor_rig.h"

namespace torix::gateway {
namespace {

using namespace testing;

// Reads the gateway's health in three ways: over HTTP on a loopback port, from its retained status
// topic, and from the notes it sends to a service manager's socket. A test writes a configuration,
// starts the gateway in a cleaned environment and polls until the expected state shows, since the
// changes arrive asynchronously. One port number, picked per test, is shared by the configuration,
// the HTTP helpers and the tests that occupy that port themselves. The HTTP helpers record a
// failure on a wrong answer, so the port has to accept connections before they are called.
class GatewayHealthTest : public GatewayProcessTest {
 protected:
  // `gateway` holds bare keys without a header: the header is added here and STATE DIR is put in
  // directly below it. An empty string therefore still gives a state folder, but no endpoints.
  fs::path WriteConfig(int brokerPort, const std::string& sensors, const std::string& gateway) {
    return ConfigFile(BrokerSection(brokerPort) + WithStateFolder("[GATEWAY]\n" + gateway) + sensors);
  }
  std::string Metrics() const { return "METRICS = \"127.0.0.1:" + std::to_string(metricsPort_) + "\"\n"; }
  void Start(const fs::path& config, const QStringList& environment = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // If the tests themselves run under a service manager, these variables would be inherited and
    // the gateway would report to that manager instead of the test's socket.
    for (const char* name : {"NOTIFY_SOCKET", "WATCHDOG_USEC", "WATCHDOG_PID"}) env.remove(name);
    // The value is everything after the first equals sign, so "A=b=c" sets A to "b=c".
    for (const QString& pair : environment) env.insert(pair.section('=', 0, 0), pair.section('=', 1));
    // QProcess takes the environment when it starts, so this has to come before StartGateway.
    gateway_.setProcessEnvironment(env);
    StartGateway(config);
  }
  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. Text that does
  // not parse fails the test and gives an empty map, so callers need no check of their own.
  std::map<std::string, double> Scrape() {
    const HttpAnswer answer = HttpGet("127.0.0.1", metricsPort_, "/metrics");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.contentType, "text/plain; version=0.0.4; charset=utf-8");
    const auto metrics = ParseMetrics(answer.body);
    EXPECT_TRUE(metrics) << "not the exposition format:\n" << answer.body;
    return metrics.value_or(std::map<std::string, double>{});
  }
  // Scrapes until `done` holds for what was read, at most 10 s.
  bool ScrapeUntil(const std::function<bool(std::map<std::string, double>&)>& done) {
    return Eventually([&] {
      // A named map, because `done` takes it by reference and looks names up with operator[],
      // which inserts 0 for a name that is missing. Where absence matters, the tests use count()
      // instead.
      auto m = Scrape();
      return done(m);
    });
  }
  // The HTTP status goes out through the pointer and is not checked here, because 503 is a regular
  // answer that carries the same kind of JSON body as 200.
  QJsonObject Health(int* status) {
    const HttpAnswer answer = HttpGet("127.0.0.1", metricsPort_, "/health");
    *status = answer.status;
    EXPECT_EQ(answer.contentType, "application/json");
    return Json(answer.body);
  }
  // "online" or the reason of each status message, oldest first.
  static std::vector<std::string> Statuses(Subscriber& s) {
    std::vector<std::string> out;
    for (const auto& p : s.Payloads("torix/line1/status")) {
      const QJsonObject o = Json(p);
      // An offline message without a reason becomes an empty string, so it still counts as a
      // message.
      out.push_back(o["status"] == "online" ? "online" : o["reason"].toString().toStdString());
    }
    return out;
  }
  static bool HasReason(const QJsonObject& health, const std::string& start) {
    for (const auto& r : health["reasons"].toArray()) {
      // rfind from position 0 can match only at the very start, which makes it a prefix test. The
      // reasons end in details that vary, so the callers give just the fixed beginning.
      if (r.toString().toStdString().rfind(start, 0) == 0) return true;
    }
    return false;
  }

  // GoogleTest builds a new object for each test, so the port is picked anew per test and stays
  // the same when a test restarts the gateway.
  const int metricsPort_ = FreeLoopbackPort();
};

// The keys are looked up as whole strings, labels and quotes included, so they must match the
// exposition text character for character.
constexpr const char* kFrames = "torix_gateway_frames_total{sensor=\"line1\"}";
constexpr const char* kPublished = "torix_gateway_messages_published_total{sensor=\"line1\"}";
constexpr const char* kAge = "torix_gateway_last_frame_age_seconds{sensor=\"line1\"}";
constexpr const char* kOnline = "torix_gateway_sensor_online{sensor=\"line1\"}";
constexpr const char* kBroker = "torix_gateway_broker_connected";

TEST_F(GatewayHealthTest, MetricsMoveWithTheFramesAndHealthNamesWhatIsWrong) {
  Broker broker(dir_.path);
  ASSERT_TRUE(broker.Start());
  SimProcess sim(dir_.path, "line1");
  ASSERT_TRUE(sim.Start());
  Start(WriteConfig(broker.port, Sensor("line1", sim), Metrics()));
  // Scrape fails the test on a refused connection, even inside ScrapeUntil, so the listener has to
  // be up first.
  ASSERT_TRUE(Eventually([&] { return Accepts(metricsPort_); }));

  std::map<std::string, double> first;
  // The comma expression copies the map only once both conditions hold and then yields true, so
  // `first` is exactly the scrape that passed and serves as the baseline below.
  ASSERT_TRUE(ScrapeUntil([&](auto& m) { return m[kOnline] == 1 && m[kFrames] > 0 && (first = m, true); }));
  for (const char* name : {"torix_gateway_queue_messages{sensor=\"line1\"}",
                           "torix_gateway_dropped_frames_total{sensor=\"line1\"}",
                           "torix_gateway_reconnects_total{sensor=\"line1\"}", kAge, kPublished}) {
    // Reading with operator[] would turn a missing metric into 0 and hide its absence; count()
    // does not.
    EXPECT_EQ(first.count(name), 1u) << name;
  }
  EXPECT_EQ(first[kBroker], 1);
  EXPECT_TRUE(ScrapeUntil([&](auto& m) {
    return m[kFrames] > first[kFrames] && m[kPublished] > first[kPublished];
  })) << "the counters move as frames come";
  int status = 0;
  QJsonObject health = Health(&status);
  EXPECT_EQ(status, 200);
  EXPECT_EQ(health["status"], "ok");
  EXPECT_TRUE(health["reasons"].toArray().isEmpty());
  EXPECT_EQ(HttpGet("127.0.0.1", metricsPort_, "/").status, 404) << "only the two endpoints";

  // The broker goes away: the gateway says so while the frames go on.
  broker.Stop();
  EXPECT_TRUE(ScrapeUntil([&](auto& m) { return m[kBroker] == 0; }));
  health = Health(&status);
  EXPECT_EQ(status, 503);
  EXPECT_EQ(health["broker_connected"], false);
  // One outage gives two reasons, because the gateway's own connection and that of the sensor are
  // reported separately.
  EXPECT_TRUE(HasReason(health, "gateway: not connected to the broker"));
  EXPECT_TRUE(HasReason(health, "sensor line1: not connected to the broker"));
  ASSERT_TRUE(broker.Start());
  EXPECT_TRUE(ScrapeUntil([&](auto& m) {
    // At least 1, not exactly 1: how many reconnects the outage takes depends on timing.
    return m[kBroker] == 1 && m["torix_gateway_reconnects_total{sensor=\"line1\"}"] >= 1;
  }));

  // The sensor goes away: the reason is the one its status topic carries.
  sim.Stop(SIGKILL);
  ASSERT_TRUE(Eventually([&] {
    Health(&status);
    return status == 503;
  }));
  // Asked again because the loop above keeps the status code and drops the body.
  health = Health(&status);
  EXPECT_TRUE(HasReason(health, "sensor line1: offline: ")) << QJsonDocument(health).toJson().toStdString();
  const QJsonObject line1 = health["sensors"].toObject()["line1"].toObject();
  EXPECT_EQ(line1["online"], false);
  EXPECT_FALSE(line1["reason"].toString().isEmpty());
  EXPECT_EQ(Scrape()[kOnline], 0);
}

TEST_F(GatewayHealthTest, ListensOnlyOnTheConfiguredAddressAndNotAtAllWithoutIt) {
  Broker broker(dir_.path);
  ASSERT_TRUE(broker.Start());
  // Nobody listens at this address, so the sensor stays offline. Health then answers 503, which
  // shows that the endpoint works without a single sensor online.
  const std::string noSensor = "[SENSOR line1]\nADDRESS = \"127.0.0.1:" +
                               std::to_string(FreeLoopbackPort()) + "\"\n";
  Start(WriteConfig(broker.port, noSensor, Metrics()));
  ASSERT_TRUE(Eventually([&] { return Accepts(metricsPort_); }));
  EXPECT_FALSE(AcceptsOn("127.0.0.2", metricsPort_)) << "another loopback address of this host";
  int status = 0;
  const QJsonObject health = Health(&status);
  EXPECT_EQ(status, 503);
  // Either text is right: the request may arrive before or after the first connection attempt has
  // failed.
  EXPECT_TRUE(HasReason(health, "sensor line1: offline: FailedToConnect") ||
              HasReason(health, "sensor line1: not yet online"));
  gateway_.kill();
  // The process has to be gone before the test can bind the same port and before gateway_ can be
  // started again.
  gateway_.waitForFinished();

  // The same port taken by someone else: the start ends at once, saying why.
  const int taken = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(metricsPort_));
  int yes = 1;
  // Connections from the requests above may linger in TIME_WAIT on this port, and without this
  // option bind would fail because of them.
  setsockopt(taken, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // Binding is not enough: on Linux two sockets with SO_REUSEADDR may share a port as long as
  // neither listens. Listening makes the conflict certain.
  ASSERT_EQ(listen(taken, 1), 0);
  Start(WriteConfig(broker.port, noSensor, Metrics()));
  // No signal is sent, so the gateway has to give up by itself.
  ASSERT_TRUE(gateway_.waitForFinished(10000));
  EXPECT_EQ(gateway_.exitCode(), 1);
  const std::string err = gateway_.readAllStandardError().toStdString();
  EXPECT_NE(err.find("METRICS = 127.0.0.1:" + std::to_string(metricsPort_) + ": cannot listen"),
            std::string::npos)
      << err;
  // Closed before the last run, or the check at the end would reach the test's own listener and
  // take it for the gateway's.
  close(taken);

  Start(WriteConfig(broker.port, noSensor, ""));
  Subscriber watcher(broker.port, "torix/_gateway/status");
  // Waiting for the online status first proves the start is over; a closed port before that would
  // say nothing.
  ASSERT_TRUE(watcher.WaitForText("torix/_gateway/status", "online"));
  EXPECT_FALSE(Accepts(metricsPort_)) << "off unless configured";
}

TEST_F(GatewayHealthTest, TheGatewaysOwnStatusIsRetainedAndItsWillSaysWhenItDied) {
  Broker broker(dir_.path);
  ASSERT_TRUE(broker.Start());
  SimProcess sim(dir_.path, "line1");
  ASSERT_TRUE(sim.Start());
  // line2 never comes online but is expected in the sensor list, which names what is configured
  // and not what is reachable.
  const std::string noSensor = "[SENSOR line2]\nADDRESS = \"127.0.0.1:" +
                               std::to_string(FreeLoopbackPort()) + "\"\n";
  Start(WriteConfig(broker.port, Sensor("line1", sim) + noSensor, ""));
  const std::string topic = "torix/_gateway/status";
  {
    // This subscriber just makes sure the message has reached the broker; the next one can then
    // receive it from the store.
    Subscriber watcher(broker.port, topic);
    ASSERT_TRUE(watcher.WaitForText(topic, "\"status\":\"online\""));
  }
  Subscriber later(broker.port, topic);  // comes after: gets the retained one
  ASSERT_TRUE(later.WaitForText(topic, "\"status\":\"online\""));
  // The first message after subscribing is the stored copy, and the broker marks it as retained.
  const Received online = later.Messages().front();
  EXPECT_TRUE(online.retained);
  const QJsonObject o = Json(online.payload);
  EXPECT_EQ(o["sensors"].toArray(), QJsonArray({"line1", "line2"}));
  EXPECT_FALSE(o["version"].toString().isEmpty());
  EXPECT_GT(IsoMs(o["time"].toString().toUtf8().constData()), 0);

  gateway_.kill();  // SIGKILL: only the broker can tell
  ASSERT_TRUE(later.WaitForText(topic, "\"reason\":\"gateway connection lost\""));
  // A fresh subscriber shows that the will was retained too and has replaced the online message.
  Subscriber after(broker.port, topic);
  ASSERT_TRUE(after.WaitForText(topic, "\"status\":\"offline\""));
  EXPECT_TRUE(after.Messages().back().retained);

  // A clean end says so itself, and no will follows.
  gateway_.waitForFinished();
  Start(WriteConfig(broker.port, Sensor("line1", sim), ""));
  // The list tells this run from the previous one, which had line2 in it as well.
  ASSERT_TRUE(after.WaitForText(topic, "\"sensors\":[\"line1\"]"));
  Signal(SIGTERM);
  ASSERT_TRUE(gateway_.waitForFinished(10000));
  EXPECT_EQ(gateway_.exitCode(), 0);
  EXPECT_TRUE(after.WaitForText(topic, "\"reason\":\"gateway stopped\""));
  // A will sent after the clean end would be the newest message and carry another reason.
  EXPECT_EQ(Json(after.Payloads(topic).back())["reason"], "gateway stopped");
}

TEST_F(GatewayHealthTest, AReloadMovesTheEndpointsAndNamesTheSensorsServedNow) {
  Broker broker(dir_.path);
  ASSERT_TRUE(broker.Start());
  // Each call asks for a free port again, so line1 may well get a different address in the
  // reloaded file and then counts as changed.
  auto noSensor = [](const std::string& name) {
    return "[SENSOR " + name + "]\nADDRESS = \"127.0.0.1:" + std::to_string(FreeLoopbackPort()) +
           "\"\n";
  };
  const std::string topic = "torix/_gateway/status";
  Subscriber watcher(broker.port, topic);
  const fs::path config = WriteConfig(broker.port, noSensor("line1"), Metrics());
  Start(config);
  ASSERT_TRUE(watcher.WaitForText(topic, "\"sensors\":[\"line1\"]"));
  ASSERT_TRUE(Eventually([&] { return Accepts(metricsPort_); }));

  const int moved = FreeLoopbackPort();
  // Rewrites the same gateway.ini the process was started with, so the returned path is not
  // needed. The file has to be complete before SIGHUP is sent.
  WriteConfig(broker.port, noSensor("line1") + noSensor("line2"),
              "METRICS = \"127.0.0.1:" + std::to_string(moved) + "\"\n");
  Signal(SIGHUP);
  EXPECT_TRUE(watcher.WaitForText(topic, "\"sensors\":[\"line1\",\"line2\"]"));
  ASSERT_TRUE(Eventually([&] { return Accepts(moved); }));
  // Checked after the new address accepts, when the move has taken place.
  EXPECT_FALSE(Accepts(metricsPort_)) << "the old address is let go";
  // The new sensor starts once the changed one has ended.
  EXPECT_TRUE(Eventually([&] {
    // Fetched directly because Scrape is tied to metricsPort_. A failed attempt here is simply
    // tried again and does not fail the test.
    const auto metrics = ParseMetrics(HttpGet("127.0.0.1", moved, "/metrics").body);
    return metrics && metrics->count("torix_gateway_sensor_online{sensor=\"line2\"}") == 1;
  }));

  WriteConfig(broker.port, noSensor("line1"), "");
  Signal(SIGHUP);
  EXPECT_TRUE(Eventually([&] { return !Accepts(moved); })) << "off again without METRICS";
}

TEST_F(GatewayHealthTest, ReadyOnceStartedThenAWatchdogPingThroughASensorThatStopsAnswering) {
  Broker broker(dir_.path);
  ASSERT_TRUE(broker.Start());
  SimProcess sim(dir_.path, "line1");
  ASSERT_TRUE(sim.Start());
  // Bound before the gateway starts, since a note sent to a socket that does not exist yet would
  // be lost.
  NotifySocket notify(dir_.path);
  ASSERT_TRUE(notify.bound);
  // 200000 microseconds are 0.2 s, short enough for several pings to come within the test.
  Start(WriteConfig(broker.port, Sensor("line1", sim), ""),
        {"NOTIFY_SOCKET=" + QString::fromStdString(notify.Path()), "WATCHDOG_USEC=200000"});
  ASSERT_TRUE(notify.WaitFor("READY=1"));
  EXPECT_EQ(notify.notes.front().text.find("READY=1"), 0u) << "nothing before READY=1";
  ASSERT_TRUE(notify.WaitFor("WATCHDOG=1"));
  // The number of notes so far is the index to search from, so a ping already received cannot
  // satisfy the second wait.
  const size_t before = notify.notes.size();
  ASSERT_TRUE(notify.WaitFor("WATCHDOG=1", before)) << "again and again, not once";

  // A sensor that stops answering makes its worker wait out its time-outs,
  // then try again: waiting is not hanging.
  Subscriber watcher(broker.port, "torix/line1/status");
  ASSERT_TRUE(watcher.WaitForText("torix/line1/status", "\"status\":\"online\""));
  // A stopped process keeps its listening socket, so the kernel still accepts connections but no
  // answer ever comes. Killing the sensor would give quick refusals and never reach the time-outs.
  kill(sim.Pid(), SIGSTOP);
  // Declared after `sim` and so destroyed before it, also when an ASSERT leaves the test early.
  struct Resume {
    pid_t pid;
    ~Resume() { kill(pid, SIGCONT); }  // a stopped process would never end
  } resume{sim.Pid()};
  // Then it connects again and waits out the identification's time-outs.
  ASSERT_TRUE(Eventually([&] {
    // Draining the socket while waiting keeps `notes` up to date. Otherwise pings queued during
    // the time-outs would be read later and pass for new ones.
    notify.Read();
    // The messages are online, then the loss of the sensor, then the outcome of the next attempt,
    // so a third one proves a retry was waited out.
    return Statuses(watcher).size() >= 3;
  })) << gateway_.readAllStandardError().toStdString();
  const size_t retried = notify.notes.size();
  EXPECT_TRUE(notify.WaitFor("WATCHDOG=1", retried));

  Signal(SIGTERM);
  ASSERT_TRUE(gateway_.waitForFinished(10000));
  notify.Read();
  EXPECT_NE(notify.notes.back().text.find("STOPPING=1"), std::string::npos);
  EXPECT_EQ(gateway_.readAllStandardError().toStdString().find("stuck"), std::string::npos);
}

// A unit that ends for any reason but a crash says STOPPING=1 first, or the
// manager cannot tell a meant end from a death.
TEST_F(GatewayHealthTest, EveryOrderlyEndSaysStoppingToTheServiceManager) {
  ASSERT_EQ(std::system(("mosquitto_passwd -b -c " + (dir_.path / "passwords").string() +
                         " gateway right >/dev/null 2>&1")
                            .c_str()),
            0);
  // A broker that runs under another user id must be able to read the file.
  fs::permissions(dir_.path / "passwords", fs::perms::others_read, fs::perm_options::add);
  // Taken first: the broker's free port must not be this one.
  const int taken = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(metricsPort_));
  int yes = 1;
  setsockopt(taken, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // The port stays occupied through all the rounds, but METRICS is written for one case alone, so
  // the others never meet it.
  ASSERT_EQ(listen(taken, 1), 0);
  Broker guarded(dir_.path, "allow_anonymous false\npassword_file " +
                                (dir_.path / "passwords").string() + "\n");
  ASSERT_TRUE(guarded.Start());
  const std::string noSensor = "[SENSOR line1]\nADDRESS = \"127.0.0.1:" +
                               std::to_string(FreeLoopbackPort()) + "\"\n";
  struct Case {
    const char* what;
    std::string config;
    QStringList environment;
    // False where the run must end by itself, true where it goes on until SIGTERM.
    bool terminate;
    int exitCode;
  };
  const std::string login = "USERNAME = \"gateway\"\n";
  // The exit codes tell the ends apart: 1 when the start fails after the file was read, 2 when the
  // file itself is refused, 0 for an end that was asked for.
  const Case cases[] = {
      {"the broker refuses the login", login, {"TORIX_GATEWAY_PASSWORD=wrong"}, false, 1},
      {"the health address is taken", "", {}, false, 1},
      {"the file cannot be used", "PROTOCOL = 4\n", {}, false, 2},
      {"SIGTERM", login, {"TORIX_GATEWAY_PASSWORD=right"}, true, 0},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A folder per round gives a new socket path, so a note from an earlier round cannot be
    // counted in this one.
    const fs::path folder = dir_.path / std::to_string(++round);
    fs::create_directories(folder);
    NotifySocket notify(folder);
    ASSERT_TRUE(notify.bound);
    const fs::path path = dir_.path / "gateway.ini";
    // The case's text follows PORT while the [BROKER] section is still open, so USERNAME and
    // PROTOCOL are read as broker keys. An empty text marks the case of the taken address and
    // brings in the METRICS line.
    WriteText(path, "[BROKER]\nHOST = \"127.0.0.1\"\nPORT = " + std::to_string(guarded.port) +
                        "\n" + c.config +
                        WithStateFolder(std::string("[GATEWAY]\n") +
                                        (c.config.empty() ? Metrics() : "")) +
                        noSensor);
    QStringList environment = c.environment;
    environment << "NOTIFY_SOCKET=" + QString::fromStdString(notify.Path());
    Start(path, environment);
    if (c.terminate) {
      // Waiting for readiness makes sure the signal meets a gateway that has finished starting, so
      // this round tests the end of a running service.
      ASSERT_TRUE(notify.WaitFor("READY=1"));
      Signal(SIGTERM);
    }
    ASSERT_TRUE(gateway_.waitForFinished(10000));
    EXPECT_EQ(gateway_.exitCode(), c.exitCode) << gateway_.readAllStandardError().toStdString();
    notify.Read();
    ASSERT_FALSE(notify.notes.empty());
    // Looked for in the last note, since nothing may follow the farewell. The count below rules
    // out an earlier one as well.
    EXPECT_NE(notify.notes.back().text.find("STOPPING=1"), std::string::npos);
    EXPECT_EQ(notify.Count("STOPPING=1"), 1u) << "once";
  }
  close(taken);
}

}  // namespace
}  // namespace torix::gateway
