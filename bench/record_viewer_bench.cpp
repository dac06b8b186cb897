// The recording viewer on a large record file: reading it, and opening the
// window with the file until its first picture is painted (the time plot of
// every sample, the histogram, the statistics). Files of the recorder's
// maximum of 32 000 samples and of a million lines, written with the
// recorder's own line format; a swinging value with a little noise, so the
// plot is a dense line. Prints min / median / max over the rounds.
//
// Then, for the million samples, the whole programs side by side, round by
// round in turn: `TORIX-LineView --view FILE --screenshot PNG` and the
// reference `minimal_viewer FILE PNG` (reads the file, draws a min/max line
// per pixel column, takes its first picture), both built here with the same
// flags. Each child's CPU time (user + system, start to exit) and peak
// resident memory come from wait4(), and the ratios viewer / reference.
//
//   record_viewer_bench [rounds=5]
#include <QApplication>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "monitor/record_file.h"
#include "recording/record_reader.h"
#include "viewer/record_viewer.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// The process's own CPU time: on a busy machine the wall time shows the
// neighbours, this shows the viewer.
double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

std::string WriteRecording(const std::filesystem::path& path, int samples) {
  torix::RecordHeaderValues h;
  h.start = {2016, 3, 17, 12, 0, 0};
  h.intervalS = 0.1;
  h.sampleCount = samples;
  h.umSlope = 125 * 16384;
  std::string text = torix::FormatRecordHeader(h);
  text.reserve(text.size() + static_cast<size_t>(samples) * 36);
  unsigned noise = 12345;
  for (int i = 0; i < samples; ++i) {
    noise = noise * 1103515245u + 12345u;
    torix::RecordSample s;
    const int second = (i + 1) / 10;
    s.time = {2016, 3, 17, 12 + second / 3600 % 12, second / 60 % 60, second % 60};
    const double value = 600.0 + 150.0 * std::sin(i * 0.0125) + static_cast<double>(noise >> 29);
    s.measValue = static_cast<uint16_t>(value);
    s.leftEdge = static_cast<uint16_t>(value - 200);
    s.rightEdge = s.measValue;
    s.edgeCount = 2;
    s.measValueUm = s.measValue * 125u;
    char line[torix::kRecordLineCapacity];
    text.append(line, torix::FormatRecordLine(s, line));
  }
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

void Report(const char* what, std::vector<double> ms, const char* unit = "ms") {
  std::sort(ms.begin(), ms.end());
  std::printf("  %-40s min %7.2f  median %7.2f  max %7.2f %s\n", what, ms.front(), ms[ms.size() / 2],
              ms.back(), unit);
}

struct ChildCost {
  double cpuS = -1.0;  // user + system; below 0: it failed
  double peakMb = 0.0;
};

// Runs the program to its end on the offscreen platform.
ChildCost RunChild(const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid < 0) return {};
  if (pid == 0) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return {seconds(usage.ru_utime) + seconds(usage.ru_stime), static_cast<double>(usage.ru_maxrss) / 1024.0};
}

// The viewer program and the reference, in turn, on the same file.
bool CompareWithReference(const std::filesystem::path& binDir, const std::string& file, int rounds) {
  const std::string picture = (std::filesystem::temp_directory_path() / "record_viewer_bench.png").string();
  const std::vector<std::string> viewer = {(binDir / "TORIX-LineView").string(), "--view", file,
                                           "--screenshot", picture};
  const std::vector<std::string> reference = {(binDir / "minimal_viewer").string(), file, picture};
  std::vector<double> cpu[2], peak[2], cpuRatio, peakRatio;
  for (int round = 0; round < rounds; ++round) {
    ChildCost cost[2];
    // Which goes first alternates, so neither always finds a warm cache.
    for (int k = 0; k < 2; ++k) {
      const int which = (round + k) % 2;
      cost[which] = RunChild(which == 0 ? viewer : reference);
      if (cost[which].cpuS < 0.0) {
        std::fprintf(stderr, "%s failed\n", (which == 0 ? viewer : reference)[0].c_str());
        return false;
      }
    }
    for (int which = 0; which < 2; ++which) {
      cpu[which].push_back(cost[which].cpuS);
      peak[which].push_back(cost[which].peakMb);
    }
    cpuRatio.push_back(cost[0].cpuS / cost[1].cpuS);
    peakRatio.push_back(cost[0].peakMb / cost[1].peakMb);
  }
  std::filesystem::remove(picture);
  std::printf("whole programs, start to exit after the first picture:\n");
  Report("viewer CPU", cpu[0], "s");
  Report("reference CPU", cpu[1], "s");
  Report("CPU viewer / reference", cpuRatio, "x");
  Report("viewer peak resident", peak[0], "MB");
  Report("reference peak resident", peak[1], "MB");
  Report("peak viewer / reference", peakRatio, "x");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  for (const int samples : {32000, 1000000}) {
    const std::string path = WriteRecording(dir / ("record_viewer_bench_" + std::to_string(samples) + ".dat"), samples);
    std::printf("%d samples, %.1f MB:\n", samples, std::filesystem::file_size(path) / 1e6);
    std::vector<double> read, readCpu;
    std::vector<double> shown, shownCpu;
    for (int round = 0; round < rounds; ++round) {
      Clock::time_point start = Clock::now();
      double cpu = CpuMs();
      const torix::Recording r = torix::ReadRecordFile(path);
      read.push_back(Ms(start));
      readCpu.push_back(CpuMs() - cpu);
      if (r.samples.size() != static_cast<size_t>(samples)) {
        std::fprintf(stderr, "read %zu samples of %d\n", r.samples.size(), samples);
        return 1;
      }
      torix::ViewerSettings settings;
      settings.setpointPx = 600;
      settings.upperTolerancePx = settings.lowerTolerancePx = 160;
      start = Clock::now();
      cpu = CpuMs();
      auto* viewer = new torix::RecordViewer(settings);
      viewer->Open(QString::fromStdString(path));
      viewer->show();
      // The first picture, as the screen gets it.
      const QPixmap picture = viewer->grab();
      shown.push_back(Ms(start));
      shownCpu.push_back(CpuMs() - cpu);
      if (picture.isNull()) return 1;
      delete viewer;
    }
    Report("read the file, wall", read);
    Report("read the file, CPU", readCpu);
    Report("open the window, first picture, wall", shown);
    Report("open the window, first picture, CPU", shownCpu);
    if (samples == 1000000 &&
        !CompareWithReference(std::filesystem::absolute(argv[0]).parent_path(), path, rounds)) {
      return 1;
    }
    std::filesystem::remove(path);
  }
  return 0;
}
