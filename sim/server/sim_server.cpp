#include "sim/server/sim_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "protocol/commands.h"
#include "sim/server/byte_sink.h"
#include "sim/server/pseudo_terminal.h"
#include "sim/server/wire_pacing.h"

namespace torix::sim {
namespace {

// Longest poll sleep.
constexpr double kMaxPollS = 0.2;

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK); }

bool FileExists(const std::string& path) {
  struct stat info{};
  return stat(path.c_str(), &info) == 0;
}

enum class Route { None, Tcp, Pty };

}  // namespace

struct SimServer::Impl {
  SimServerOptions options;
  mutable std::mutex modelMutex;  // the model is shared with WithModel callers
  SensorModel model;
  std::thread thread;
  std::atomic<bool> stopping{false};
  std::atomic<bool> running{false};

  int listenFd = -1;
  int clientFd = -1;
  int wakeRead = -1;
  int wakeWrite = -1;
  uint16_t port = 0;
  PseudoTerminal pty;
  ByteSink tcpOut;
  ByteSink ptyOut;
  WireInput tcpIn;  // requests still on the wire (--pace)
  WireInput ptyIn;
  Route route = Route::None;  // where replies go: the side that spoke last
  std::string error;
  std::chrono::steady_clock::time_point epoch = std::chrono::steady_clock::now();

  Impl(SensorConfig config, SimServerOptions opts) : options(std::move(opts)), model(std::move(config)) {}

  double Now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - epoch).count();
  }

  void Log(const std::string& line) const {
    if (options.log) {
      options.log(line);
    } else {
      std::fprintf(stderr, "torix-sim: %s\n", line.c_str());
    }
  }

  void Verbose(const std::string& line) const {
    if (options.verbose) Log(line);
  }

  void SaveState() {
    if (options.statePath.empty()) return;
    if (!model.SaveState(options.statePath)) Log("cannot save state to " + options.statePath);
  }

  void Wake() const {
    if (wakeWrite < 0) return;
    const uint8_t b = 1;
    [[maybe_unused]] const ssize_t n = write(wakeWrite, &b, 1);
  }

  bool OpenListener() {
    listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd < 0) {
      error = SystemError("socket");
      return false;
    }
    const int yes = 1;
    setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(options.port));
    if (bind(listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      error = SystemError("bind 127.0.0.1:" + std::to_string(options.port));
      return false;
    }
    if (listen(listenFd, 4) != 0) {
      error = SystemError("listen");
      return false;
    }
    socklen_t len = sizeof addr;
    getsockname(listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    SetNonBlocking(listenFd);
    return true;
  }

  void CloseFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
  }

  void CloseAll() {
    CloseFd(clientFd);
    CloseFd(listenFd);
    CloseFd(wakeRead);
    CloseFd(wakeWrite);
    pty.Close();
    tcpOut.Clear();
    ptyOut.Clear();
    tcpIn.Clear();
    ptyIn.Clear();
  }

  void DropClient(const char* why) {
    if (clientFd < 0) return;
    Verbose(std::string("client closed: ") + why);
    CloseFd(clientFd);
    tcpOut.Clear();
    tcpIn.Clear();
    if (route == Route::Tcp) route = pty.MasterFd() >= 0 ? Route::Pty : Route::None;
  }

  void Accept() {
    const int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    // One conversation at a time, like the sensor: the newest client wins.
    if (clientFd >= 0) DropClient("replaced by a new connection");
    const int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    clientFd = fd;
    route = Route::Tcp;
    tcpOut.Clear();
    tcpIn.Clear();
    std::lock_guard lock(modelMutex);
    model.ResetLink();
    Verbose("client connected");
  }

  // Reads what fd offers into the model. False when the peer is gone.
  bool ReadInto(int fd, Route from, double now) {
    uint8_t buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) return from != Route::Tcp;
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == EIO;
    if (options.pace) {
      int baud = 0;
      {
        std::lock_guard lock(modelMutex);
        baud = cmd::BaudRate(model.BaudIndex());
      }
      (from == Route::Tcp ? tcpIn : ptyIn).Append(buffer, static_cast<size_t>(n), baud, now);
      return true;
    }
    Feed(from, buffer, static_cast<size_t>(n), now);
    return true;
  }

  // Bytes that reached the sensor at nowS.
  void Feed(Route from, const uint8_t* buffer, size_t n, double now) {
    std::lock_guard lock(modelMutex);
    // The sensor's receivers are separate: a half request from the other
    // side must not be completed by these bytes.
    if (route != from && route != Route::None) model.ResetLink();
    route = from;
    model.Receive(buffer, n, now);
    if (model.TakePersistentChange()) SaveState();
    if (model.TakeDropRequest() && from == Route::Tcp) {
      CloseFd(clientFd);
      tcpOut.Clear();
      Verbose("connection dropped (fault)");
      route = pty.MasterFd() >= 0 ? Route::Pty : Route::None;
    }
  }

  // --pace: hands the model each request byte at the moment its stop bit is
  // in, so replies are timed from the end of the request as on the wire.
  void DeliverArrivedInput(double now) {
    for (auto [in, from] : {std::pair{&tcpIn, Route::Tcp}, std::pair{&ptyIn, Route::Pty}}) {
      while (!in->Empty() && in->NextArrival() <= now) {
        const WireInput::Arrival a = in->Pop();
        Feed(from, &a.value, 1, a.arrivesAt);
      }
    }
  }

  void CollectOutput(double now) {
    std::vector<uint8_t> bytes;
    int baud = 0;
    double due = now;
    {
      std::lock_guard lock(modelMutex);
      // The rate before the take: a baud-change reply still leaves at the old rate.
      baud = cmd::BaudRate(model.BaudIndex());
      // Paced bytes leave on the wire from the moment the reply was due,
      // not from whenever this thread got round to it.
      due = std::min(now, model.NextOutputTime());
      bytes = model.TakeOutput(now);
    }
    if (bytes.empty()) return;
    if (route == Route::Tcp && clientFd >= 0) tcpOut.Append(bytes, baud, due);
    if (route == Route::Pty && pty.MasterFd() >= 0) ptyOut.Append(bytes, baud, due);
  }

  // When the loop must look again even if no descriptor wakes it.
  double NextWake(double now) const {
    double next = now + kMaxPollS;
    {
      std::lock_guard lock(modelMutex);
      next = std::min(next, model.NextOutputTime());
    }
    if (options.pace) {
      for (const ByteSink* out : {&tcpOut, &ptyOut}) {
        if (!out->Empty()) next = std::min(next, OutputWake(out->NextByteTime(), out->LastByteTime()));
      }
      for (const WireInput* in : {&tcpIn, &ptyIn}) {
        if (!in->Empty()) next = std::min(next, in->LastArrival());
      }
    }
    return next;
  }

  void Run() {
    if (options.pace) SharpenTimers();
    while (!stopping) {
      std::vector<pollfd> fds;
      fds.push_back({wakeRead, POLLIN, 0});
      fds.push_back({listenFd, POLLIN, 0});
      const size_t clientSlot = fds.size();
      if (clientFd >= 0) {
        const bool waitWrite = !tcpOut.Empty() && !options.pace;
        fds.push_back({clientFd, static_cast<short>(POLLIN | (waitWrite ? POLLOUT : 0)), 0});
      }
      const size_t ptySlot = fds.size();
      if (pty.MasterFd() >= 0) {
        const bool waitWrite = !ptyOut.Empty() && !options.pace;
        fds.push_back({pty.MasterFd(), static_cast<short>(POLLIN | (waitWrite ? POLLOUT : 0)), 0});
      }
      const double before = Now();
      const int ready = PollUntil(fds, before, NextWake(before));
      if (ready < 0 && errno != EINTR) {
        Log(SystemError("poll"));
        break;
      }
      if (stopping) break;
      const double now = Now();

      if (fds[0].revents & POLLIN) {
        uint8_t drain[64];
        while (read(wakeRead, drain, sizeof drain) > 0) {
        }
      }
      if (fds[1].revents & POLLIN) Accept();
      if (clientSlot < fds.size() && fds[clientSlot].fd == clientFd && clientFd >= 0) {
        const short ev = fds[clientSlot].revents;
        if (ev & (POLLIN | POLLHUP | POLLERR)) {
          if (!ReadInto(clientFd, Route::Tcp, now)) DropClient("peer closed");
        }
      }
      if (ptySlot < fds.size() && (fds[ptySlot].revents & POLLIN)) ReadInto(pty.MasterFd(), Route::Pty, now);
      if (options.pace) DeliverArrivedInput(now);

      CollectOutput(now);
      if (clientFd >= 0 && !tcpOut.Flush(clientFd, options.pace, now, true)) DropClient("write failed");
      if (pty.MasterFd() >= 0) ptyOut.Flush(pty.MasterFd(), options.pace, now, false);
    }
  }
};

