// Soak: the program's link on the Qt platform against the simulated sensor
// on loopback TCP, with a share of the replies damaged by every kind of
// fault the sensor can inject, for a given number of exchanges. A dropped
// connection is connected again, as the user would do it. Prints the
// exchanges done, the faults seen, the recoveries (a working exchange after
// a failed one) and the resident memory at the start, at 10 % and at the end.
//
//   soak_bench [EXCHANGES (default 1000000)] [FAULT_RATE (default 0.01)]
//              [--latency S] [--seconds S] [--port N]
//
// --latency gives the sensor a reply latency (default 0: full speed; 0.002 is
// the simulator's own default, for a paced run on a shared machine).
// --seconds ends the run after that time even if exchanges are left, and
// prints a line every tenth of it. --port soaks a torix-sim that is already
// running on 127.0.0.1 with faults of its own (torix-sim --fault any:RATE);
// FAULT_RATE is then not used.
//
// Faults that end in a time-out (no reply, a late or truncated reply, a
// dropped connection) cost the link's 2-second TCP wait each, so a run of a
// million exchanges at 1 % takes hours; the figures are worth it once.
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "link/exchange.h"
#include "platform/qt/qt_platform.h"
#include "protocol/commands.h"
#include "sim/server/sim_server.h"

namespace {

constexpr uint8_t kRequests[] = {torix::cmd::kMeasurement, torix::cmd::kEcho,
                                 torix::cmd::kReadRam, torix::cmd::kVideo};

long ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

bool Connect(torix::Link& link, uint16_t port) {
  torix::LinkSession& s = link.Session();
  s.serverAddress = "127.0.0.1";
  s.tcpPort = port;
  unsigned handle = 0;
  if (link.Tcp().Connect(torix::kTcpConnectTimeoutMs, &handle) != 0) return false;
  s.transportKind = torix::kTcp;
  s.tcpHandle = handle;
  s.tcpConnected = 1;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::vector<std::string> positional;
  double latency = 0.0, seconds = 0.0;
  int externalPort = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 < argc && arg == "--latency") {
      latency = std::atof(argv[++i]);
    } else if (i + 1 < argc && arg == "--seconds") {
      seconds = std::atof(argv[++i]);
    } else if (i + 1 < argc && arg == "--port") {
      externalPort = std::atoi(argv[++i]);
    } else {
      positional.push_back(arg);
    }
  }
  const long total = positional.size() > 0 ? std::atol(positional[0].c_str()) : 1000000;
  const double rate = positional.size() > 1 ? std::atof(positional[1].c_str()) : 0.01;

  torix::sim::SensorConfig config;
  config.replyLatencyS = latency;
  config.rateFault = torix::sim::Fault::Any;
  config.faultRate = rate;
  config.delayedReplyS = 2.5;  // beyond the link's wait: a real fault
  torix::sim::SimServerOptions options;
  options.log = [](const std::string&) {};
  torix::sim::SimServer server(config, options);
  if (externalPort == 0 && !server.Start()) {
    std::fprintf(stderr, "simulator: %s\n", server.Error().c_str());
    return 1;
  }
  const auto port = static_cast<uint16_t>(externalPort != 0 ? externalPort : server.Port());

  torix::QtPlatform qt;
  torix::LinkSession session;
  torix::Link link(qt, session);
  if (!Connect(link, port)) {
    std::fprintf(stderr, "connect failed\n");
    return 1;
  }

  long done = 0, faults = 0, recoveries = 0, reconnects = 0;
  bool recovering = false;
  long rssStart = 0, rssTenth = 0;
  const long warmUp = std::min(total / 100, 10000L);
  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&start] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  double nextReport = seconds / 10;
  for (; done < total; ++done) {
    if (done == warmUp) rssStart = ResidentKb();
    if (done == total / 10) rssTenth = ResidentKb();
    if (seconds > 0 && done % 64 == 0) {
      const double s = elapsed();
      if (s >= seconds) break;
      if (s >= nextReport) {
        if (rssTenth == 0) rssTenth = ResidentKb();
        std::printf("%8ld exchanges  %6ld faults  %6ld recoveries  %5ld reconnects  %8.0f s  %ld kB\n",
                    done, faults, recoveries, reconnects, s, ResidentKb());
        std::fflush(stdout);
        nextReport += seconds / 10;
      }
    }
    if (session.tcpConnected <= 0) {
      // The sensor closed the connection: connect again, as the user would.
      link.Tcp().Close();
      if (!Connect(link, port)) {
        std::fprintf(stderr, "reconnect failed after %ld exchanges\n", done);
        return 1;
      }
      ++reconnects;
    }
    if (link.Request(kRequests[done % 4])) {
      if (recovering) ++recoveries;
      recovering = false;
    } else {
      ++faults;
      recovering = true;
    }
    if (seconds <= 0 && (done + 1) % (total / 10 > 0 ? total / 10 : 1) == 0) {
      const double s = elapsed();
      std::printf("%8ld exchanges  %6ld faults  %6ld recoveries  %5ld reconnects  %8.0f s  %ld kB\n",
                  done + 1, faults, recoveries, reconnects, s, ResidentKb());
      std::fflush(stdout);
    }
  }
  const long rssEnd = ResidentKb();
  std::printf("exchanges %ld in %.0f s, faults seen %ld, recovered %ld, reconnects %ld, unrecovered %d\n",
              done, elapsed(), faults, recoveries, reconnects, recovering ? 1 : 0);
  std::printf("resident memory: %ld kB after warm-up, %ld kB at 10 %%, %ld kB at the end "
              "(growth %ld kB)\n",
              rssStart, rssTenth, rssEnd, rssEnd - rssStart);
  link.Tcp().Close();
  if (externalPort == 0) server.Stop();
  return 0;
}
