#include "cli/fd_output.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <string>

namespace torix::cli {
namespace {

// The tool's output into a pipe whose reader goes away: the failure shows on
// the stream, with its reason, and nothing more is written.
TEST(FdOutput, AReaderThatGoesIsNoticedWithItsReason) {
  const auto previous = signal(SIGPIPE, SIG_IGN);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  FdOutput buffer(fds[1]);
  std::ostream out(&buffer);
  out << "line 1\n" << std::flush;
  EXPECT_TRUE(out);
  char text[16] = {};
  EXPECT_EQ(read(fds[0], text, sizeof text), 7);
  EXPECT_EQ(std::string(text), "line 1\n");
  EXPECT_EQ(buffer.Error(), 0);

  close(fds[0]);
  out << "line 2\n" << std::flush;
  EXPECT_FALSE(out);
  EXPECT_EQ(buffer.Error(), EPIPE);
  close(fds[1]);
  signal(SIGPIPE, previous);
}

}  // namespace
}  // namespace torix::cli
