// The simulated sensor's serial line with --pace, against the wire limit:
// a bare client on the pseudo-terminal sends a request and reads the reply,
// back to back, at 115200 baud with no reply latency. The limit is 11520
// bytes a second (10 bits a byte) over request + reply: 720 exchanges/s for
// the echo (16 bytes), 205.7/s for the measurement (56 bytes).
//
//   pty_pacing_bench [seconds per round = 1] [rounds = 5] [--no-pace]
// (--no-pace shows what the pseudo-terminal itself costs a round trip.)
// On a busy machine every late wake-up only lengthens an exchange, so the
// fastest exchange against the wire time is the figure that still says
// whether the pacing is right: it may exceed 1 by the wake-up latency, but
// below 1 the line is faster than its baud rate.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "protocol/commands.h"
#include "protocol/frame.h"
#include "sim/server/sim_server.h"

namespace {

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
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

bool Exchange(int fd, const std::vector<uint8_t>& request) {
  uint8_t reply[torix::kFrameBufferSize];
  if (write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) return false;
  if (!ReadAll(fd, reply, torix::kHeaderSize)) return false;
  const auto header = torix::CheckHeader(reply);
  if (!header || header->length > torix::kMaxPayload) return false;
  return ReadAll(fd, reply + torix::kHeaderSize, header->length) &&
         torix::Crc8(reply, torix::kHeaderSize, header->length) == header->payloadCrc;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const std::string link = "/tmp/torix-pacing-bench-" + std::to_string(getpid());

  torix::sim::SensorConfig config;
  config.replyLatencyS = 0.0;  // the wire alone
  torix::sim::SimServerOptions options;
  options.ptyPath = link;
  options.pace = !(argc > 3 && std::string(argv[3]) == "--no-pace");
  torix::sim::SimServer server(config, options);
  if (!server.Start()) {
    std::fprintf(stderr, "simulator: %s\n", server.Error().c_str());
    return 1;
  }
  const int fd = open(link.c_str(), O_RDWR | O_NOCTTY);
  if (fd < 0) {
    std::perror(link.c_str());
    return 1;
  }
  termios tio{};
  tcgetattr(fd, &tio);
  cfmakeraw(&tio);
  cfsetspeed(&tio, B115200);
  tcsetattr(fd, TCSANOW, &tio);

  const double byteRate = 115200.0 / 10.0;
  struct Case {
    const char* name;
    std::vector<uint8_t> request;
    size_t replyBytes;
  };
  const Case cases[] = {
      {"echo", torix::MakeFrame(torix::cmd::kEcho, 0), 8},
      {"measurement", torix::MakeFrame(torix::cmd::kMeasurement, 0), 48},
  };
  std::printf("%-12s %8s %9s  %-30s  %s\n", "request", "limit/s", "median/s",
              "rate / limit min / median / max", "fastest exchange / wire time");
  for (const Case& c : cases) {
    const double limit = byteRate / static_cast<double>(c.request.size() + c.replyBytes);
    for (int i = 0; i < 20; ++i) Exchange(fd, c.request);  // warm-up
    std::vector<double> rates;
    double fastest = 1e9;
    for (int round = 0; round < rounds; ++round) {
      long n = 0;
      const double start = Now();
      double wall = 0.0;
      do {
        const double before = Now();
        if (!Exchange(fd, c.request)) {
          std::fprintf(stderr, "exchange failed\n");
          return 1;
        }
        ++n;
        const double after = Now();
        fastest = std::min(fastest, after - before);
        wall = after - start;
      } while (wall < seconds);
      rates.push_back(static_cast<double>(n) / wall);
    }
    std::sort(rates.begin(), rates.end());
    const double median = rates[rates.size() / 2];
    std::printf("%-12s %8.1f %9.1f  %.4f / %.4f / %.4f        %.4f\n", c.name, limit, median,
                rates.front() / limit, median / limit, rates.back() / limit, fastest * limit);
  }
  close(fd);
  return 0;
}
