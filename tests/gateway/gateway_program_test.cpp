// torix-gateway as started by systemd, against a real broker: the retained
// status and the last will, a clean end on SIGTERM, a new configuration on
// SIGHUP, a bad file, a wrong password and TLS with a certificate authority
// the test makes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <cstdlib>

#include "gateway/broker_rig.h"
#include "gateway/gateway_process_fixture.h"

namespace torix::gateway {
namespace {

using namespace testing;

// Starts the real gateway with a configuration file, drives it with signals as a service manager
// would, and checks exit code, log and what subscribers receive. No sensor is simulated: the
// configured ones cannot be reached, so an offline status with its reason is the sign that the
// gateway is up and talking to the broker. A run ends by itself or after a signal, and its end has
// to be awaited before the same process object is started again. Collecting the log empties it, so
// the next run is judged by its own lines.
class GatewayProgramTest : public GatewayProcessTest {
 protected:
  // A sensor address where nobody listens: the sensor stays offline.
  std::string NoSensor(const std::string& name) const {
    return "[SENSOR " + name + "]\nADDRESS = \"127.0.0.1:" + std::to_string(noSensorPort_) +
           "\"\n";
  }
  // `broker` is placed right after the [BROKER] keys and so has to hold keys of that section.
  // `sensors` has to bring its own headers, and must not contain a [GATEWAY] one, because the
  // state section is added at the end.
  fs::path WriteConfig(int port, const std::string& broker = "", std::string sensors = "") {
    if (sensors.empty()) sensors = NoSensor("line1");
    return ConfigFile(BrokerSection(port) + broker + "\n" + sensors + StateSection());
  }

  void Start(const fs::path& config, const QStringList& environment = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A password set in the tester's shell would otherwise decide the login tests; a test that
    // wants one passes it in `environment`.
    env.remove("TORIX_GATEWAY_PASSWORD");
    for (const QString& pair : environment) env.insert(pair.section('=', 0, 0), pair.section('=', 1));
    gateway_.setProcessEnvironment(env);
    StartGateway(config);
  }
  // Exit code and stderr of a run that ends by itself.
  std::pair<int, std::string> Ended() {
    // Called after a signal too. The exit code is valid only once the process has finished, hence
    // the wait comes first.
    EXPECT_TRUE(gateway_.waitForFinished(10000));
    return {gateway_.exitCode(), gateway_.readAllStandardError().toStdString()};
  }

