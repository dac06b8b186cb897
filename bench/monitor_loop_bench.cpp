// What the live loops cost over the bare exchanges they make. The real
// program (QApplication, offscreen, the window from the layout file) runs
// against the simulated sensor over loopback TCP (no reply latency, and 2 ms
// as the simulator answers by default) and over the pseudo-terminal paced at
// 115200 baud with no latency. For each, side by
// side and alternating which goes first, it measures
//   - the measurement loop (Run) and the same measurement exchange bare,
//   - the video loop (Video) and its measurement + video exchanges bare,
// and prints cycles per second, the ratio loop / bare over the rounds
// (min / median / max), the processor time of the loop's thread per cycle,
// and its heap allocations per cycle once the loop is warm. On the paced line the bare rate is the wire limit
// in practice (205.7 measurement and 19.7 video cycles a second).
//
// Allocations are counted on the loop's thread alone (the simulated sensors
// run on threads of their own), at operator new and at the C library's
// malloc, calloc and realloc, and split by cycle: a cycle runs from one
// request of its first command to the next. A cycle in which the window was
// repainted or the indicators were written is a screen frame's cycle; the
// others are the cycles between two screen frames, where the loop does
// nothing but exchange and keep its records. Each figure is min / median /
// max over the rounds.
//
// The reference is a bare client of the protocol in plain C
// (support/bare_client.c): blocking writes and reads on its own connection
// to the same sensor (on RS-232 to a second sensor on a pseudo-terminal of
// its own, paced alike), with the checks every client makes and nothing
// drawn. Its rate and processor time per cycle are measured on the same
// thread in each round, and the loops' figures are given as ratios to it.
//
// With TORIX_BENCH_STILL=1 the sensors see a standing part without noise.
// With TORIX_BENCH_PAINTS=1 it also prints, for each loop, which widgets
// were painted how often a second (the first round's loop): what each
// screen frame draws.
//
// Run it from the build tree: the layout file is looked up beside it.
//
//   monitor_loop_bench [seconds per phase = 1.5] [rounds = 5] [roll time base = 0] [transports = all]
//
// The roll time base (0 .. 3: one point for 1, 10, 100, 1000 cycles) is the
// one the measurement loop draws its roll graph on. Transports: a comma list
// of tcp, tcp2 (2 ms reply latency) and rs232, or all.
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <utility>
#include <new>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/monitor/roll_graph.h"
#include "app/program.h"
#include "monitor/transfer_loop.h"
#include "params/threshold_curve.h"
#include "platform/frame_log.h"
#include "platform/qt/qt_platform.h"
#include "protocol/commands.h"
#include "sim/server/sim_server.h"
#include "support/bare_client.h"

// Heap allocations of the window thread, counted where the C library hands
// them out (Qt's containers call malloc directly) and at operator new (C++
// objects). The sanitizers bring their own allocator: no count there.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TORIX_BENCH_NO_MALLOC_COUNT 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TORIX_BENCH_NO_MALLOC_COUNT 1
#endif

namespace {
thread_local bool tCounting = false;
thread_local long tAllocations = 0;
}  // namespace

#ifndef TORIX_BENCH_NO_MALLOC_COUNT
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);

void* malloc(size_t size) noexcept {
  if (tCounting) ++tAllocations;
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) noexcept {
  if (tCounting) ++tAllocations;
  return __libc_calloc(count, size);
}
void* realloc(void* pointer, size_t size) noexcept {
  if (tCounting) ++tAllocations;
  return __libc_realloc(pointer, size);
}
}

