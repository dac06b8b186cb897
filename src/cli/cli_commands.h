// The command bodies of torix-cli, each on an identified sensor; each
// returns the exit code.
#pragma once

#include "cli/cli_run.h"

namespace torix::cli {

int Identify(App& app, const CliOptions& o, CliIo& io);
int GetParameters(App& app, const CliOptions& o, CliIo& io);
int SendParameters(App& app, const CliOptions& o, CliIo& io);
int DiffParameters(App& app, const CliOptions& o, CliIo& io);
int Measure(App& app, const CliOptions& o, CliIo& io);
int Video(App& app, const CliOptions& o, CliIo& io);
int Record(App& app, const CliOptions& o, CliIo& io);
int HwInfoFile(App& app, const CliOptions& o, CliIo& io);
int Teach(App& app, const CliOptions& o, CliIo& io);
int Reset(App& app, const CliOptions& o, CliIo& io);
int Study(App& app, const CliOptions& o, CliIo& io);

// A failure: the program's message on stderr.
int Fail(CliIo& io, const std::string& message);
// The exit code once writing the output failed: success when its reader has
// gone (the reader chose to stop), otherwise a failure with its reason.
int OutputEnded(CliIo& io);

}  // namespace torix::cli
