// The commands of torix-cli on the program's own state: the same link,
// identification, parameter files, evaluation, recorder and hardware info
// file as the window, on whatever platform the caller gives the state.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>

#include "cli/cli_options.h"

namespace torix {
struct SensorSession;
}

namespace torix::cli {

struct CliSession;

struct CliIo {
  std::ostream& out;  // the command's result
  std::ostream& err;  // messages and questions
  std::istream& in;   // answers to questions
  // The program asks through pop-ups; the command line answers them ahead.
  std::function<void(const std::string& path)> answerFileDialog;
  std::function<void(bool yes)> answerConfirm;
  // Why writing `out` failed: EPIPE when its reader has gone (a pipe closed
  // early, as `| head` does), another errno, or 0 when unknown.
  std::function<int()> outError = nullptr;
};

// The stored connection settings of the window's settings file (read, never
// written); a file that is there but cannot be read is said on the session's
// messages, and the defaults are used.
void PrepareState(CliSession& cli);
// Ctrl+C: every wait of the program watches the abort flag, and the loops
// end with their transfer stopped; lines written so far stay.
void Interrupt(CliSession& cli);
// Connects as the options say, identifies the sensor like the window and runs
// the command. Returns the exit code.
int RunCommand(CliSession& cli, const CliOptions& options, CliIo& io);

}  // namespace torix::cli
