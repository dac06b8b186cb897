// How much the program's link costs over a bare client, against the
// simulated sensor on loopback TCP. For each request (echo: 8 bytes out,
// 8 back; measurement: 8 out, 48 back) and each sensor reply latency
// (0 and 2 ms) it runs the Link on the Qt platform (QApplication, offscreen,
// as in the program) and a blocking-socket client that makes the same
// checks (header and payload checksums), alternating which goes first,
// for several rounds. It prints, per case, both rates and the client
// thread's CPU per exchange with the min / median / max over the rounds of
// the ratios link / raw. Then the CPU of a wait for a sensor that never
// answers and of a connected, idle program.
//
//   link_roundtrip_bench [seconds per client and round = 0.5] [rounds = 10]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "link/exchange.h"
#include "platform/qt/qt_platform.h"
#include "protocol/commands.h"
#include "protocol/frame.h"
#include "sim/server/sim_server.h"

namespace {

struct Figures {
  long exchanges = 0;
  double wallS = 0.0;
  double cpuS = 0.0;
  double Rate() const { return exchanges / wallS; }
  double CpuPerExchangeUs() const { return cpuS / exchanges * 1e6; }
};

// CPU time of the calling thread only: the simulator's thread runs in the
// same process and must not be counted. The scheduler's own clock, to the
// nanosecond: rusage may count in whole ticks, which at 2 ms latency is a
// good part of a round's total.
double ThreadCpuS() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Context switches of the calling thread: how often it went to sleep and woke.
long ThreadWakeUps() {
  std::ifstream status("/proc/thread-self/status");
  std::string key;
  long total = 0;
  while (status >> key) {
    if (key == "voluntary_ctxt_switches:" || key == "nonvoluntary_ctxt_switches:") {
      long n = 0;
      status >> n;
      total += n;
    }
  }
  return total;
}

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Runs `exchange` for about `seconds`; stops the program at the first failure.
Figures Measure(double seconds, const std::function<bool()>& exchange) {
  for (int i = 0; i < 50; ++i) exchange();  // warm-up
  Figures f;
  const double start = Now();
  const double cpuStart = ThreadCpuS();
  for (;;) {
    if (!exchange()) {
      std::fprintf(stderr, "exchange failed after %ld\n", f.exchanges);
      std::exit(1);
    }
    ++f.exchanges;
    if ((f.exchanges & 15) != 0) continue;
    f.wallS = Now() - start;
    if (f.wallS >= seconds) break;
  }
  f.cpuS = ThreadCpuS() - cpuStart;
  return f;
}

class LinkClient {
 public:
  explicit LinkClient(uint16_t port) {
    session_.serverAddress = "127.0.0.1";
    session_.tcpPort = port;
    if (link_.Tcp().Connect(4000, &handle_) != 0) {
      std::fprintf(stderr, "Qt connect failed\n");
      std::exit(1);
    }
    session_.transportKind = torix::kTcp;
    session_.tcpHandle = handle_;
    session_.tcpConnected = 1;
  }
  ~LinkClient() { link_.Tcp().Close(); }
  bool Exchange(uint8_t command) { return link_.Request(command).ok(); }
  torix::QtPlatform& Qt() { return qt_; }

 private:
  torix::QtPlatform qt_;
  torix::LinkSession session_;
  torix::Link link_{qt_, session_};
  unsigned handle_ = 0;
};

class RawClient {
 public:
  explicit RawClient(uint16_t port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    const int yes = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      std::fprintf(stderr, "raw connect failed\n");
      std::exit(1);
    }
  }
  ~RawClient() { close(fd_); }

  // The same checks the link makes: header checksum and sync, a length that
  // fits the buffer, the payload checksum.
  bool Exchange(uint8_t command) {
    const std::vector<uint8_t>& request = command == torix::cmd::kEcho ? echo_ : measurement_;
    if (write(fd_, request.data(), request.size()) != static_cast<ssize_t>(request.size())) return false;
    if (!ReadAll(reply_, torix::kHeaderSize)) return false;
    const auto header = torix::CheckHeader(reply_);
    if (!header || header->length > torix::kMaxPayload || header->command == torix::cmd::kErrorReply) {
      return false;
    }
    if (header->length == 0) return true;
    return ReadAll(reply_ + torix::kHeaderSize, header->length) &&
           torix::Crc8(reply_, torix::kHeaderSize, header->length) == header->payloadCrc;
  }

 private:
  bool ReadAll(uint8_t* dest, size_t count) {
    size_t got = 0;
    while (got < count) {
      const ssize_t n = read(fd_, dest + got, count - got);
      if (n <= 0) return false;
      got += static_cast<size_t>(n);
    }
    return true;
  }

