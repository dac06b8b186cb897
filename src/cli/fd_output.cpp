/*
 * Collects output in a fixed buffer and writes it to the descriptor when the buffer is full, on a
 * flush and on destruction; the first failure is kept and ends further writing.
 */
#include "cli/fd_output.h"

#include <unistd.h>

#include <cerrno>

namespace torix::cli {

FdOutput::FdOutput(int fd) : fd_(fd) { setp(buffer_.data(), buffer_.data() + buffer_.size()); }

FdOutput::~FdOutput() { Drain(); }

bool FdOutput::Drain() {
  const char* at = pbase();
  const char* const end = pptr();
  while (error_ == 0 && at < end) {
    const ssize_t n = write(fd_, at, static_cast<size_t>(end - at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write returning 0 sets no errno, so EIO stands in to keep Error() nonzero.
      error_ = n < 0 ? errno : EIO;
      break;
    }
    at += n;
  }
  // What could not be written is dropped: the output has ended.
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return error_ == 0;
}

FdOutput::int_type FdOutput::overflow(int_type c) {
  if (!Drain()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int FdOutput::sync() { return Drain() ? 0 : -1; }

}  // namespace torix::cli