// operator new counts once and takes its memory past the counting malloc;
// the aligned forms would otherwise go to aligned_alloc uncounted.
namespace {
void* CountedNew(size_t size, size_t alignment = 0) {
  if (tCounting) ++tAllocations;
  if (size == 0) size = 1;
  void* p = nullptr;
  if (alignment <= alignof(std::max_align_t)) {
    p = __libc_malloc(size);
  } else if (posix_memalign(&p, alignment, size) != 0) {
    p = nullptr;
  }
  return p;
}
void* CountedNewOrThrow(size_t size, size_t alignment = 0) {
  void* p = CountedNew(size, alignment);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
}  // namespace

void* operator new(size_t size) { return CountedNewOrThrow(size); }
void* operator new[](size_t size) { return CountedNewOrThrow(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return CountedNew(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return CountedNew(size); }
void* operator new(size_t size, std::align_val_t a) {
  return CountedNewOrThrow(size, static_cast<size_t>(a));
}
void* operator new[](size_t size, std::align_val_t a) {
  return CountedNewOrThrow(size, static_cast<size_t>(a));
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }
#endif

namespace {

namespace fs = std::filesystem;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Processor time of the calling thread (the loop's), in seconds.
double ThreadCpu() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Phase {
  double cyclesPerS = 0.0;
  double allocationsPerCycle = 0.0;    // every cycle
  double betweenFramesPerCycle = 0.0;  // the cycles without a screen frame
  double frameCycleShare = 0.0;        // the share of cycles with one
  double repaintsPerS = 0.0;
  double cpuPerCycleUs = 0.0;          // the loop's thread
};

// Requests the sensor answered, counted from its per-request log line.
std::atomic<long> gRequests{0};

std::unique_ptr<torix::sim::SimServer> StartSensor(const std::string& ptyPath, double latencyS) {
  torix::sim::SensorConfig config;
  config.replyLatencyS = latencyS;
  // A standing part without noise: what a line shows while nothing moves.
  if (qEnvironmentVariableIsSet("TORIX_BENCH_STILL")) {
    config.objectPeriodS = 0.0;
    config.noiseAmplitude = 0.0;
  }
  torix::sim::SimServerOptions options;
  options.ptyPath = ptyPath;
  options.pace = !ptyPath.empty();
  options.verbose = true;
  options.log = [](const std::string&) { gRequests.fetch_add(1, std::memory_order_relaxed); };
  auto server = std::make_unique<torix::sim::SimServer>(config, options);
  if (!server->Start()) {
    std::fprintf(stderr, "simulator: %s\n", server->Error().c_str());
    std::exit(1);
  }
  return server;
}
// Notes that the window did a screen frame's work: an event for a widget
// (a repaint, a layout, a graph's queued replot) or for a timer a widget
// owns (a graph's repaint timer).
class WindowWork final : public QObject {
 public:
  WindowWork() { QCoreApplication::instance()->installEventFilter(this); }
  ~WindowWork() override { QCoreApplication::instance()->removeEventFilter(this); }
  // True once since the last call when the window worked meanwhile.
  bool Take() { return std::exchange(seen_, false); }

 protected:
  bool eventFilter(QObject* watched, QEvent*) override {
    if (watched->isWidgetType() || (watched->parent() != nullptr && watched->parent()->isWidgetType())) {
      seen_ = true;
    }
    return false;
  }

 private:
  bool seen_ = false;
};

// Paint events by widget while a loop runs (TORIX_BENCH_PAINTS=1).
class PaintCensus final : public QObject {
 public:
  PaintCensus() : on_(qEnvironmentVariableIsSet("TORIX_BENCH_PAINTS")) {}
  void Start() {
    if (!on_) return;
    counts_.clear();
    QCoreApplication::instance()->installEventFilter(this);
  }
  void Stop() { QCoreApplication::instance()->removeEventFilter(this); }
  void Print(const char* loop, double seconds) const {
    if (!on_) return;
    std::vector<std::pair<long, std::string>> byCount;
    for (const auto& [name, n] : counts_) byCount.emplace_back(n, name);
    std::sort(byCount.rbegin(), byCount.rend());
    std::printf("paints a second, %s:", loop);
    for (size_t i = 0; i < byCount.size() && i < 24; ++i) {
      std::printf(" %s %.0f", byCount[i].second.c_str(), byCount[i].first / seconds);
    }
    std::printf("\n");
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType()) {
      QString name = watched->objectName();
      if (name.isEmpty()) {
        const QObject* named = watched->parent();
        while (named != nullptr && named->objectName().isEmpty()) named = named->parent();
        name = QString::fromLatin1(watched->metaObject()->className()) + "@" +
               (named != nullptr ? named->objectName() : QString());
      }
      ++counts_[name.toStdString()];
    }
    return false;
  }

 private:
  bool on_;
  std::map<std::string, long> counts_;
};

// Marks each cycle's start on the loop's thread: the link reports every
// frame it sends, and a cycle begins with its first command. A mark keeps
// the allocation count and what tells a screen frame (the window's repaints
// and other work, the time the indicators were last written). Its room is
// taken before the count starts, so marking allocates nothing.
class CycleMarks final : public torix::FrameLog {
 public:
  CycleMarks(torix::QtPlatform& platform, torix::App& app) : platform_(platform), app_(app) {}

  void Begin(uint8_t firstCommand, size_t room) {
    windowWork_.Take();
    marks_.clear();
    marks_.reserve(room);
    firstCommand_ = firstCommand;
  }
  void Frame(torix::FrameDirection direction, const uint8_t* bytes, size_t count) override {
    if (!tCounting || direction != torix::FrameDirection::Sent || count < 2 ||
        bytes[1] != firstCommand_ || marks_.size() == marks_.capacity()) {
      return;
    }
    marks_.push_back({tAllocations, platform_.WindowRepaints(), app_.monitor.view.shownAtS,
                      windowWork_.Take()});
  }
  // Fills in the allocation figures of `phase` from the marks.
  void Split(Phase& phase) const {
    long all = 0, between = 0, cycles = 0, betweenCycles = 0;
    for (size_t i = 1; i < marks_.size(); ++i) {
      const Mark& a = marks_[i - 1];
      const Mark& b = marks_[i];
      const long n = b.allocations - a.allocations;
      all += n;
      ++cycles;
      if (b.repaints == a.repaints && b.shownAtS == a.shownAtS && !b.windowWorked) {
        between += n;
        ++betweenCycles;
      }
    }
    if (cycles == 0) return;
    phase.allocationsPerCycle = static_cast<double>(all) / cycles;
    phase.betweenFramesPerCycle =
        betweenCycles > 0 ? static_cast<double>(between) / betweenCycles : 0.0;
    phase.frameCycleShare = static_cast<double>(cycles - betweenCycles) / cycles;
  }

 private:
  struct Mark {
    long allocations;
    long repaints;
    double shownAtS;
    bool windowWorked;  // since the mark before
  };
  torix::QtPlatform& platform_;
  torix::App& app_;
  WindowWork windowWork_;
  std::vector<Mark> marks_;
  uint8_t firstCommand_ = 0;
};

// Room for the marks of a phase: more cycles than the fastest link makes.
size_t MarkRoom(double seconds) { return static_cast<size_t>(seconds * 60000.0) + 1000; }

// One loop phase: the loop starts at once, the count starts after a warm-up
// (the graphs have their drawings then), and Stop comes `seconds` later.
Phase RunLoop(torix::QtPlatform& platform, torix::App& app, CycleMarks& marks,
              const std::function<void(torix::App&)>& loop, uint8_t firstCommand,
              int requestsPerCycle, double seconds, PaintCensus* census = nullptr) {
  constexpr int kWarmUpMs = 300;
  long requestsAtStart = 0;
  long requestsAtEnd = 0;
  double start = 0.0;
  double end = 0.0;
  long repaintsAtStart = 0;
  long repaintsAtEnd = 0;
  double cpuAtStart = 0.0;
  double cpuAtEnd = 0.0;
  marks.Begin(firstCommand, MarkRoom(seconds));
  // Owned here, so a loop that ends early leaves no timer behind.
  QTimer begin, finish;
  begin.setSingleShot(true);
  finish.setSingleShot(true);
  QObject::connect(&begin, &QTimer::timeout, [&] {
    requestsAtStart = gRequests.load();
    repaintsAtStart = platform.WindowRepaints();
    start = Now();
    cpuAtStart = ThreadCpu();
    tAllocations = 0;
    if (census != nullptr) census->Start();
    tCounting = true;
  });
  QObject::connect(&finish, &QTimer::timeout, [&] {
    tCounting = false;
    if (census != nullptr) census->Stop();
    cpuAtEnd = ThreadCpu();
    requestsAtEnd = gRequests.load();
    repaintsAtEnd = platform.WindowRepaints();
    end = Now();
    torix::StopTransfer(app.transfer);
  });
  begin.start(kWarmUpMs);
  finish.start(kWarmUpMs + static_cast<int>(seconds * 1000));
  loop(app);
  tCounting = false;
  const double cycles = static_cast<double>(requestsAtEnd - requestsAtStart) / requestsPerCycle;
  if (cycles <= 0.0 || end <= start) return {};
  Phase phase;
  phase.cyclesPerS = cycles / (end - start);
  phase.repaintsPerS = static_cast<double>(repaintsAtEnd - repaintsAtStart) / (end - start);
  phase.cpuPerCycleUs = (cpuAtEnd - cpuAtStart) / cycles * 1e6;
  marks.Split(phase);
  return phase;
}

// The same exchanges back to back, with nothing drawn.
Phase RunBare(torix::App& app, CycleMarks& marks,
              const std::vector<std::pair<uint8_t, uint16_t>>& requests, double seconds) {
  // The window paints what a loop before left it first: that is no cost of
  // these exchanges.
  for (const double until = Now() + 0.1; Now() < until;) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  for (int i = 0; i < 20; ++i) {
    for (const auto& [command, parameter] : requests) (void)app.link.Request(command, parameter);
  }
  marks.Begin(requests.front().first, MarkRoom(seconds));
  long cycles = 0;
  tAllocations = 0;
  tCounting = true;
  const double start = Now();
  const double cpuAtStart = ThreadCpu();
  double wall = 0.0;
  do {
    for (const auto& [command, parameter] : requests) {
      if (!app.link.Request(command, parameter)) {
        tCounting = false;
        std::fprintf(stderr, "bare exchange failed: %s\n", app.session.statusText.c_str());
        std::exit(1);
      }
    }
    ++cycles;
    wall = Now() - start;
  } while (wall < seconds);
  tCounting = false;
  Phase phase;
  phase.cyclesPerS = static_cast<double>(cycles) / wall;
  phase.cpuPerCycleUs = (ThreadCpu() - cpuAtStart) / static_cast<double>(cycles) * 1e6;
  marks.Split(phase);
  return phase;
}

// The same exchanges through the bare C client, on its own connection.
Phase RunBareC(int fd, bool serial, const std::vector<std::pair<uint8_t, uint16_t>>& requests,
               double seconds) {
  static uint8_t reply[BARE_FRAME_ROOM];
  auto cycle = [&] {
    for (const auto& [command, parameter] : requests) {
      if (bare_exchange(fd, serial ? 1 : 0, command, parameter, reply) < 0) {
        std::fprintf(stderr, "bare C client: the exchange failed\n");
        std::exit(1);
      }
    }
  };
  for (int i = 0; i < 20; ++i) cycle();
  long cycles = 0;
  const double start = Now();
  const double cpuAtStart = ThreadCpu();
  double wall = 0.0;
  do {
    cycle();
    ++cycles;
    wall = Now() - start;
  } while (wall < seconds);
  Phase phase;
  phase.cyclesPerS = static_cast<double>(cycles) / wall;
  phase.cpuPerCycleUs = (ThreadCpu() - cpuAtStart) / static_cast<double>(cycles) * 1e6;
  return phase;
}

// Starts the program's window on a link set up by `pointLink`, and waits
// until the sensor is identified.
bool StartProgram(torix::App& app, torix::CallbackRegistry& registry, const std::string& dir,
                  const std::function<void(torix::App&)>& pointLink) {
  torix::StartOptions options;
  options.beforeConnect = [&](torix::App& a) {
    a.settings.path = (fs::path(dir) / "LineView-bench.ini").string();
    pointLink(a);
  };
  if (torix::StartUp(app, registry, options) != 0) return false;
  const double deadline = Now() + 10.0;
  while (app.identity.firmwareInfoText.empty() && Now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return !app.identity.firmwareInfoText.empty() && app.identity.sensorUnusable == 0;
}
struct Ratios {
  std::vector<double> loop, bare, ratio, repaints;
  std::vector<double> loopAllocations, loopBetweenFrames, frameShare, bareAllocations;
  std::vector<double> loopCpu, bareCpu, cpuRatio;
  std::vector<double> cRate, cCpu, rateToC, cpuToC;  // the bare C client
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// min / median / max of a figure over the rounds.
std::string Spread(std::vector<double> v, const char* format) {
  if (v.empty()) return "-";
  std::sort(v.begin(), v.end());
  char text[96];
  const std::string f = std::string(format) + " / " + format + " / " + format;
  std::snprintf(text, sizeof text, f.c_str(), v.front(), v[v.size() / 2], v.back());
  return text;
}

void Report(const char* name, const Ratios& r, double limit) {
  std::printf("%-30s %9.1f %9.1f  %s", name, Median(r.loop), Median(r.bare),
              Spread(r.ratio, "%.3f").c_str());
  if (limit > 0.0) std::printf("   loop / wire limit %.3f", Median(r.loop) / limit);
  std::printf("   repaints/s %.0f\n", Median(r.repaints));
  std::printf("%-30s CPU of the loop's thread per cycle: loop %s us, bare %s us, loop / bare %s\n",
              "", Spread(r.loopCpu, "%.1f").c_str(), Spread(r.bareCpu, "%.1f").c_str(),
              Spread(r.cpuRatio, "%.2f").c_str());
  std::printf("%-30s bare C client: %.1f cycles/s, CPU %s us a cycle; loop / C: rate %s, CPU %s\n",
              "", Median(r.cRate), Spread(r.cCpu, "%.1f").c_str(), Spread(r.rateToC, "%.3f").c_str(),
              Spread(r.cpuToC, "%.2f").c_str());
#ifndef TORIX_BENCH_NO_MALLOC_COUNT
  std::printf("%-30s allocations per cycle: loop %s, between screen frames %s (%s of the cycles "
              "have one), bare exchanges %s\n",
              "", Spread(r.loopAllocations, "%.1f").c_str(),
              Spread(r.loopBetweenFrames, "%.2f").c_str(), Spread(r.frameShare, "%.2f").c_str(),
              Spread(r.bareAllocations, "%.2f").c_str());
#endif
}

void Bench(torix::QtPlatform& platform, torix::App& app, const char* transport, double seconds,
           int rounds, bool paced, int bareFd) {
  using torix::cmd::kMeasurement;
  using torix::cmd::kVideo;
  struct Case {
    const char* name;
    std::function<void(torix::App&)> loop;
    std::vector<std::pair<uint8_t, uint16_t>> requests;
    double wireLimit;  // cycles/s at 115200 baud, 10 bits a byte
  };
  const Case cases[] = {
      {"measurement loop", torix::RunMeasurementTransfer, {{kMeasurement, 0}}, 11520.0 / 56.0},
      {"video loop", torix::RunVideoTransfer,
       {{kMeasurement, 0}, {kVideo, torix::kVideoProfile}}, 11520.0 / 584.0},
  };
  CycleMarks marks(platform, app);
  app.link.SetFrameLog(&marks);
  for (const Case& c : cases) {
    Ratios r;
    const int perCycle = static_cast<int>(c.requests.size());
    const uint8_t first = c.requests.front().first;
    for (int round = 0; round < rounds; ++round) {
      Phase loop, bare, bareC;
      PaintCensus census;
      if (round % 2 == 0) {
        loop = RunLoop(platform, app, marks, c.loop, first, perCycle, seconds,
                       round == 0 ? &census : nullptr);
        if (round == 0) census.Print(c.name, seconds);
        bare = RunBare(app, marks, c.requests, seconds);
        bareC = RunBareC(bareFd, paced, c.requests, seconds);
      } else {
        bareC = RunBareC(bareFd, paced, c.requests, seconds);
        bare = RunBare(app, marks, c.requests, seconds);
        loop = RunLoop(platform, app, marks, c.loop, first, perCycle, seconds);
      }
      r.cRate.push_back(bareC.cyclesPerS);
      r.cCpu.push_back(bareC.cpuPerCycleUs);
      r.rateToC.push_back(bareC.cyclesPerS > 0 ? loop.cyclesPerS / bareC.cyclesPerS : 0.0);
      r.cpuToC.push_back(bareC.cpuPerCycleUs > 0 ? loop.cpuPerCycleUs / bareC.cpuPerCycleUs : 0.0);
      r.loop.push_back(loop.cyclesPerS);
      r.bare.push_back(bare.cyclesPerS);
      r.ratio.push_back(bare.cyclesPerS > 0 ? loop.cyclesPerS / bare.cyclesPerS : 0.0);
      r.repaints.push_back(loop.repaintsPerS);
      r.loopAllocations.push_back(loop.allocationsPerCycle);
      r.loopBetweenFrames.push_back(loop.betweenFramesPerCycle);
      r.frameShare.push_back(loop.frameCycleShare);
      r.bareAllocations.push_back(bare.allocationsPerCycle);
      r.loopCpu.push_back(loop.cpuPerCycleUs);
      r.bareCpu.push_back(bare.cpuPerCycleUs);
      r.cpuRatio.push_back(bare.cpuPerCycleUs > 0 ? loop.cpuPerCycleUs / bare.cpuPerCycleUs : 0.0);
    }
    const std::string name = std::string(transport) + " " + c.name;
    Report(name.c_str(), r, paced ? c.wireLimit : 0.0);
  }
  app.link.SetFrameLog(nullptr);
}
}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::max(0.2, std::atof(argv[1])) : 1.5;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const int rollTimeBase = argc > 3 ? std::atoi(argv[3]) : 0;
  const std::string only = argc > 4 ? argv[4] : "all";
  auto wanted = [&only](const char* key) {
    return only == "all" || ("," + only + ",").find(std::string(",") + key + ",") != std::string::npos;
  };
  const fs::path dir = fs::temp_directory_path() / ("torix-loop-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string ptyPath = (dir / "sensor-pty").string();
  // No reply latency shows what the loop itself costs; 2 ms is a sensor's
  // own answer time, as the simulator gives it by default.
  auto tcpSensor = StartSensor("", 0.0);
  auto slowSensor = StartSensor("", 0.002);
  auto ptySensor = StartSensor(ptyPath, 0.0);
  // The bare C client's own sensor on the serial line: a pseudo-terminal
  // has one reader.
  const std::string barePtyPath = (dir / "bare-sensor-pty").string();
  auto barePtySensor = StartSensor(barePtyPath, 0.0);

  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  std::printf("%-30s %9s %9s  %s\n", "", "loop/s", "bare/s", "loop / bare min / median / max");

  auto tcpTo = [](uint16_t port) {
    return [port](torix::App& app) {
      app.session.transportKind = torix::kTcp;
      app.session.serverAddress = "127.0.0.1";
      app.session.tcpPortText = std::to_string(port);
      app.ui.SetCtrlInt("DROPComType", torix::kTcp);
      app.ui.SetCtrlText("STRINGipAddress", app.session.serverAddress);
      app.ui.SetCtrlText("StringPortNumber", app.session.tcpPortText);
    };
  };
  struct Transport {
    const char* key;
    const char* name;
    std::function<void(torix::App&)> pointLink;
    std::function<int()> openBare;
  };
  const Transport transports[] = {
      {"tcp", "TCP", tcpTo(tcpSensor->Port()), [&] { return bare_open_tcp(tcpSensor->Port()); }},
      {"tcp2", "TCP 2 ms", tcpTo(slowSensor->Port()),
       [&] { return bare_open_tcp(slowSensor->Port()); }},
      {"rs232", "RS-232 115200",
       [ptyPath](torix::App& app) {
         app.session.transportKind = torix::kRs232;
         app.session.comPort = 1;
         app.session.baudIndex = 4;  // 115200
         app.ui.SetComPortDevice(1, ptyPath);
         app.ui.SetCtrlInt("DROPComType", torix::kRs232);
       },
       [&] { return bare_open_serial(barePtyPath.c_str(), 115200); }},
  };
  int failures = 0;
  for (const auto& [key, name, pointLink, openBare] : transports) {
    if (!wanted(key)) continue;
    const int bareFd = openBare();
    if (bareFd < 0) {
      std::fprintf(stderr, "%s: the bare C client cannot connect\n", name);
      ++failures;
      continue;
    }
    torix::QtPlatform platform;
    torix::App app(platform);
    torix::CallbackRegistry registry;
    if (!StartProgram(app, registry, dir.string(), pointLink)) {
      std::fprintf(stderr, "%s: the sensor was not identified: %s\n", name,
                   app.session.statusText.c_str());
      ++failures;
    } else {
      torix::SetRollTimeBase(app, rollTimeBase);
      Bench(platform, app, name, seconds, rounds, app.session.transportKind == torix::kRs232, bareFd);
    }
    torix::Shutdown(app);
    bare_close(bareFd);
  }
  tcpSensor.reset();
  slowSensor.reset();
  ptySensor.reset();
  barePtySensor.reset();
  fs::remove_all(dir);
  return failures == 0 ? 0 : 1;
}
