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
#include <cstdint>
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
// Request bytes taken from one TCP client per pass, one request header's
// worth: a client that floods the sensor with requests gets its turn like
// every other client, and the others' replies never wait behind a whole
// buffer of its requests.
constexpr size_t kReadPerPass = 8;
// The system's send buffer of each TCP connection; the largest reply is
// 4 kB, and a client reads each before it asks again.
constexpr size_t kClientSendBuffer = 32 * 1024;
// Connections taken from the listen queue per pass: a client that connects
// and hangs up in a tight loop cannot make a pass so long that the clients
// already served wait; the rest are taken in the next passes.
constexpr size_t kAcceptPerPass = 32;
// Out of descriptors: new connections wait in the listen queue this long
// before the next try, instead of waking the loop again at once.
constexpr double kAcceptRetryS = 0.1;
// The pseudo-terminal is the model's link 0; TCP clients count up from 1.
constexpr int kPtyLink = 0;

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK); }

bool FileExists(const std::string& path) {
  struct stat info{};
  return stat(path.c_str(), &info) == 0;
}

// One TCP connection: its own receiver in the model, its own queues.
struct Client {
  int fd = -1;
  int link = 0;
  ByteSink out;
  WireInput in;  // requests still on the wire (--pace)
};

}  // namespace

struct SimServer::Impl {
  SimServerOptions options;
  mutable std::mutex modelMutex;  // the model is shared with WithModel callers
  SensorModel model;
  std::thread thread;
  std::atomic<bool> stopping{false};
  std::atomic<bool> running{false};

  int listenFd = -1;
  double acceptPausedUntil = 0.0;  // out of descriptors until then
  bool sendsTriggeredFrames = false;  // as of the start of this pass
  std::vector<Client> clients;
  int nextLink = kPtyLink + 1;
  int wakeRead = -1;
  int wakeWrite = -1;
  uint16_t port = 0;
  PseudoTerminal pty;
  ByteSink ptyOut;
  WireInput ptyIn;  // requests still on the wire (--pace)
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
    if (listen(listenFd, SOMAXCONN) != 0) {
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
    for (Client& client : clients) CloseFd(client.fd);
    clients.clear();
    CloseFd(listenFd);
    CloseFd(wakeRead);
    CloseFd(wakeWrite);
    pty.Close();
    ptyOut.Clear();
    ptyIn.Clear();
  }

  // Closes the connection; it is removed from the list after the pass.
  void DropClient(Client& client, const char* why) {
    if (client.fd < 0) return;
    Verbose(std::string("client closed: ") + why);
    CloseFd(client.fd);
    client.out.Clear();
    client.in.Clear();
    std::lock_guard lock(modelMutex);
    model.ResetLinkOf(client.link);
  }

  void RemoveClosedClients() {
    clients.erase(std::remove_if(clients.begin(), clients.end(),
                                 [](const Client& c) { return c.fd < 0; }),
                  clients.end());
  }

