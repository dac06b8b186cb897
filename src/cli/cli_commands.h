// The command bodies of torix-cli, each on an identified sensor; each
// returns the exit code.
#pragma once

#include "cli/cli_io.h"
#include "cli/cli_options.h"

namespace torix {
// Declares one function per command, all with the same signature. The options must already have
// passed ParseCommandLine, because bodies such as Record and HwInfoFile read their first argument
// without checking that it exists. Measure, Video and Record also fail unless the sensor's
// parameter set has been read.
struct SensorSession;
}

namespace torix::cli {

int Identify(SensorSession& sensor, const CliOptions& o, CliIo& io);
int GetParameters(SensorSession& sensor, const CliOptions& o, CliIo& io);
int SendParameters(SensorSession& sensor, const CliOptions& o, CliIo& io);
int DiffParameters(SensorSession& sensor, const CliOptions& o, CliIo& io);
int Measure(SensorSession& sensor, const CliOptions& o, CliIo& io);
int Video(SensorSession& sensor, const CliOptions& o, CliIo& io);
int Record(SensorSession& sensor, const CliOptions& o, CliIo& io);
int HwInfoFile(SensorSession& sensor, const CliOptions& o, CliIo& io);
int Teach(SensorSession& sensor, const CliOptions& o, CliIo& io);
int Reset(SensorSession& sensor, const CliOptions& o, CliIo& io);
int Study(SensorSession& sensor, const CliOptions& o, CliIo& io);
int ReferenceSave(SensorSession& sensor, const CliOptions& o, CliIo& io);
int Check(SensorSession& sensor, const CliOptions& o, CliIo& io);
// No sensor: a record file's control chart.
int Spc(const CliOptions& o, CliIo& io);

}  // namespace torix::cli
