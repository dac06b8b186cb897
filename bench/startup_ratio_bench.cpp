// The window's start to its first paint against a bare Qt Widgets program
// that shows one window (reference/minimal_window), both built with the same
// flags and run in turn in each round, on Qt's offscreen platform. Both print
// "first paint" with the wall time since main() and the main thread's
// processor time since the process started (the dynamic loader included).
// The window starts as `--demo` does; its link opens after the first paint,
// so the sensor's pause after the echo is not part of the figure.
//
//   startup_ratio_bench [rounds=7]      (run from the build tree's bin/)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Start {
  double wallMs = -1;
  double cpuMs = -1;
};

// Runs a command and takes the first "first paint" line of its stderr.
Start FirstPaintOf(const std::string& command) {
  Start s;
  FILE* out = popen((command + " 2>&1 >/dev/null").c_str(), "r");
  if (out == nullptr) return s;
  char line[512];
  while (fgets(line, sizeof line, out) != nullptr) {
    double wall = 0, cpu = 0;
    if (s.wallMs < 0 && std::strstr(line, "first paint") != nullptr &&
        std::sscanf(line, "start-up %lf ms cpu %lf ms first paint", &wall, &cpu) == 2) {
      s = {wall, cpu};
    }
  }
  pclose(out);
  return s;
}

void Row(const char* what, std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::printf("%-34s %7.1f / %7.1f / %7.1f\n", what, v.front(), v[v.size() / 2], v.back());
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::string window = "./TORIX-LineView --demo --trace-startup --screenshot /tmp/torix-startup-bench.png";
  const std::string reference = "./minimal_window";
  std::vector<double> wallW, cpuW, wallR, cpuR, wallRatio, cpuRatio;
  for (int i = 0; i < rounds; ++i) {
    // The order swaps each round, so neither always finds the caches warm.
    Start w, r;
    if (i % 2 == 0) {
      w = FirstPaintOf(window);
      r = FirstPaintOf(reference);
    } else {
      r = FirstPaintOf(reference);
      w = FirstPaintOf(window);
    }
    if (w.wallMs < 0 || r.wallMs < 0) {
      std::fprintf(stderr, "round %d: no first paint reported\n", i + 1);
      return 1;
    }
    wallW.push_back(w.wallMs), cpuW.push_back(w.cpuMs), wallR.push_back(r.wallMs), cpuR.push_back(r.cpuMs);
    wallRatio.push_back(w.wallMs / r.wallMs), cpuRatio.push_back(w.cpuMs / r.cpuMs);
  }
  std::printf("to the first paint, %d rounds        min / median / max\n", rounds);
  Row("window, wall since main() ms", wallW);
  Row("reference, wall since main() ms", wallR);
  Row("window / reference, wall", wallRatio);
  Row("window, cpu incl. loading ms", cpuW);
  Row("reference, cpu incl. loading ms", cpuR);
  Row("window / reference, cpu", cpuRatio);
  std::remove("/tmp/torix-startup-bench.png");
  return 0;
}
