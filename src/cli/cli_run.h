// The commands of torix-cli on the program's own state: the same link,
// identification, parameter files, evaluation, recorder and hardware info
// file as the window, on whatever platform the caller gives the state.
#pragma once

#include "cli/cli_io.h"
#include "cli/cli_options.h"

namespace torix {
struct SensorSession;
}

namespace torix::cli {

struct CliSession;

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