SimServer::SimServer(SensorConfig config, SimServerOptions options)
    : impl_(std::make_unique<Impl>(std::move(config), std::move(options))) {}

SimServer::~SimServer() { Stop(); }

bool SimServer::Start() {
  Impl& s = *impl_;
  if (s.running) return true;
  s.error.clear();
  s.stopping = false;

  int pipeFds[2];
  if (pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0) {
    s.error = SystemError("pipe");
    return false;
  }
  s.wakeRead = pipeFds[0];
  s.wakeWrite = pipeFds[1];
  if (!s.OpenListener() || (!s.options.ptyPath.empty() && !s.pty.Open(s.options.ptyPath, s.error))) {
    s.CloseAll();
    return false;
  }
  s.route = s.pty.MasterFd() >= 0 ? Route::Pty : Route::None;

  {
    std::lock_guard lock(s.modelMutex);
    if (s.options.verbose) s.model.SetLogger([&s](const std::string& line) { s.Log(line); });
    if (!s.options.statePath.empty() && FileExists(s.options.statePath) &&
        !s.model.LoadState(s.options.statePath)) {
      s.Log("state file " + s.options.statePath + " is unreadable; starting with fresh memory");
    }
  }
  s.running = true;
  s.thread = std::thread([&s] { s.Run(); });
  return true;
}

void SimServer::Stop() {
  Impl& s = *impl_;
  if (!s.running) return;
  s.stopping = true;
  s.Wake();
  if (s.thread.joinable()) s.thread.join();
  s.CloseAll();
  {
    std::lock_guard lock(s.modelMutex);
    s.SaveState();
    s.model.SetLogger(nullptr);
  }
  s.running = false;
}

bool SimServer::Running() const { return impl_->running; }

uint16_t SimServer::Port() const { return impl_->port; }

std::string SimServer::PtyPath() const { return impl_->options.ptyPath; }

std::string SimServer::PtyDevice() const { return impl_->pty.Device(); }

std::string SimServer::Error() const { return impl_->error; }

void SimServer::WithModel(const std::function<void(SensorModel&)>& fn) {
  {
    std::lock_guard lock(impl_->modelMutex);
    fn(impl_->model);
  }
  impl_->Wake();
}

}  // namespace torix::sim
