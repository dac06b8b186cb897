#include "platform/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace torix {
namespace {

namespace fs = std::filesystem;

// The writers' own error beside the errno values, which are positive: the
// path names something that is no regular file.
constexpr int kNotRegularFile = -1;

// Longer chains of symbolic links are taken as a loop.
constexpr int kMaxLinkHops = 40;
// Names held by leftovers of killed runs are skipped; this many tries.
constexpr int kTempNameAttempts = 100;
// Room beyond a file's size when it is read: a file still being written
// ends within it without the buffer growing.
constexpr size_t kReadSlack = 4096;

// The file a path finally names: symbolic links are followed, also when the
// last one points at a file that does not exist yet.
fs::path FinalTarget(const std::string& path) {
  fs::path current(path);
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(current, error))) return current;
    const fs::path next = fs::read_symlink(current, error);
    if (error) return current;
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  return current;
}

// *written counts what reached the file, also when a later write failed.
int WriteAll(int fd, std::string_view bytes, size_t* written = nullptr) {
  size_t done = 0;
  int error = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (written != nullptr) *written = done;
  return error;
}

// When even this fails, the write's own error is still what the caller hears.
void CutBack(int fd, off_t length) { [[maybe_unused]] const int cut = ftruncate(fd, length); }

// What stat finds at path, links followed: 0 with *info filled, ENOENT when
// nothing is there, another errno when the look failed.
int LookAt(const std::string& path, struct stat* info) {
  return stat(path.c_str(), info) == 0 ? 0 : errno;
}

// Creates a file of its own beside the target; -1 with errno set on failure.
int CreateTemp(const fs::path& dir, std::string_view prefix, fs::path* temp) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
    *temp = dir / (std::string(prefix) + std::to_string(getpid()) + "-" +
                   std::to_string(counter.fetch_add(1)));
    const int fd = open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// The rename must reach the disk too, or a power cut may bring back the old
// directory entry.
void SyncDirectory(const fs::path& dir) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

// Opens a regular file of at most maxBytes for reading; its size in *bytes.
static Result<int, FileError> OpenRegularForRead(const std::string& path, size_t maxBytes, size_t* bytes) {
  struct stat info {};
  // Looked at before opening: opening a FIFO waits for a writer, and opening a
  // serial device may toggle its lines.
  if (stat(path.c_str(), &info) != 0) {
    return (errno == ENOENT || errno == ENOTDIR) ? FileError::Missing : FileError::Unreadable;
  }
  if (!S_ISREG(info.st_mode)) return FileError::NotRegular;
  if (static_cast<unsigned long long>(info.st_size) > maxBytes) return FileError::TooLarge;

  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return FileError::Unreadable;
  // Swapped for something else between the look and the open.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return FileError::NotRegular;
  }
  *bytes = static_cast<size_t>(info.st_size);
  return fd;
}

