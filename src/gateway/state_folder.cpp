/*
 * Keeps each sensor's frame number across runs and lets one process at a time own the state
 * folder. SequenceStore::Of reads a counter's file once, Reserve writes a number ahead of those
 * handed out, and Flush puts the exact last one in its place. Both writes go through
 * WriteFileWhole, so a reader finds the old number or the new one, not half of one.
 */
#include "gateway/state_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace torix::gateway {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSeqFile = "seq";

// Whole file or nothing: written beside, flushed, then renamed over.
bool WriteFileWhole(const std::string& path, const std::string& text, std::string* error) {
  const std::string beside = path + ".new";
  const int fd = ::open(beside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0640);
  if (fd < 0) {
    *error = beside + ": " + std::strerror(errno);
    return false;
  }
  const ssize_t written = ::write(fd, text.data(), text.size());
  // A short write counts as a failure. The data must reach the disk before the rename, or a crash
  // could leave the new name on an empty file.
  const bool ok = written == static_cast<ssize_t>(text.size()) && ::fdatasync(fd) == 0;
  // Closing the file may change errno.
  const int saved = errno;
  ::close(fd);
  if (!ok || ::rename(beside.c_str(), path.c_str()) != 0) {
    *error = path + ": " + std::strerror(ok ? errno : saved);
    ::unlink(beside.c_str());
    return false;
  }
  return true;
}

}  // namespace

// The first Next asks for 1 + 4096 - 1 = 4096. After a crash at frame 10 the next run reads 4096
// and goes on with 4097.
void SequenceCounter::Reserve(uint64_t upTo) {
  std::string error;
  std::error_code ec;
  fs::create_directories(fs::path(path_).parent_path(), ec);
  if (WriteFileWhole(path_, std::to_string(upTo) + "\n", &error)) {
    reserved_ = upTo;
    // A later failure is logged again.
    warned_ = false;
    return;
  }
  // Counting goes on in memory; tried again a block later.
  reserved_ = last_ + kBlock - 1;
  if (!warned_ && log_) {
    warned_ = true;
    log_(LogLevel::Error, "sensor " + name_ + ": seq cannot be kept: " + error +
                              " (after a restart it may start lower)");
  }
}

SequenceCounter& SequenceStore::Of(const std::string& sensorFolder, const std::string& name) {
  // A std::map does not move its entries, so references given out earlier stay valid when sensors
  // are added.
  auto [it, added] = counters_.try_emplace(name);
  SequenceCounter& c = it->second;
  if (!added) return c;
  c.name_ = name;
  c.log_ = log_;
  if (sensorFolder.empty()) return c;
  c.path_ = sensorFolder + "/" + kSeqFile;
  std::error_code ec;
  if (!fs::exists(c.path_, ec)) return c;
  std::string text;
  char buffer[64] = {};
  const int fd = ::open(c.path_.c_str(), O_RDONLY | O_CLOEXEC);
  // One byte stays zero, so the text is terminated for strtoull.
  const ssize_t got = fd < 0 ? -1 : ::read(fd, buffer, sizeof buffer - 1);
  if (fd >= 0) ::close(fd);
  char* end = nullptr;
  errno = 0;
  const unsigned long long last = got > 0 ? std::strtoull(buffer, &end, 10) : 0;
  // Only a number followed by a line end or nothing is taken; "12x" fails, and so does a number
  // too big, through errno.
  if (got <= 0 || end == buffer || (*end != '\n' && *end != '\0') || errno != 0) {
    if (log_) {
      log_(LogLevel::Error, "sensor " + name + ": " + c.path_ +
                                " cannot be read: seq starts again at 1 (the new run tells)");
    }
    return c;
  }
  c.last_ = last;
  // Nothing is left of the old block, so the first Next reserves a new one.
  c.reserved_ = last;
  return c;
}

void SequenceStore::Flush() {
  for (auto& [name, c] : counters_) {
    if (c.path_.empty() || c.last_ == c.reserved_) continue;
    std::string error;
    if (WriteFileWhole(c.path_, std::to_string(c.last_) + "\n", &error)) {
      c.reserved_ = c.last_;
    } else if (log_) {
      log_(LogLevel::Error, "sensor " + name + ": seq cannot be kept: " + error);
    }
  }
}

std::unique_ptr<StateFolder> StateFolder::Open(const std::string& dir, std::string* error) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    *error = dir + ": " + ec.message();
    return nullptr;
  }
  const std::string lockPath = dir + "/lock";
  const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0640);
  if (fd < 0) {
    *error = lockPath + ": " + std::strerror(errno);
    return nullptr;
  }
  // Does not wait for another holder. The system drops the lock when its process ends, even by a
  // crash, so a leftover lock file blocks nobody.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    *error = dir + (errno == EWOULDBLOCK ? ": another gateway uses it" : ": " + std::string(std::strerror(errno)));
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<StateFolder>(new StateFolder(dir, fd));
}

StateFolder::~StateFolder() { ::close(lock_); }

}  // namespace torix::gateway
