// One sensor's messages kept on disk while the broker is away or stalled:
// an append-only log cut into segment files, so a crash, a kill or a power
// cut loses at most what the kernel had not written yet, and the next start
// delivers the rest in order.
//
// Each record is written whole in one write(): a magic word, the body's
// length and its CRC-32, then the body (frames, topic, payload). On opening,
// each segment is read up to the first record that is short or does not
// match its checksum; a torn tail of the newest segment is cut off, so a
// half-written record is never delivered and appending goes on after the
// last whole one. Consumed records are remembered in a small cursor file
// (written beside and renamed) and whole segments are deleted once read.
//
// Records are numbered from 0 for the life of the object; each is waiting,
// claimed (handed to the broker, not yet acknowledged) or done.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "gateway/outgoing_queue.h"

namespace torix::gateway {

struct SegmentLogLimits {
  size_t messages = 100000;
  uint64_t bytes = 100ull << 20;
};

class SegmentLog {
 public:
  // Opens the folder (creating it) and reads what an earlier run left.
  // Nothing when the folder cannot be used, with the reason in `error`;
  // `notice` tells what was found damaged and skipped.
  static std::unique_ptr<SegmentLog> Open(const std::string& dir, SegmentLogLimits limits,
                                          std::string* error, std::string* notice);
  ~SegmentLog();
  SegmentLog(const SegmentLog&) = delete;
  SegmentLog& operator=(const SegmentLog&) = delete;

  // Appends one record; past a limit the oldest records go and are counted.
  // The record's number, or nothing (with `error`) when it could not be
  // written: the log is then as it was before.
  std::optional<uint64_t> Append(const OutgoingMessage& message, bool claimed,
                                 std::string* error);
  // The oldest waiting record, claimed; nothing when none waits.
  std::optional<uint64_t> ClaimNext(OutgoingMessage* message);
  // A claimed record reached the broker: done, and gone once the older are.
  void Done(uint64_t index);
  // A claimed record must be sent again (its connection was lost).
  void Release(uint64_t index);

  size_t Records() const { return entries_.size(); }
  size_t Waiting() const { return waiting_; }
  uint64_t Bytes() const { return bytes_; }
  DropCount TakeDrops();
  // Flushes written records to the disk and the cursor beside them.
  void Sync();

 private:
  enum class State : uint8_t { Waiting, Claimed, Done };
  struct Entry {
    uint64_t segment;
    uint32_t offset;
    uint32_t size;  // the whole record, header included
    uint64_t frames;
    State state;
  };
  struct Segment {
    uint64_t id;
    uint64_t size;
  };

  SegmentLog(std::string dir, SegmentLogLimits limits);
  bool Load(std::string* error, std::string* notice);
  bool OpenWriter(std::string* error);
  std::string PathOf(uint64_t segment) const;
  Entry* At(uint64_t index);
  void DropOldest();
  void RemoveDeadSegments();
  bool ReadRecord(const Entry& entry, OutgoingMessage* message);
  void WriteCursor();

  std::string dir_;
  SegmentLogLimits limits_;
  uint64_t segmentBytes_;
  std::deque<Segment> segments_;
  std::deque<Entry> entries_;
  uint64_t first_ = 0;  // number of entries_.front()
  uint64_t scanFrom_ = 0;  // no waiting record before it
  size_t waiting_ = 0;
  uint64_t bytes_ = 0;
  DropCount dropped_;
  uint64_t nextSegment_ = 0;
  int writer_ = -1;
  int reader_ = -1;
  uint64_t readerSegment_ = 0;
  bool dirty_ = false;
  bool cursorMoved_ = false;
};

}  // namespace torix::gateway
