// log: the write log read back as a table or as its own JSON lines.
#pragma once

#include <iosfwd>
#include <string>

#include "cli/cli_options.h"

namespace torix::cli {

// Prints the entries of the log at `path` that match the options' --serial
// and --since; a line that is no whole entry (the last one, torn by a crash)
// is skipped and counted on `err`. Returns the exit code.
int PrintWriteLog(const std::string& path, const CliOptions& o, std::ostream& out,
                  std::ostream& err);

}  // namespace torix::cli
