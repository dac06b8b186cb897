// The command's output on a file descriptor (standard output), written with
// the system's own write so that its failure and the reason are known: a
// reader that has gone (EPIPE, `| head`) ends a command quietly, a full disk
// does not.
#pragma once

#include <array>
#include <streambuf>

namespace torix::cli {

class FdOutput final : public std::streambuf {
 public:
  explicit FdOutput(int fd);
  ~FdOutput() override;
  FdOutput(const FdOutput&) = delete;
  FdOutput& operator=(const FdOutput&) = delete;

  // The errno of the first failed write; 0 while every write succeeded.
  // After a failure nothing more is written.
  int Error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool Drain();

  int fd_;
  int error_ = 0;
  std::array<char, 4096> buffer_{};
};

}  // namespace torix::cli
