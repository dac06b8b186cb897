// The disk queue's reader on any bytes left in a segment file: it must
// never crash, never hand out a record that is not whole, and read back
// the same after its own repair.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "gateway/segment_log.h"

namespace {

namespace fs = std::filesystem;
using torix::gateway::OutgoingMessage;
using torix::gateway::SegmentLog;

const fs::path& Folder() {
  static const fs::path dir = [] {
    char name[] = "/tmp/torix-segment-fuzz-XXXXXX";
    return fs::path(mkdtemp(name));
  }();
  return dir;
}

size_t DrainAll(SegmentLog& log) {
  size_t n = 0;
  OutgoingMessage m;
  while (auto index = log.ClaimNext(&m)) {
    if (m.topic.size() > 0xffff) std::abort();
    log.Done(*index);
    ++n;
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path dir = Folder() / "queue";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "00000000000000000000.seg", std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  std::string error;
  std::string notice;
  size_t first = 0;
  {
    auto log = SegmentLog::Open(dir.string(), {}, &error, &notice);
    if (!log) return 0;
    first = log->Records();
    // Claimed but never acknowledged: all of it is read again below.
    OutgoingMessage m;
    while (log->ClaimNext(&m)) {
    }
  }
  auto again = SegmentLog::Open(dir.string(), {}, &error, &notice);
  if (!again || again->Records() != first || !notice.empty()) std::abort();
  if (DrainAll(*again) != first) std::abort();
  return 0;
}
