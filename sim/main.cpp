// torix-sim: the simulated sensor as a program, for end-to-end tests, the
// demo and manual trials with the real program.
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "command_line/log_categories.h"
#include "command_line/program_options.h"
#include "sim/command_line.h"
#include "sim/server/sim_server.h"

int main(int argc, char** argv) {
  using namespace torix::sim;
  const CommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!line.error.empty()) {
    std::fprintf(stderr, "torix-sim: %s\nTry 'torix-sim --help'.\n", line.error.c_str());
    return 2;
  }
  if (line.help) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (line.version) {
    std::puts(torix::VersionText("torix-sim").c_str());
    return 0;
  }
  if (!line.logCategories.empty()) torix::SwitchOnLogCategories(QString::fromStdString(line.logCategories));

  // Every connection is served until the descriptors run out: take all the
  // system allows this process, not the shell's default share.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }

  // Blocked before the server thread starts, so only sigwait below sees them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  SimServer server(line.config, line.options);
  if (!server.Start()) {
    std::fprintf(stderr, "torix-sim: %s\n", server.Error().c_str());
    return 1;
  }
  std::printf("listening on 127.0.0.1:%u\n", server.Port());
  if (!server.PtyPath().empty()) {
    std::printf("pty %s -> %s\n", server.PtyPath().c_str(), server.PtyDevice().c_str());
  }
  std::fflush(stdout);

  int received = 0;
  sigwait(&stopSignals, &received);
  server.Stop();
  std::printf("stopped (%s)\n", received == SIGINT ? "SIGINT" : "SIGTERM");
  return 0;
}
