// The build's programs as processes of their own, the way a user or a script
// runs them: started with posix_spawn from TORIX_BIN_DIR, their output read
// back from a pipe or from files, their exit code taken.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/file_text.h"

extern char** environ;

namespace torix::testing {

// Starts program `name` of the build. With `out` its stdout comes on a pipe
// whose read end lands there; otherwise stdout and stderr go to outFile and
// outFile.err. -1 when it cannot start.
inline pid_t Spawn(const std::string& name, const std::vector<std::string>& args, int* out,
                   const std::string& outFile = "") {
  const std::string program = std::string(std::getenv("TORIX_BIN_DIR")) + "/" + name;
  int pipeFds[2] = {-1, -1};
  // Close-on-exec: the next program started must not hold this one's pipe.
  if (outFile.empty() && pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (outFile.empty()) {
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, (outFile + ".err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  if (outFile.empty()) {
    close(pipeFds[1]);
    *out = pipeFds[0];
  }
  return pid;
}

// One line without its line break; what came before the end when the
// stream ends first.
inline std::string ReadLine(int fd) {
  std::string line;
  char c = 0;
  while (read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

// The exit code, or -1 when a signal ended it.
inline int WaitExit(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// How a program ended and what it printed.
struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
};

// Runs program `name` of the build to its end, its output in outFile and
// outFile.err.
inline Outcome Run(const std::string& name, const std::vector<std::string>& args,
                   const std::filesystem::path& outFile) {
  const pid_t pid = Spawn(name, args, nullptr, outFile.string());
  const int code = pid > 0 ? WaitExit(pid) : -1;
  return {code, ReadText(outFile), ReadText(outFile.string() + ".err")};
}

// The exit code of a shell command, or -1 when a signal ended it.
inline int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// torix-cli with `words` as the shell splits them, run in `dir` with nothing
// on its input; its output lands in dir/out and dir/err.
inline Outcome RunCliIn(const std::filesystem::path& dir, const std::string& words) {
  Outcome run;
  run.code = Shell("cd '" + dir.string() + "' && '" + std::getenv("TORIX_BIN_DIR") +
                   "/torix-cli' " + words + " >out 2>err </dev/null");
  run.out = ReadText(dir / "out");
  run.err = ReadText(dir / "err");
  return run;
}

// torix-sim on a free loopback port the program picks itself; the port is
// known once it says where it listens. Ended with SIGTERM.
class SimProgram {
 public:
  explicit SimProgram(std::vector<std::string> args) {
    args.insert(args.begin(), {"--port", "0"});
    pid_ = Spawn("torix-sim", args, &out_);
    if (pid_ <= 0) return;
    firstLine_ = testing::ReadLine(out_);
    const std::string prefix = "listening on 127.0.0.1:";
    if (firstLine_.rfind(prefix, 0) == 0) {
      port_ = static_cast<uint16_t>(std::stoi(firstLine_.substr(prefix.size())));
    }
  }
  ~SimProgram() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      WaitExit(pid_);
    }
    if (out_ >= 0) close(out_);
  }
  SimProgram(const SimProgram&) = delete;
  SimProgram& operator=(const SimProgram&) = delete;

  // 0 when it did not start or said something else first (see FirstLine).
  uint16_t Port() const { return port_; }
  std::string Tcp() const { return "127.0.0.1:" + std::to_string(port_); }
  const std::string& FirstLine() const { return firstLine_; }
  // The next line it prints.
  std::string ReadLine() const { return testing::ReadLine(out_); }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  uint16_t port_ = 0;
  std::string firstLine_;
};

}  // namespace torix::testing
