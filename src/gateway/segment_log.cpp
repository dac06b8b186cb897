/*
 * Keeps messages in numbered segment files and hands them out again, oldest first. Append writes a
 * checksummed record to the newest segment and adds an entry to entries_, the index in memory;
 * ClaimNext reads a waiting record back, and the caller then settles it with Done or gives it back
 * with Release. Records are named by a running index, first_ plus the position in entries_, which
 * stays the same while older entries leave the front. A segment file is deleted once the oldest
 * entry lies beyond it. Load rebuilds the index from the files and the cursor, which Sync writes.
 * The class takes no locks, so its calls must not overlap.
 */
#include "gateway/segment_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "gateway/gateway_categories.h"

namespace torix::gateway {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kMagic = 0x31515854;  // "TXQ1" as it lies on disk
constexpr size_t kHeader = 12;           // magic, body length, CRC-32 of the body
constexpr size_t kBodyFixed = 10;        // frames (8), topic length (2)
constexpr const char* kCursorFile = "cursor";
constexpr const char* kSuffix = ".seg";

// Lowest byte first, whatever the machine's own order; Get reads it back the same way, so the two
// must change together.
void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void Put64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
uint64_t Get(const char* p, int bytes) {
  uint64_t v = 0;
  // Without the cast a byte of 0x80 or more could be sign-extended where char is signed, and would
  // set all the bits above it.
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}
uint32_t Crc(const char* p, size_t n) {
  return static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(p), static_cast<uInt>(n)));
}

// The payload's length is not stored: it is what the body has left after the topic. A 3-byte topic
// and a 5-byte payload make a body of 10 + 3 + 5 = 18 bytes and a record of 30. A topic longer
// than 65535 bytes is cut to what the two length bytes can say.
std::string Record(const OutgoingMessage& m) {
  std::string body;
  body.reserve(kBodyFixed + m.topic.size() + static_cast<size_t>(m.payload.size()));
  Put64(body, m.frames);
  const size_t topicLength = std::min<size_t>(m.topic.size(), 0xffff);
  body.push_back(static_cast<char>(topicLength & 0xff));
  body.push_back(static_cast<char>(topicLength >> 8));
  body.append(m.topic, 0, topicLength);
  body.append(m.payload.constData(), static_cast<size_t>(m.payload.size()));
  std::string record;
  record.reserve(kHeader + body.size());
  Put32(record, kMagic);
  Put32(record, static_cast<uint32_t>(body.size()));
  Put32(record, Crc(body.data(), body.size()));
  return record + body;
}

// The length of the whole record at `p` (of `available` bytes), or 0 when
// it is short, not a record, or does not match its checksum.
size_t WholeRecord(const char* p, size_t available) {
  if (available < kHeader + kBodyFixed) return 0;
  if (Get(p, 4) != kMagic) return 0;
  const uint64_t length = Get(p + 4, 4);
  // The length is checked before the checksum runs over that many bytes, which would otherwise
  // read past the buffer. The topic check further down keeps the subtraction in Decode from
  // wrapping below zero.
  if (length < kBodyFixed || length > available - kHeader) return 0;
  if (Crc(p + kHeader, length) != Get(p + 8, 4)) return 0;
  if (Get(p + kHeader + 8, 2) > length - kBodyFixed) return 0;
  return kHeader + length;
}

// Only for a record that WholeRecord has accepted: nothing is checked here.
void Decode(const char* p, size_t size, OutgoingMessage* m) {
  const char* body = p + kHeader;
  m->frames = Get(body, 8);
  const size_t topicLength = Get(body + 8, 2);
  m->topic.assign(body + kBodyFixed, topicLength);
  const size_t payloadLength = size - kHeader - kBodyFixed - topicLength;
  m->payload = QByteArray(body + kBodyFixed + topicLength, static_cast<qsizetype>(payloadLength));
}

bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Fails when the file ends before n bytes. pread leaves the descriptor's position alone, so
// records can be read at any offset in any order.
bool ReadAt(int fd, char* p, size_t n, uint64_t offset) {
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fd, p + got, n - got, static_cast<off_t>(offset + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

bool ReadWhole(const fs::path& path, std::string* out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  out->clear();
  char buffer[65536];
  for (;;) {
    const ssize_t r = ::read(fd, buffer, sizeof buffer);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      ::close(fd);
      return false;
    }
    if (r == 0) break;
    out->append(buffer, static_cast<size_t>(r));
  }
  ::close(fd);
  return true;
}

// Syncing a file does not promise that its name in the folder is on disk too; that takes an fsync
// of the folder itself. Failure is ignored here.
void SyncFolder(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// "00000000000000000042.seg" -> 42
std::optional<uint64_t> SegmentId(const std::string& name) {
  // The fixed width of 20 digits, as PathOf writes it, leaves the cursor and foreign files out of
  // the list.
  if (name.size() != 20 + std::strlen(kSuffix) || !name.ends_with(kSuffix)) return std::nullopt;
  uint64_t id = 0;
  for (size_t i = 0; i < 20; ++i) {
    if (name[i] < '0' || name[i] > '9') return std::nullopt;
    id = id * 10 + static_cast<uint64_t>(name[i] - '0');
  }
  return id;
}

}  // namespace

// A segment is a sixteenth of the byte limit, kept between 64 KiB and 16 MiB: a limit of 100 MiB
// gives 6.25 MiB. Space comes back a whole segment at a time, so this size sets how much delivered
// data can linger on disk.
SegmentLog::SegmentLog(std::string dir, SegmentLogLimits limits)
    : dir_(std::move(dir)),
      limits_(limits),
      segmentBytes_(std::clamp<uint64_t>(limits.bytes / 16, 64u << 10, 16u << 20)) {
  if (limits_.messages == 0) limits_.messages = 1;
}

std::unique_ptr<SegmentLog> SegmentLog::Open(const std::string& dir, SegmentLogLimits limits,
                                             std::string* error, std::string* notice) {
  std::unique_ptr<SegmentLog> log(new SegmentLog(dir, limits));
  if (!log->Load(error, notice)) return nullptr;
  return log;
}

// Sync comes first because it still needs the open writer.
SegmentLog::~SegmentLog() {
  Sync();
  if (writer_ >= 0) ::close(writer_);
  if (reader_ >= 0) ::close(reader_);
}

std::string SegmentLog::PathOf(uint64_t segment) const {
  char name[32];
  std::snprintf(name, sizeof name, "%020llu%s", static_cast<unsigned long long>(segment), kSuffix);
  return dir_ + "/" + name;
}

bool SegmentLog::Load(std::string* error, std::string* notice) {
  std::error_code ec;
  fs::create_directories(dir_, ec);
  if (ec || !fs::is_directory(dir_)) {
    *error = dir_ + ": " + (ec ? ec.message() : "not a folder");
    return false;
  }
  if (::access(dir_.c_str(), W_OK | X_OK) != 0) {
    *error = dir_ + ": " + std::strerror(errno);
    return false;
  }
  std::vector<uint64_t> ids;
  for (const auto& item : fs::directory_iterator(dir_, ec)) {
    const auto id = SegmentId(item.path().filename().string());
    if (id && item.is_regular_file()) ids.push_back(*id);
  }
  std::sort(ids.begin(), ids.end());
  uint64_t cursorSegment = 0;
  uint64_t cursorOffset = 0;
  {
    std::string text;
    unsigned long long s = 0;
    unsigned long long o = 0;
    // With no readable cursor both numbers stay 0, so no segment is removed as already read and no
    // record is skipped.
    if (ReadWhole(fs::path(dir_) / kCursorFile, &text) &&
        std::sscanf(text.c_str(), "%llu %llu", &s, &o) == 2) {
      cursorSegment = s;
      cursorOffset = o;
    }
  }
  std::string found;
  for (size_t n = 0; n < ids.size(); ++n) {
    const uint64_t id = ids[n];
    const std::string path = PathOf(id);
    if (id < cursorSegment) {  // read to its end before the last run ended
      ::unlink(path.c_str());
      continue;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
      found += (found.empty() ? "" : "; ") + path + " cannot be read (" + std::strerror(errno) +
               "): skipped";
      if (fd >= 0) ::close(fd);
      continue;
    }
    // Record by record into one buffer, not the whole segment at once: a
    // large backlog must not leave its size behind in the heap.
    const uint64_t fileSize = static_cast<uint64_t>(st.st_size);
    uint64_t offset = 0;
    std::string record;
    // Each break leaves offset at the start of the first record that is not whole; the code after
    // the loop measures the damage from there. The length is compared with the rest of the file
    // before the buffer grows, so a damaged length cannot ask for more memory than the file's
    // size.
    while (offset + kHeader <= fileSize) {
      record.resize(kHeader);
      if (!ReadAt(fd, record.data(), kHeader, offset)) break;
      const uint64_t length = Get(record.data() + 4, 4);
      if (Get(record.data(), 4) != kMagic || length > fileSize - offset - kHeader) break;
      record.resize(kHeader + length);
      if (!ReadAt(fd, record.data() + kHeader, length, offset + kHeader)) break;
      const size_t size = WholeRecord(record.data(), record.size());
      if (size == 0) break;
      // Records before the cursor are still read, since only their lengths lead to the next one.
      // With records at 0, 60 and 120 and the cursor at 120, the first two are passed over and the
      // third is indexed. Claims are not stored on disk, so what is loaded starts as Waiting.
      if (id != cursorSegment || offset >= cursorOffset) {
        entries_.push_back({id, static_cast<uint32_t>(offset), static_cast<uint32_t>(size),
                            Get(record.data() + kHeader, 8), State::Waiting});
        bytes_ += size;
        ++waiting_;
      }
      offset += size;
    }
    ::close(fd);
    if (offset < fileSize) {
      const std::string skipped = std::to_string(fileSize - offset) + " bytes";
      if (n + 1 == ids.size()) {
        // The tail of the newest segment: a write cut short by a crash.
        // Cut off, so it is never read as a record again.
        if (::truncate(path.c_str(), static_cast<off_t>(offset)) != 0) {
          found += (found.empty() ? "" : "; ") + path + " cannot be cut: " + std::strerror(errno);
        }
        found += (found.empty() ? "" : "; ") + std::string("a torn record at the end of ") +
                 path + " skipped (" + skipped + ")";
      } else {
        found += (found.empty() ? "" : "; ") + std::string("a damaged record in ") + path +
                 " at byte " + std::to_string(offset) + ": the rest of it skipped (" + skipped +
                 ")";
      }
    }
    segments_.push_back({id, offset});
  }
  *notice = found;
  qCDebug(lcGatewayQueue).noquote() << "disk queue" << QString::fromStdString(dir_) << "loaded:"
                                    << entries_.size() << "records in" << segments_.size()
                                    << "segments";
  // An earlier run's segments are only read from now on; appending starts a
  // new one, so an old tail is never written into.
  nextSegment_ = segments_.empty() ? std::max<uint64_t>(cursorSegment, ids.empty() ? 0 : ids.back() + 1)
                                   : segments_.back().id + 1;
  // A segment that could not be opened is in ids but not in segments_. If 5 loads and 6 does not,
  // the line above gives 6, a name already taken that O_EXCL in OpenWriter would refuse; this
  // makes it 7.
  if (!ids.empty()) nextSegment_ = std::max(nextSegment_, ids.back() + 1);
  // Limits lowered since: the oldest go now, counted.
  while (entries_.size() > limits_.messages || (bytes_ > limits_.bytes && entries_.size() > 1)) {
    DropOldest();
  }
  RemoveDeadSegments();
  cursorMoved_ = true;
  return true;
}

bool SegmentLog::OpenWriter(std::string* error) {
  // Sync only reaches the current writer, so the old segment's last records are flushed here,
  // before its descriptor is gone.
  if (writer_ >= 0) {
    ::fdatasync(writer_);
    ::close(writer_);
    writer_ = -1;
  }
  const uint64_t id = nextSegment_;
  const std::string path = PathOf(id);
  // O_APPEND matters after a failed write: Append cuts the file back, and the next write then
  // lands at the new end instead of leaving a hole at the old position.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0640);
  if (fd < 0) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  ++nextSegment_;
  qCDebug(lcGatewayQueue).noquote() << "new disk segment" << QString::fromStdString(path);
  writer_ = fd;
  segments_.push_back({id, 0});
  SyncFolder(dir_);  // the new name survives a power cut too
  return true;
}

// Returns the index to pass to Done or Release later. A record appended as claimed is already in
// the caller's hands, so ClaimNext passes over it until it is released.
std::optional<uint64_t> SegmentLog::Append(const OutgoingMessage& message, bool claimed,
                                           std::string* error) {
  const std::string record = Record(message);
  // Room is made before writing. A record larger than the whole byte limit empties the index and
  // is then stored alone; the loop in Load likewise leaves a single oversized record in place.
  while (!entries_.empty() &&
         (entries_.size() >= limits_.messages || bytes_ + record.size() > limits_.bytes)) {
    DropOldest();
  }
  // The writer is tested first because segments_ may be empty without one. After Load there is no
  // writer, so the first append opens a new segment. A record larger than segmentBytes_ still goes
  // into one segment, never split.
  if (writer_ < 0 || segments_.back().size + record.size() > segmentBytes_) {
    if (!OpenWriter(error)) return std::nullopt;
  }
  Segment& segment = segments_.back();
  if (!WriteAll(writer_, record.data(), record.size())) {
    *error = PathOf(segment.id) + ": " + std::strerror(errno ? errno : ENOSPC);
    // What part of the record got written goes again: the log stays whole.
    if (::ftruncate(writer_, static_cast<off_t>(segment.size)) != 0) {
      ::close(writer_);
      writer_ = -1;  // the next append starts a fresh segment
    }
    return std::nullopt;
  }
  entries_.push_back({segment.id, static_cast<uint32_t>(segment.size),
                      static_cast<uint32_t>(record.size()), message.frames,
                      claimed ? State::Claimed : State::Waiting});
  segment.size += record.size();
  bytes_ += record.size();
  if (!claimed) ++waiting_;
  dirty_ = true;
  return first_ + entries_.size() - 1;
}

// With first_ at 40 and three entries, 40 to 42 are found, while 39 and 43 give null. An index
// whose record was dropped meanwhile falls below first_, so a late Done or Release for it does
// nothing.
SegmentLog::Entry* SegmentLog::At(uint64_t index) {
  if (index < first_ || index - first_ >= entries_.size()) return nullptr;
  return &entries_[static_cast<size_t>(index - first_)];
}

std::optional<uint64_t> SegmentLog::ClaimNext(OutgoingMessage* message) {
  uint64_t index = std::max(scanFrom_, first_);
  while (waiting_ > 0) {
    Entry* entry = At(index);
    if (entry == nullptr) break;
    if (entry->state != State::Waiting) {
      ++index;
      continue;
    }
    entry->state = State::Claimed;
    // Lowered at the claim, not at the end: waiting_ counts Waiting entries only, and Done
    // therefore lowers it again only for an entry that was never claimed.
    --waiting_;
    scanFrom_ = index + 1;
    if (ReadRecord(*entry, message)) return index;
    // Damaged since it was written: counted as lost, never sent half.
    ++dropped_.messages;
    dropped_.frames += entry->frames;
    Done(index);
  }
  scanFrom_ = first_ + entries_.size();
  return std::nullopt;
}

void SegmentLog::Done(uint64_t index) {
  Entry* entry = At(index);
  if (entry == nullptr || entry->state == State::Done) return;
  if (entry->state == State::Waiting) --waiting_;
  entry->state = State::Done;
  // Records may be settled out of order, but they leave only from the front. With 40 to 42 held,
  // Done(41) only marks it, and its bytes still count against the limit; Done(40) then removes
  // both and first_ becomes 42.
  while (!entries_.empty() && entries_.front().state == State::Done) {
    bytes_ -= entries_.front().size;
    entries_.pop_front();
    ++first_;
    cursorMoved_ = true;
  }
  RemoveDeadSegments();
}

void SegmentLog::Release(uint64_t index) {
  Entry* entry = At(index);
  if (entry == nullptr || entry->state != State::Claimed) return;
  entry->state = State::Waiting;
  ++waiting_;
  // ClaimNext starts looking at scanFrom_, which has moved past this record, so it is set back to
  // let the record go out again ahead of newer ones.
  scanFrom_ = std::min(scanFrom_, index);
}

void SegmentLog::DropOldest() {
  const Entry& oldest = entries_.front();
  ++dropped_.messages;
  dropped_.frames += oldest.frames;
  // A claimed entry has already left waiting_; lowering the count for it again would make it
  // wrong, or wrap it at zero.
  if (oldest.state == State::Waiting) --waiting_;
  bytes_ -= oldest.size;
  entries_.pop_front();
  ++first_;
  scanFrom_ = std::max(scanFrom_, first_);
  cursorMoved_ = true;
  RemoveDeadSegments();
}

void SegmentLog::RemoveDeadSegments() {
  // Every segment before the oldest record's is read to its end; the one
  // being written stays.
  while (!segments_.empty()) {
    const Segment& oldest = segments_.front();
    const bool writing = writer_ >= 0 && oldest.id == segments_.back().id;
    // Entries are in segment order, so the front one tells which files are still wanted. With the
    // oldest entry in segment 9, segments 7 and 8 go and 9 stays.
    const bool needed = !entries_.empty() && entries_.front().segment <= oldest.id;
    if (writing || needed) break;
    // An open descriptor would keep the deleted file's space in use.
    if (reader_ >= 0 && readerSegment_ == oldest.id) {
      ::close(reader_);
      reader_ = -1;
    }
    ::unlink(PathOf(oldest.id).c_str());
    qCDebug(lcGatewayQueue).noquote() << "disk segment delivered and removed:"
                                      << QString::fromStdString(PathOf(oldest.id));
    segments_.pop_front();
  }
}

bool SegmentLog::ReadRecord(const Entry& entry, OutgoingMessage* message) {
  // One descriptor is kept for the segment last read, as claims mostly run through a segment in
  // order. It may be the segment still being written: pread sees what write has stored, with no
  // sync needed.
  if (reader_ < 0 || readerSegment_ != entry.segment) {
    if (reader_ >= 0) ::close(reader_);
    reader_ = ::open(PathOf(entry.segment).c_str(), O_RDONLY | O_CLOEXEC);
    readerSegment_ = entry.segment;
    if (reader_ < 0) return false;
  }
  std::string data(entry.size, '\0');
  if (!ReadAt(reader_, data.data(), data.size(), entry.offset)) return false;
  // The checksum is tested again at each read, since the bytes on disk may have changed after the
  // append or the load.
  if (WholeRecord(data.data(), data.size()) != data.size()) return false;
  Decode(data.data(), data.size(), message);
  return true;
}

DropCount SegmentLog::TakeDrops() { return std::exchange(dropped_, DropCount{}); }

void SegmentLog::Sync() {
  // Records are flushed before the cursor, which may point into the same segment.
  if (dirty_ && writer_ >= 0) ::fdatasync(writer_);
  dirty_ = false;
  if (cursorMoved_) WriteCursor();
}

void SegmentLog::WriteCursor() {
  // Where the oldest record not yet delivered starts: everything before it
  // is skipped at the next start.
  uint64_t segment = nextSegment_;
  uint64_t offset = 0;
  if (!entries_.empty()) {
    segment = entries_.front().segment;
    offset = entries_.front().offset;
  }
  const std::string text = std::to_string(segment) + " " + std::to_string(offset) + "\n";
  const std::string path = dir_ + "/" + kCursorFile;
  const std::string beside = path + ".new";
  const int fd = ::open(beside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0640);
  if (fd < 0) return;  // tried again at the next sync; at worst records go twice
  const bool written = WriteAll(fd, text.data(), text.size()) && ::fdatasync(fd) == 0;
  ::close(fd);
  // The finished file replaces the old cursor in one step, so a start does not find a half-written
  // number. If writing or renaming fails, cursorMoved_ stays set and the next Sync tries again.
  if (written && ::rename(beside.c_str(), path.c_str()) == 0) cursorMoved_ = false;
}

}  // namespace torix::gateway
