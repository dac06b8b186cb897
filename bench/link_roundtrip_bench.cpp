// Round trips per second of the measurement request (8 bytes out, 48 back)
// against the simulated sensor on loopback TCP: the program's link on the Qt
// platform next to a bare blocking-socket client, with the client thread's
// CPU time per exchange for each.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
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
// same process and must not be counted.
double ThreadCpuS() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs `exchange` for about `seconds`; stops at the first failure.
Figures Measure(double seconds, const std::function<bool()>& exchange) {
  for (int i = 0; i < 200; ++i) exchange();  // warm-up
  Figures f;
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = ThreadCpuS();
  for (;;) {
    if (!exchange()) {
      std::fprintf(stderr, "exchange failed after %ld\n", f.exchanges);
      std::exit(1);
    }
    ++f.exchanges;
    if ((f.exchanges & 63) != 0) continue;
    f.wallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (f.wallS >= seconds) break;
  }
  f.cpuS = ThreadCpuS() - cpuStart;
  return f;
}

Figures QtLinkRun(uint16_t port, double seconds) {
  torix::QtPlatform qt;
  torix::LinkSession session;
  torix::Link link(qt, session);
  unsigned handle = 0;
  if (qt.ConnectToTCPServer(&handle, port, "127.0.0.1", link.TcpCallbackFn(), 4000) != 0) {
    std::fprintf(stderr, "Qt connect failed\n");
    std::exit(1);
  }
  session.transportKind = torix::kTcp;
  session.tcpHandle = handle;
  session.tcpConnected = 1;
  const Figures f = Measure(seconds, [&] { return link.Request(torix::cmd::kMeasurement) == 1; });
  qt.DisconnectFromTCPServer(handle);
  return f;
}

bool ReadAll(int fd, uint8_t* dest, size_t count) {
  size_t got = 0;
  while (got < count) {
    const ssize_t n = read(fd, dest + got, count - got);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

Figures RawRun(uint16_t port, double seconds) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  const int yes = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    std::fprintf(stderr, "raw connect failed\n");
    std::exit(1);
  }
  const std::vector<uint8_t> request = torix::MakeFrame(torix::cmd::kMeasurement, 0);
  uint8_t reply[torix::kFrameBufferSize];
  const Figures f = Measure(seconds, [&] {
    if (write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) return false;
    if (!ReadAll(fd, reply, torix::kHeaderSize)) return false;
    const auto header = torix::CheckHeader(reply);
    return header && header->length <= torix::kMaxPayload &&
           ReadAll(fd, reply + torix::kHeaderSize, header->length);
  });
  close(fd);
  return f;
}

void Add(Figures& sum, const Figures& f) {
  sum.exchanges += f.exchanges;
  sum.wallS += f.wallS;
  sum.cpuS += f.cpuS;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Seconds per round and client; several short interleaved rounds, so a
  // busy moment of the machine hits both clients alike.
  const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 8;

  torix::sim::SensorConfig config;
  config.replyLatencyS = 0.0;  // the transport is measured, not the sensor
  torix::sim::SimServer server(config);
  if (!server.Start()) {
    std::fprintf(stderr, "simulator: %s\n", server.Error().c_str());
    return 1;
  }
  Figures qt, raw;
  for (int round = 0; round < rounds; ++round) {
    Add(qt, QtLinkRun(server.Port(), seconds));
    Add(raw, RawRun(server.Port(), seconds));
  }
  std::printf("%-22s %12s %16s\n", "client", "exchanges/s", "CPU us/exchange");
  std::printf("%-22s %12.0f %16.1f\n", "Link on QtPlatform", qt.Rate(), qt.CpuPerExchangeUs());
  std::printf("%-22s %12.0f %16.1f\n", "raw blocking socket", raw.Rate(), raw.CpuPerExchangeUs());
  std::printf("rate Qt/raw: %.1f %%   CPU per exchange Qt/raw: %.2fx\n", 100.0 * qt.Rate() / raw.Rate(),
              qt.CpuPerExchangeUs() / raw.CpuPerExchangeUs());
  return 0;
}