  // Takes every waiting connection: each client is served on its own, so a
  // stalled or noisy one never holds up the others. Only the descriptor
  // limit bounds how many are served at once.
  void Accept(double now) {
    for (size_t taken = 0; taken < kAcceptPerPass; ++taken) {
      const int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) {
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
          if (acceptPausedUntil <= now) Verbose(SystemError("accept (connections wait)"));
          acceptPausedUntil = now + kAcceptRetryS;
        }
        return;
      }
      const int yes = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
      // The system's buffer is part of the client's output queue: kept
      // small, a client that stops reading is found out after a few
      // hundred replies instead of megabytes of them.
      const int sendBuffer = static_cast<int>(kClientSendBuffer);
      setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
      Client client;
      client.fd = fd;
      client.link = nextLink++;
      clients.push_back(std::move(client));
      Verbose("client connected");
    }
  }

  // A client that has not taken its last replies is asked nothing more until
  // it has: its requests wait in the system's buffers, where they cost the
  // sensor nothing, so one that asks and never reads cannot take the time
  // the other clients' replies need. Paced output drains by the clock, not
  // by the peer, so it never holds a client's requests back.
  // A sensor that sends triggered frames or streams values keeps a slow
  // client's queue filled with bytes it never asked for; its requests are
  // still taken then, as the sensor's receiver would.
  bool ReadsPaused(const Client& client) const {
    return !options.pace && !sendsTriggeredFrames && !client.out.Empty();
  }

  bool SendsTriggeredFrames() const {
    std::lock_guard lock(modelMutex);
    const SensorConfig& config = model.Config();
    const uint16_t mode = config.ram.rs232Mode;
    // Modes 3 and 4 stream a value every cycle, 1 and 2 send at each trigger.
    return mode == 3 || mode == 4 || ((mode == 1 || mode == 2) && config.triggerPeriodS > 0);
  }

  // Reads what fd offers towards the model's receiver of `link`. False when
  // the peer is gone, or a fault asked to drop the connection.
  bool ReadInto(int fd, int link, WireInput& in, double now, size_t limit) {
    uint8_t buffer[4096];
    const ssize_t n = read(fd, buffer, std::min(limit, sizeof buffer));
    if (n == 0) return link == kPtyLink;
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == EIO;
    if (options.pace) {
      int baud = 0;
      {
        std::lock_guard lock(modelMutex);
        baud = cmd::BaudRate(model.BaudIndex());
      }
      in.Append(buffer, static_cast<size_t>(n), baud, now);
      return true;
    }
    return Feed(link, buffer, static_cast<size_t>(n), now);
  }

  // Bytes that reached the sensor at nowS. False when a fault asked to drop
  // the connection.
  bool Feed(int link, const uint8_t* buffer, size_t n, double now) {
    std::lock_guard lock(modelMutex);
    model.ReceiveOn(link, buffer, n, now);
    if (model.TakePersistentChange()) SaveState();
    if (model.TakeDropRequest() && link != kPtyLink) {
      Verbose("connection dropped (fault)");
      return false;
    }
    return true;
  }

  // --pace: hands the model each request byte at the moment its stop bit is
  // in, so replies are timed from the end of the request as on the wire.
  bool DeliverArrivedInput(int link, WireInput& in, double now) {
    while (!in.Empty() && in.NextArrival() <= now) {
      const WireInput::Arrival a = in.Pop();
      if (!Feed(link, &a.value, 1, a.arrivesAt)) return false;
    }
    return true;
  }

  // The rate before the take: a baud-change reply still leaves at the old rate.
  // False when the replies overflowed the queue of `out`.
  bool CollectOutputOf(int link, ByteSink* out, double now) {
    std::vector<uint8_t> bytes;
    int baud = 0;
    double due = now;
    {
      std::lock_guard lock(modelMutex);
      baud = cmd::BaudRate(model.BaudIndex());
      // Paced bytes leave on the wire from the moment the reply was due,
      // not from whenever this thread got round to it.
      due = std::min(now, model.NextOutputTime());
      bytes = model.TakeOutputOf(link, now);
    }
    return bytes.empty() || out == nullptr || out->Append(bytes, baud, due);
  }

  void CollectOutput(double now) {
    // A client that asks and never reads fills its queue; it goes, rather
    // than the server holding its replies without end.
    for (Client& client : clients) {
      if (client.fd >= 0 && !CollectOutputOf(client.link, &client.out, now)) {
        DropClient(client, "output queue full");
      }
    }
    // With no pseudo-terminal open, what was meant for it is dropped.
    CollectOutputOf(kPtyLink, pty.MasterFd() >= 0 ? &ptyOut : nullptr, now);
  }

  // When the loop must look again even if no descriptor wakes it.
  double NextWake(double now) const {
    double next = now + kMaxPollS;
    if (acceptPausedUntil > now) next = std::min(next, acceptPausedUntil);
    {
      std::lock_guard lock(modelMutex);
      next = std::min(next, model.NextOutputTime());
    }
    if (options.pace) {
      auto wakeFor = [&next](const ByteSink& out, const WireInput& in) {
        if (!out.Empty()) next = std::min(next, OutputWake(out.NextByteTime(), out.LastByteTime()));
        if (!in.Empty()) next = std::min(next, in.LastArrival());
      };
      for (const Client& client : clients) wakeFor(client.out, client.in);
      wakeFor(ptyOut, ptyIn);
    }
    return next;
  }

  void Run() {
    if (options.pace) SharpenTimers();
    while (!stopping) {
      sendsTriggeredFrames = SendsTriggeredFrames();
      std::vector<pollfd> fds;
      fds.push_back({wakeRead, POLLIN, 0});
      // Out of descriptors, new connections wait in the listen queue.
      fds.push_back({acceptPausedUntil <= Now() ? listenFd : -1, POLLIN, 0});
      const size_t clientSlot = fds.size();
      for (const Client& client : clients) {
        const bool waitWrite = !client.out.Empty() && !options.pace;
        const short wanted = static_cast<short>(
            (ReadsPaused(client) ? 0 : POLLIN) | POLLRDHUP | (waitWrite ? POLLOUT : 0));
        fds.push_back({client.fd, wanted, 0});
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
      // Clients polled in this pass; those accepted below wait for the next.
      const size_t polled = ptySlot - clientSlot;
      for (size_t i = 0; i < polled; ++i) {
        Client& client = clients[i];
        const short revents = fds[clientSlot + i].revents;
        // A client that has hung up asks nothing more: what it left is
        // taken at once, so closed connections never pile up unread.
        const bool hungUp = (revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
        if (hungUp || ((revents & POLLIN) && !ReadsPaused(client))) {
          if (!ReadInto(client.fd, client.link, client.in, now, hungUp ? SIZE_MAX : kReadPerPass)) {
            DropClient(client, "peer closed");
          }
        }
      }
      if (ptySlot < fds.size() && (fds[ptySlot].revents & POLLIN)) {
        ReadInto(pty.MasterFd(), kPtyLink, ptyIn, now, SIZE_MAX);
      }
      if (options.pace) {
        for (Client& client : clients) {
          if (client.fd >= 0 && !DeliverArrivedInput(client.link, client.in, now)) {
            DropClient(client, "dropped (fault)");
          }
        }
        DeliverArrivedInput(kPtyLink, ptyIn, now);
      }

      CollectOutput(now);
      for (Client& client : clients) {
        if (client.fd >= 0 && !client.out.Flush(client.fd, options.pace, now, true)) {
          DropClient(client, "write failed");
        }
      }
      if (pty.MasterFd() >= 0) ptyOut.Flush(pty.MasterFd(), options.pace, now, false);
      RemoveClosedClients();
      if (fds[1].revents & POLLIN) Accept(now);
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
