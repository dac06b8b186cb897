/*
 * Opens a pseudo-terminal pair, puts it in raw mode and publishes its device through a symlink.
 * Each failing step records its error and then closes what was opened so far, so a failed Open
 * leaves no descriptors behind.
 */
#include "sim/server/pseudo_terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace torix::sim {
namespace {

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

bool PointsTo(const std::string& link, const std::string& target) {
  std::vector<char> buffer(4096);
  const ssize_t n = readlink(link.c_str(), buffer.data(), buffer.size() - 1);
  // readlink adds no terminator, so the length has to come from n.
  return n >= 0 && std::string(buffer.data(), static_cast<size_t>(n)) == target;
}

}  // namespace

bool PseudoTerminal::Open(const std::string& linkPath, std::string& error) {
  Close();
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (master_ < 0) {
    error = SystemError("posix_openpt");
    return false;
  }
  const char* name = nullptr;
  if (grantpt(master_) != 0 || unlockpt(master_) != 0 || (name = ptsname(master_)) == nullptr) {
    // Read errno before Close, whose own calls may change it.
    error = SystemError("pseudo-terminal set-up");
    Close();
    return false;
  }
  device_ = name;
  slave_ = open(device_.c_str(), O_RDWR | O_NOCTTY);
  termios tio{};
  if (slave_ < 0 || tcgetattr(slave_, &tio) != 0) {
    error = SystemError("open " + device_);
    Close();
    return false;
  }
  // Raw mode stops the terminal layer from echoing or translating the binary bytes.
  cfmakeraw(&tio);
  tcsetattr(slave_, TCSANOW, &tio);

  struct stat info{};
  // lstat examines the link itself, so a dangling one is found and replaced too.
  if (lstat(linkPath.c_str(), &info) == 0) {
    if (!S_ISLNK(info.st_mode)) {
      error = linkPath + " exists and is not a symlink";
      Close();
      return false;
    }
    unlink(linkPath.c_str());
  }
  if (symlink(device_.c_str(), linkPath.c_str()) != 0) {
    error = SystemError("symlink " + linkPath);
    Close();
    return false;
  }
  // Set only once the symlink exists, so Close after an earlier failure has no link to remove.
  link_ = linkPath;
  return true;
}

void PseudoTerminal::Close() {
  // Needs device_, so it must run before that is cleared; a link since pointed elsewhere is left
  // alone.
  if (!link_.empty() && PointsTo(link_, device_)) unlink(link_.c_str());
  link_.clear();
  if (slave_ >= 0) close(slave_);
  if (master_ >= 0) close(master_);
  slave_ = master_ = -1;
  device_.clear();
}

}  // namespace torix::sim
