// Names that stand for something other than a regular file, as a user may
// pick them by mistake or a script may pass them: a folder, a FIFO and a
// character device (where the system lets the test make one). Every writer
// of the program must leave them exactly as they are.
#pragma once

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <string>
#include <vector>

namespace torix::testing {

struct OddTarget {
  std::filesystem::path path;
  std::filesystem::file_type type;

  bool Unchanged() const {
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() == type &&
           (type != std::filesystem::file_type::directory || std::filesystem::is_empty(path, error));
  }
};

// folder, fifo and device, each with the extension given.
inline std::vector<OddTarget> MakeOddTargets(const std::filesystem::path& dir,
                                             const std::string& extension = ".dat") {
  namespace fs = std::filesystem;
  std::vector<OddTarget> targets;
  fs::create_directories(dir / ("folder" + extension));  // empty: a plain remove would take it
  targets.push_back({dir / ("folder" + extension), fs::file_type::directory});
  if (mkfifo((dir / ("fifo" + extension)).c_str(), 0600) == 0) {
    targets.push_back({dir / ("fifo" + extension), fs::file_type::fifo});
  }
  // A device that swallows whatever is written to it, as /dev/null does.
  if (mknod((dir / ("device" + extension)).c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    targets.push_back({dir / ("device" + extension), fs::file_type::character});
  }
  return targets;
}

}  // namespace torix::testing
