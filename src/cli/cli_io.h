// Where a torix-cli command writes its result and its messages, and how
// the command line answers the program's questions.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>

#include "link/link_session.h"

namespace torix::cli {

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

// A failure: the program's message on stderr.
int Fail(CliIo& io, const std::string& message);
// A failure on the link: the message, and beside it what happened there
// (where the link goes, "no answer for 2 s", "error reply 2 from the sensor").
int FailOnLink(CliIo& io, const LinkSession& link, const std::string& message);
// The exit code once writing the output failed: success when its reader has
// gone (the reader chose to stop), otherwise a failure with its reason.
int OutputEnded(CliIo& io);

}  // namespace torix::cli
