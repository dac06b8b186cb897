// The recording viewer on a large record file: reading it, and opening the
// window with the file until its first picture is painted (the time plot of
// every sample, the histogram, the statistics). Files of the recorder's
// maximum of 32 000 samples and of a million lines, written with the
// recorder's own line format; a swinging value with a little noise, so the
// plot is a dense line. Prints min / median / max over the rounds.
//
//   record_viewer_bench [rounds=5]
#include <QApplication>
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

void Report(const char* what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  std::printf("  %-40s min %7.1f  median %7.1f  max %7.1f ms\n", what, ms.front(), ms[ms.size() / 2],
              ms.back());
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
    std::filesystem::remove(path);
  }
  return 0;
}