  // All unreachable sensors of a test share this port, so a section rewritten for a reload keeps
  // its address.
  const int noSensorPort_ = FreeLoopbackPort();
};

TEST_F(GatewayProgramTest, SaysEachSensorIsOfflineAndTheWillTellsWhenTheGatewayDies) {
  Broker broker(dir_.path);
  ASSERT_TRUE(broker.Start());
  // The default filter would not cover these topics, because the test sets a prefix of its own.
  Subscriber watcher(broker.port, "plant/#");
  ASSERT_TRUE(watcher.connected);
  // One sensor fails over TCP and one on a serial port that does not exist, so both kinds of
  // address have to lead to an offline status.
  Start(WriteConfig(broker.port, "PREFIX = \"plant/hall3\"\n",
                    NoSensor("line1") + "[SENSOR line2]\nSERIAL = \"/dev/torix-no-such-port\"\n"));
  for (const char* topic : {"plant/hall3/line1/status", "plant/hall3/line2/status"}) {
    ASSERT_TRUE(watcher.WaitForText(topic, "\"status\":\"offline\"")) << topic;
  }
  EXPECT_TRUE(watcher.WaitForText("plant/hall3/line1/status", "\"reason\":\"FailedToConnect\""));
  {
    Subscriber later(broker.port, "plant/#");  // comes after: gets the retained status
    ASSERT_TRUE(later.WaitForText("plant/hall3/line1/status", "\"status\":\"offline\""));
    // The stored message comes first after subscribing, so the retained flag is checked on that
    // one.
    EXPECT_TRUE(later.Messages().front().retained);
  }
  gateway_.kill();  // no chance to say goodbye
  // MQTT allows one will per connection, so a will on both topics means that each sensor has a
  // connection of its own.
  for (const char* topic : {"plant/hall3/line1/status", "plant/hall3/line2/status"}) {
    EXPECT_TRUE(watcher.WaitForText(topic, "\"reason\":\"gateway connection lost\"")) << topic;
  }
}

TEST_F(GatewayProgramTest, SigtermEndsCleanlyAndSighupTakesTheNewConfiguration) {
  Broker broker(dir_.path);
  ASSERT_TRUE(broker.Start());
  Subscriber watcher(broker.port);
  ASSERT_TRUE(watcher.connected);
  // The path is kept because the test later overwrites this same file with a bad one.
  const fs::path config = WriteConfig(broker.port);
  Start(config);
  ASSERT_TRUE(watcher.WaitForText("torix/line1/status", "FailedToConnect"));

  WriteConfig(broker.port, "", NoSensor("line7"));
  Signal(SIGHUP);
  // line1 is no longer in the new file, so its last status has to say why it ended instead of
  // staying at the connection error.
  EXPECT_TRUE(watcher.WaitForText("torix/line1/status", "\"reason\":\"configuration reloaded\""));
  EXPECT_TRUE(watcher.WaitForText("torix/line7/status", "FailedToConnect"));

  WriteText(config, "[BROKER]\nPORT = 1\n");  // a bad file is refused, the gateway runs on
  // The two signals follow each other without a wait. The refusal is still expected in the log, so
  // the reload has to be handled before the end.
  Signal(SIGHUP);
  Signal(SIGTERM);
  const auto [code, log] = Ended();
  EXPECT_EQ(code, 0) << log;
  EXPECT_NE(log.find("gateway.ini:1: [BROKER] has no HOST (configuration kept as it was)"),
            std::string::npos)
      << log;
  EXPECT_TRUE(watcher.WaitForText("torix/line7/status", "\"reason\":\"gateway stopped\""));
  // Goes through all the messages, so a will from line1's connection, closed at the reload, would
  // be noticed as well.
  for (const auto& m : watcher.Messages()) {
    EXPECT_EQ(m.payload.find("gateway connection lost"), std::string::npos)
        << "a clean end fires no last will";
  }
}

TEST_F(GatewayProgramTest, AStateFolderItCannotUseOrThatAnotherGatewayHoldsIsLoggedAndItRunsOn) {
  Broker broker(dir_.path);
  ASSERT_TRUE(broker.Start());
  Subscriber watcher(broker.port);
  ASSERT_TRUE(watcher.connected);
  WriteText(dir_.path / "plain-file", "x");
  // A folder below a regular file cannot be created by any user, root included, which a folder
  // with its permissions removed would not guarantee.
  const std::string unusable = (dir_.path / "plain-file" / "state").string();
  const fs::path config = dir_.path / "unusable.ini";
  // Written directly because WriteConfig would add a [GATEWAY] section with a usable state folder.
  WriteText(config, BrokerSection(broker.port) + NoSensor("line1") + "[GATEWAY]\nSTATE DIR = \"" +
                        unusable + "\"\n");
  Start(config);
  EXPECT_TRUE(watcher.WaitForText("torix/line1/status", "FailedToConnect"));
  Signal(SIGTERM);
  auto [code, log] = Ended();
  EXPECT_EQ(code, 0) << log;
  // The "<3>" in front is the priority for errors that systemd reads from a line of stderr.
  EXPECT_NE(log.find("<3>state folder " + unusable), std::string::npos) << log;
  EXPECT_NE(log.find("queues stay in memory"), std::string::npos) << log;

  // Two gateways on one folder would mix their queues: the second keeps to memory.
  const fs::path shared = WriteConfig(broker.port, "", NoSensor("line3"));
  // gateway_ can hold one process at a time, so the other gateway needs an object of its own.
  QProcess first;
  first.start(QString(std::getenv("TORIX_BIN_DIR")) + "/torix-gateway",
              {"--config", QString::fromStdString(shared.string())});
  ASSERT_TRUE(first.waitForStarted());
  ASSERT_TRUE(watcher.WaitForText("torix/line3/status", "FailedToConnect"));  // holds the folder
  const fs::path second = dir_.path / "second.ini";
  // The client id has to differ, since a broker drops the older connection when a second one comes
  // with the same id. The state section is the same as the first gateway's, and that is the
  // conflict wanted here.
  WriteText(second, BrokerSection(broker.port) + "CLIENT ID = \"second\"\n" + NoSensor("line2") +
                        StateSection());
  Start(second);
  EXPECT_TRUE(watcher.WaitForText("torix/line2/status", "FailedToConnect"));
  Signal(SIGTERM);
  std::tie(code, log) = Ended();
  EXPECT_NE(log.find("another gateway uses it"), std::string::npos) << log;
  first.terminate();
  EXPECT_TRUE(first.waitForFinished(10000));
}

TEST_F(GatewayProgramTest, ABadFileNamesTheLineAndExitsWithTwo) {
  const fs::path path = WriteConfig(1883, "PROTOCOL = \"4\"\n");
  Start(path);
  const auto [code, log] = Ended();
  EXPECT_EQ(code, 2);
  // Compared as a whole, so any further line in the log would fail the test.
  EXPECT_EQ(log, "<3>" + path.string() + ":4: PROTOCOL = 4: 3.1.1 or 5\n");
}

TEST_F(GatewayProgramTest, AWrongPasswordStopsTheStartWithAClearMessage) {
  ASSERT_EQ(std::system(("mosquitto_passwd -b -c " + (dir_.path / "passwords").string() +
                         " gateway s3cret-right >/dev/null 2>&1")
                            .c_str()),
            0);
  // Lets a broker that runs under another user id read the file.
  fs::permissions(dir_.path / "passwords", fs::perms::others_read, fs::perm_options::add);
  Broker broker(dir_.path, "allow_anonymous false\npassword_file " +
                               (dir_.path / "passwords").string() + "\n");
  ASSERT_TRUE(broker.Start());
  struct Case {
    const char* protocol;
    const char* refusal;
  };
  // MQTT 3.1.1 and 5 have different codes for a refused login, and so the texts differ as well.
  for (const Case c : {Case{"3.1.1", "Connection Refused: not authorised."},
                       Case{"5", "Not authorized"}}) {
    Start(WriteConfig(broker.port, std::string("USERNAME = \"gateway\"\nPROTOCOL = \"") +
                                       c.protocol + "\"\n"),
          {"TORIX_GATEWAY_PASSWORD=s3cret-wrong"});
    const auto [code, log] = Ended();
    EXPECT_EQ(code, 1) << log;
    EXPECT_NE(log.find("sensor line1: the broker 127.0.0.1:" + std::to_string(broker.port) +
                       " refused the connection: " + c.refusal),
              std::string::npos)
        << log;
    // Both passwords begin with this text, so neither the wrong one nor the right one could slip
    // through.
    EXPECT_EQ(log.find("s3cret"), std::string::npos) << "the password is never logged";
  }

  // The file ends in a line break, as an editor would leave it, and the login must work all the
  // same. Start has removed the password variable, so the file is the sole source.
  WriteText(dir_.path / "password", "s3cret-right\n");
  Start(WriteConfig(broker.port, "USERNAME = \"gateway\"\nPASSWORD FILE = \"" +
                                     (dir_.path / "password").string() + "\"\n"));
  QCoreApplication::processEvents();
  // Still running after 500 ms means that no refusal ended the start; the log line checked below
  // then proves the connection.
  EXPECT_FALSE(gateway_.waitForFinished(500)) << gateway_.readAllStandardError().toStdString();
  Signal(SIGTERM);
  const auto [code, log] = Ended();
  EXPECT_EQ(code, 0) << log;
  EXPECT_NE(log.find("connected to the broker"), std::string::npos) << log;
}

TEST_F(GatewayProgramTest, TlsTrustsOnlyTheConfiguredAuthority) {
  const fs::path d = dir_.path;
  const std::string q = "'" + d.string() + "/";
  const std::string make =
      "cd " + q + "' && "
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=torix-test-ca "
      "-keyout ca.key -out ca.pem && "
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=other-ca "
      "-keyout other.key -out other.pem && "
      "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=localhost -keyout server.key -out server.csr && "
      "printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\\n' > san.ext && "
      "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 "
      "-extfile san.ext -out server.pem && chmod a+r *.key";
  ASSERT_EQ(std::system((make + " >openssl.log 2>&1").c_str()), 0) << ReadText(d / "openssl.log");
  const int tlsPort = FreeLoopbackPort();
  // Adds a second, encrypted listener to the broker's plain one, so the test can watch without TLS
  // while the gateway has to use it.
  Broker broker(d, "allow_anonymous true\nlistener " + std::to_string(tlsPort) +
                       " 127.0.0.1\nallow_anonymous true\ncafile " + (d / "ca.pem").string() +
                       "\ncertfile " + (d / "server.pem").string() + "\nkeyfile " +
                       (d / "server.key").string() + "\n");
  ASSERT_TRUE(broker.Start({tlsPort})) << broker.Log();
  Subscriber watcher(broker.port);  // on the plain listener
  ASSERT_TRUE(watcher.connected);

  auto config = [&](const char* ca) {
    // Called for the path alone: the next statement replaces the content, this time with the TLS
    // port. TLS and CA FILE follow the broker's keys directly because they belong to that section.
    const fs::path path = WriteConfig(broker.port);
    WriteText(path, StateSection() + BrokerSection(tlsPort) + "TLS = 1\nCA FILE = \"" +
                        (d / ca).string() + "\"\n" + NoSensor("line1"));
    return path;
  };
  // A well-formed authority that did not sign the server's certificate, so the failure comes from
  // the check of trust and not from an unreadable file.
  Start(config("other.pem"));
  const auto [code, log] = Ended();
  EXPECT_EQ(code, 1) << log;
  EXPECT_NE(log.find("TLS with the broker 127.0.0.1:" + std::to_string(tlsPort) + " failed"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("certificate verify failed"), std::string::npos) << log;

  Start(config("ca.pem"));
  // The watcher sits on the plain listener, so a status that reaches it has gone through the
  // encrypted one first.
  EXPECT_TRUE(watcher.WaitForText("torix/line1/status", "FailedToConnect"))
      << gateway_.readAllStandardError().toStdString();
  Signal(SIGTERM);
  EXPECT_EQ(Ended().first, 0);
}

}  // namespace
}  // namespace torix::gateway
