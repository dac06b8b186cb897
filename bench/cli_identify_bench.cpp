// torix-cli as a test station runs it: one `identify` against the simulated
// sensor on loopback TCP, from the start of the process to its exit. Prints
// wall time, CPU time and peak resident memory (the child's own, from wait4) as
// min / median / max over the runs. A second program given after `--vs`
// (an older torix-cli) runs in turn with the first, run by run, so both see
// the same machine.
//
//   cli_identify_bench [runs=10] [--vs OTHER_TORIX_CLI]
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/server/sim_server.h"

namespace {

struct Run {
  double wallMs = 0.0;
  double cpuMs = 0.0;  // user and system
  long maxRssKb = 0;
  int exitCode = -1;
};

Run RunOnce(const std::string& program, unsigned port) {
  const std::string address = "127.0.0.1:" + std::to_string(port);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execl(program.c_str(), program.c_str(), "--tcp", address.c_str(), "identify",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  Run run;
  run.wallMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  run.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
              (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  run.maxRssKb = usage.ru_maxrss;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

void PrintFigure(const char* name, std::vector<double> values, const char* unit, double scale) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  const double median = n % 2 != 0 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
  std::printf("  %-16s min %7.1f  median %7.1f  max %7.1f %s\n", name, values.front() * scale,
              median * scale, values.back() * scale, unit);
}

void Report(const std::string& program, const std::vector<Run>& runs) {
  std::vector<double> wall;
  std::vector<double> cpu;
  std::vector<double> rss;
  int failures = 0;
  for (const Run& r : runs) {
    wall.push_back(r.wallMs);
    cpu.push_back(r.cpuMs);
    rss.push_back(static_cast<double>(r.maxRssKb));
    if (r.exitCode != 0) ++failures;
  }
  std::printf("%s (%zu runs, %d failed)\n", program.c_str(), runs.size(), failures);
  PrintFigure("wall time", wall, "ms", 1.0);
  PrintFigure("CPU time", cpu, "ms", 1.0);
  PrintFigure("max resident", rss, "MB", 1.0 / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 10;
  std::string other;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--vs" && i + 1 < argc) {
      other = argv[++i];
    } else {
      runs = std::max(1, std::atoi(arg.c_str()));
    }
  }
  const std::string self = argv[0];
  const std::string program = self.substr(0, self.rfind('/') + 1) + "torix-cli";

  torix::sim::SimServerOptions options;
  options.log = [](const std::string&) {};
  torix::sim::SimServer sensor(torix::sim::SensorConfig{}, options);
  if (!sensor.Start()) {
    std::fprintf(stderr, "simulator: %s\n", sensor.Error().c_str());
    return 1;
  }
  // One run of each first, not counted: the libraries come into the page cache.
  RunOnce(program, sensor.Port());
  if (!other.empty()) RunOnce(other, sensor.Port());
  std::vector<Run> mine;
  std::vector<Run> theirs;
  for (int i = 0; i < runs; ++i) {
    mine.push_back(RunOnce(program, sensor.Port()));
    if (!other.empty()) theirs.push_back(RunOnce(other, sensor.Port()));
  }
  sensor.Stop();
  Report(program, mine);
  if (!other.empty()) Report(other, theirs);
  return 0;
}