  int fd_;
  std::vector<uint8_t> echo_ = torix::MakeFrame(torix::cmd::kEcho, 0);
  std::vector<uint8_t> measurement_ = torix::MakeFrame(torix::cmd::kMeasurement, 0);
  uint8_t reply_[torix::kFrameBufferSize]{};
};

struct Spread {
  double min, median, max;
};
Spread SpreadOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  return {v.front(), median, v.back()};
}

void SetLatency(torix::sim::SimServer& server, double latencyS) {
  server.WithModel([latencyS](torix::sim::SensorModel& m) { m.Config().replyLatencyS = latencyS; });
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 0.5;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;

  // The simulator first, as the program's demo mode starts it: before
  // QApplication (see main.cpp).
  torix::sim::SimServer server;
  if (!server.Start()) {
    std::fprintf(stderr, "simulator: %s\n", server.Error().c_str());
    return 1;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  struct Case {
    const char* name;
    uint8_t command;
    double latencyS;
  };
  const Case cases[] = {
      {"echo, latency 0", torix::cmd::kEcho, 0.0},
      {"measurement, latency 0", torix::cmd::kMeasurement, 0.0},
      {"echo, latency 2 ms", torix::cmd::kEcho, 0.002},
      {"measurement, latency 2 ms", torix::cmd::kMeasurement, 0.002},
  };
  std::printf("%d rounds of %.2f s per client and case; ratios are link / raw per round\n\n", rounds,
              seconds);
  std::printf("%-26s %9s %9s  %-20s %8s %8s  %-20s\n", "case", "link/s", "raw/s",
              "rate ratio min/med/max", "link us", "raw us", "CPU ratio min/med/max");
  for (const Case& c : cases) {
    SetLatency(server, c.latencyS);
    std::vector<double> rateRatios, cpuRatios;
    Figures linkSum, rawSum;
    for (int round = 0; round < rounds; ++round) {
      Figures link, raw;
      const auto runLink = [&] {
        LinkClient client(server.Port());
        link = Measure(seconds, [&] { return client.Exchange(c.command); });
      };
      const auto runRaw = [&] {
        RawClient client(server.Port());
        raw = Measure(seconds, [&] { return client.Exchange(c.command); });
      };
      if (round % 2 == 0) {
        runLink();
        runRaw();
      } else {
        runRaw();
        runLink();
      }
      rateRatios.push_back(link.Rate() / raw.Rate());
      cpuRatios.push_back(link.CpuPerExchangeUs() / raw.CpuPerExchangeUs());
      linkSum.exchanges += link.exchanges, linkSum.wallS += link.wallS, linkSum.cpuS += link.cpuS;
      rawSum.exchanges += raw.exchanges, rawSum.wallS += raw.wallS, rawSum.cpuS += raw.cpuS;
    }
    const Spread rate = SpreadOf(rateRatios);
    const Spread cpu = SpreadOf(cpuRatios);
    std::printf("%-26s %9.0f %9.0f  %5.2f / %5.2f / %5.2f   %8.1f %8.1f  %5.2f / %5.2f / %5.2f\n", c.name,
                linkSum.Rate(), rawSum.Rate(), rate.min, rate.median, rate.max,
                linkSum.CpuPerExchangeUs(), rawSum.CpuPerExchangeUs(), cpu.min, cpu.median, cpu.max);
  }

  // A sensor that never answers: the exchange sleeps through its 2 s wait.
  SetLatency(server, 0.0);
  {
    LinkClient client(server.Port());
    server.WithModel([](torix::sim::SensorModel& m) {
      m.Config().scriptedFaults.assign(2, torix::sim::Fault::NoReply);
    });
    const double start = Now();
    const double cpuStart = ThreadCpuS();
    const long wakeStart = ThreadWakeUps();
    for (int i = 0; i < 2; ++i) client.Exchange(torix::cmd::kEcho);
    const double wall = Now() - start;
    std::printf("\nwaiting for a silent sensor: %.3f %% of a core, %.1f wake-ups/s (%.1f s)\n",
                100.0 * (ThreadCpuS() - cpuStart) / wall, (ThreadWakeUps() - wakeStart) / wall, wall);

    // Connected and idle: nothing but the event loop.
    const double idleStart = Now();
    const double idleCpu = ThreadCpuS();
    client.Qt().DelayWithEventProcessing(2.0);
    const double idleWall = Now() - idleStart;
    std::printf("connected, idle:             %.3f %% of a core\n",
                100.0 * (ThreadCpuS() - idleCpu) / idleWall);
  }
  return 0;
}
