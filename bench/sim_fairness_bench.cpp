// How well the simulated sensor's TCP server serves one well-behaved client
// while others misbehave: the client's measurement exchanges per second
// alone, beside idle connections, and beside clients that ask for video
// profiles as fast as they can and never read the replies (the server
// stops reading those; should one be dropped, it connects again at once,
// so the pressure lasts the whole phase).
//
//   sim_fairness_bench [seconds per phase = 3] [reply latency s = 0.002]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "protocol/frame.h"
#include "sim/server/sim_server.h"

namespace {

using Clock = std::chrono::steady_clock;

int Connect(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  const int yes = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  return fd;
}

bool ReadExactly(int fd, uint8_t* out, size_t count) {
  size_t got = 0;
  while (got < count) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 2000) <= 0) return false;
    const ssize_t n = read(fd, out + got, count - got);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

// Measurement exchanges per second of one client that reads every reply.
double GoodClientRate(uint16_t port, double seconds) {
  const int fd = Connect(port);
  if (fd < 0) return 0.0;
  const auto request = torix::MakeFrame(0x08, 0);
  uint8_t reply[8 + 4096];
  long done = 0;
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    if (write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) break;
    if (!ReadExactly(fd, reply, 8)) break;
    const auto header = torix::CheckHeader(reply);
    if (!header || !ReadExactly(fd, reply + 8, header->length)) break;
    ++done;
  }
  close(fd);
  return static_cast<double>(done) / seconds;
}

// Asks for video profiles and never reads; connects again when dropped.
// The requests go out 64 at a time, so the greedy threads themselves take
// little of the machine the server runs on.
void Greedy(uint16_t port, const std::atomic<bool>& stop, std::atomic<long>& drops) {
  std::vector<uint8_t> request;
  for (int i = 0; i < 64; ++i) {
    const auto one = torix::MakeFrame(0x09, 0);
    request.insert(request.end(), one.begin(), one.end());
  }
  int fd = -1;
  while (!stop) {
    if (fd < 0) fd = Connect(port);
    if (fd < 0) continue;
    pollfd p{fd, POLLOUT, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    if ((p.revents & (POLLERR | POLLHUP)) ||
        (send(fd, request.data(), request.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 &&
         errno != EAGAIN && errno != EWOULDBLOCK)) {
      close(fd);
      fd = -1;
      ++drops;
    }
  }
  if (fd >= 0) close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  torix::sim::SensorConfig config;
  config.replyLatencyS = argc > 2 ? std::atof(argv[2]) : 0.002;
  torix::sim::SimServerOptions options;
  options.log = [](const std::string&) {};
  torix::sim::SimServer server(config, options);
  if (!server.Start()) {
    std::fprintf(stderr, "simulator: %s\n", server.Error().c_str());
    return 1;
  }
  const uint16_t port = server.Port();
  std::printf("good client, measurement exchanges/s (reply latency %.3f s, %.0f s a phase)\n",
              config.replyLatencyS, seconds);
  std::printf("  alone                          %7.1f\n", GoodClientRate(port, seconds));

  std::vector<int> idle;
  for (int i = 0; i < 100; ++i) idle.push_back(Connect(port));
  std::printf("  beside 100 idle connections    %7.1f\n", GoodClientRate(port, seconds));
  for (int fd : idle) close(fd);

  for (int greedy : {1, 5}) {
    std::atomic<bool> stop{false};
    std::atomic<long> drops{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < greedy; ++i) threads.emplace_back(Greedy, port, std::cref(stop), std::ref(drops));
    const double rate = GoodClientRate(port, seconds);
    stop = true;
    for (auto& t : threads) t.join();
    std::printf("  beside %d never-reading video client%s %7.1f   (%ld of them dropped)\n", greedy,
                greedy > 1 ? "s" : " ", rate, drops.load());
  }
  server.Stop();
  return 0;
}
