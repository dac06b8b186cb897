/*
 * Turns failures into a prefixed line on the error stream and an exit code, with both OutputEnded
 * and FailOnLink ending in Fail.
 */
#include "cli/cli_io.h"

#include <cerrno>
#include <ostream>

#include "cli/cli_options.h"
#include "link/link_failure.h"
#include "platform/file_access.h"

namespace torix::cli {

int Fail(CliIo& io, const std::string& message) {
  io.err << "torix-cli: " << message << '\n';
  return kExitFailure;
}

int FailOnLink(CliIo& io, const LinkSession& link, const std::string& message) {
  return Fail(io, WithCause(message, link.lastCause));
}

int OutputEnded(CliIo& io) {
  // Without an outError callback the reason counts as unknown, and the message goes out without
  // one.
  const int error = io.outError ? io.outError() : 0;
  if (error == EPIPE) return kExitOk;
  return Fail(io, "standard output cannot be written" +
                      (error != 0 ? ": " + FromErrno(error).text() : std::string()));
}

}  // namespace torix::cli