Result<std::string, FileError> ReadSmallFile(const std::string& path, size_t maxBytes) {
  size_t size = 0;
  const Result<int, FileError> opened = OpenRegularForRead(path, maxBytes, &size);
  if (!opened) return opened.error();
  const int fd = opened.value();
  // Sized by what the file holds, not by the limit (a recording's limit is
  // far beyond most recordings); a file that is still being written may grow
  // while it is read.
  std::string text(std::min(size, maxBytes) + kReadSlack, '\0');
  size_t have = 0;
  FileError error = FileError::None;
  while (true) {
    if (have == text.size()) {
      if (have > maxBytes) {
        error = FileError::TooLarge;
        break;
      }
      text.resize(std::min(have * 2, maxBytes + 1));
    }
    const ssize_t n = read(fd, text.data() + have, text.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = FileError::Unreadable;
    if (n <= 0) break;
    have += static_cast<size_t>(n);
  }
  close(fd);
  if (error == FileError::None && have > maxBytes) error = FileError::TooLarge;
  if (error != FileError::None) return error;
  text.resize(have);
  return text;
}

FileResult ReadFileInPieces(const std::string& path, size_t maxBytes,
                            const std::function<void(size_t bytes)>& sized,
                            const std::function<bool(std::string_view piece)>& take) {
  size_t size = 0;
  const Result<int, FileError> opened = OpenRegularForRead(path, maxBytes, &size);
  if (!opened) return opened.error();
  const int fd = opened.value();
  sized(size);
  constexpr size_t kPiece = size_t{1} << 20;
  std::string buffer(kPiece, '\0');
  size_t total = 0;
  FileError error = FileError::None;
  while (true) {
    const ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = FileError::Unreadable;
    if (n <= 0) break;
    total += static_cast<size_t>(n);
    // A file still being written may grow past the limit while it is read.
    if (total > maxBytes) {
      error = FileError::TooLarge;
      break;
    }
    if (!take(std::string_view(buffer.data(), static_cast<size_t>(n)))) break;
  }
  close(fd);
  if (error != FileError::None) return error;
  return {};
}

static int CheckWriteTargetErrno(const std::string& path) {
  struct stat info {};
  const int look = LookAt(path, &info);
  if (look == ENOENT) return 0;
  if (look != 0) return look;
  return S_ISREG(info.st_mode) ? 0 : kNotRegularFile;
}

static int CheckReplaceableErrno(const std::string& path) {
  if (const int target = CheckWriteTargetErrno(path); target != 0) return target;
  if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) return errno;
  fs::path dir = FinalTarget(path).parent_path();
  if (dir.empty()) dir = ".";
  if (faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return errno;
  return 0;
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  if (fs::equivalent(a, b, error)) return true;
  // Not both there: the one that is missing may still be about to be made
  // where the other one is.
  const fs::path left = FinalTarget(a);
  const fs::path right = FinalTarget(b);
  if (left.filename() != right.filename()) return false;
  const fs::path leftDir = left.parent_path().empty() ? fs::path(".") : left.parent_path();
  const fs::path rightDir = right.parent_path().empty() ? fs::path(".") : right.parent_path();
  return fs::equivalent(leftDir, rightDir, error);
}

static std::string WriteErrorText(int error) {
  if (error == kNotRegularFile) return "not a regular file (a folder, device or pipe)";
  return std::generic_category().message(error);
}

static int ReplaceFileErrno(const std::string& path, std::string_view bytes, std::string_view tempPrefix) {
  const fs::path target = FinalTarget(path);
  fs::path dir = target.parent_path();
  if (dir.empty()) dir = ".";

  // A loop of links, or a path through something that is no folder, must not
  // end with the last link replaced by a file.
  struct stat old {};
  const int look = LookAt(target.string(), &old);
  if (look != 0 && look != ENOENT) return look;
  const bool exists = look == 0;
  if (exists && !S_ISREG(old.st_mode)) return kNotRegularFile;

  fs::path temp;
  const int fd = CreateTemp(dir, tempPrefix, &temp);
  if (fd < 0) return errno;
  int error = 0;
  if (exists) {
    // The new file takes the old one's place, so it takes its permissions
    // (a read-only file stays read-only) and, where allowed, its owner.
    if (fchmod(fd, old.st_mode & 07777) != 0) error = errno;
    [[maybe_unused]] const int owned = fchown(fd, old.st_uid, old.st_gid);
  }
  if (error == 0) error = WriteAll(fd, bytes);
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temp.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(temp.c_str());
    return error;
  }
  SyncDirectory(dir);
  return 0;
}

static int AppendWholeErrno(const std::string& path, std::string_view bytes, bool flushToDisk) {
  // Looked at before opening: opening a FIFO for writing waits for a reader.
  if (const int target = CheckWriteTargetErrno(path); target != 0) return target;
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC,
                      0666);
  if (fd < 0) return errno;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return kNotRegularFile;
  }
  size_t written = 0;
  int error = WriteAll(fd, bytes, &written);
  // Half a line would glue itself to the next one written after space was
  // made: the file goes back to ending with its last whole line.
  if (error != 0 && written > 0) CutBack(fd, info.st_size);
  if (error == 0 && flushToDisk && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  return error;
}

static int RemoveRegularFileErrno(const std::string& path) {
  if (const int target = CheckWriteTargetErrno(path); target != 0) return target;
  const fs::path file = FinalTarget(path);
  if (unlink(file.c_str()) != 0 && errno != ENOENT) return errno;
  return 0;
}

namespace {

FileResult Written(int error) {
  if (error == 0) return {};
  return {error == kNotRegularFile ? FileError::NotRegular : FileError::NotWritten,
          WriteErrorText(error)};
}

}  // namespace

FileResult CheckWriteTarget(const std::string& path) { return Written(CheckWriteTargetErrno(path)); }
FileResult CheckReplaceable(const std::string& path) { return Written(CheckReplaceableErrno(path)); }
FileResult ReplaceFile(const std::string& path, std::string_view bytes, std::string_view tempPrefix) {
  return Written(ReplaceFileErrno(path, bytes, tempPrefix));
}
FileResult AppendWhole(const std::string& path, std::string_view bytes, bool flushToDisk) {
  return Written(AppendWholeErrno(path, bytes, flushToDisk));
}
FileResult RemoveRegularFile(const std::string& path) { return Written(RemoveRegularFileErrno(path)); }
FileResult FromErrno(int error) { return Written(error); }

}  // namespace torix
