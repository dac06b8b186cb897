// The disk queue: what one run appended the next run reads back in order,
// minus what was delivered; a record cut short or damaged by a crash is
// skipped whole; the bounds drop the oldest and count them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "gateway/broker_rig.h"
#include "gateway/segment_log.h"

namespace torix::gateway {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

OutgoingMessage Message(int n, size_t padding = 0) {
  return {"torix/line1/measurement",
          QByteArray::fromStdString("{\"seq\":" + std::to_string(n) + "}" +
                                    std::string(padding, ' ')),
          static_cast<uint64_t>(n)};
}

std::unique_ptr<SegmentLog> Open(const fs::path& dir, SegmentLogLimits limits = {},
                                 std::string* notice = nullptr) {
  std::string error;
  std::string found;
  auto log = SegmentLog::Open(dir.string(), limits, &error, &found);
  EXPECT_NE(log, nullptr) << error;
  if (notice != nullptr) *notice = found;
  return log;
}

void Append(SegmentLog& log, int from, int to, size_t padding = 0) {
  std::string error;
  for (int n = from; n <= to; ++n) ASSERT_TRUE(log.Append(Message(n, padding), false, &error)) << error;
}

// Claims and finishes everything waiting: the seq of each, in order.
std::vector<int> Drain(SegmentLog& log) {
  std::vector<int> seqs;
  OutgoingMessage m;
  while (auto index = log.ClaimNext(&m)) {
    EXPECT_EQ(m.topic, "torix/line1/measurement");
    seqs.push_back(std::stoi(m.payload.toStdString().substr(7)));
    EXPECT_EQ(m.frames, static_cast<uint64_t>(seqs.back()));
    log.Done(*index);
  }
  return seqs;
}

std::vector<int> Range(int from, int to) {
  std::vector<int> r;
  for (int n = from; n <= to; ++n) r.push_back(n);
  return r;
}

std::vector<fs::path> Segments(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() == ".seg") out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(SegmentLogTest, TheNextRunGetsWhatWasNotDeliveredInOrderAcrossSegments) {
  TempDir dir;
  const fs::path queue = dir.path / "queue";
  {
    auto log = Open(queue, {100000, 1 << 20});  // 64 KiB segments
    Append(*log, 1, 600, 400);
    EXPECT_GT(Segments(queue).size(), 3u);
    // The first 250 delivered; 251 and 252 handed over but not acknowledged.
    OutgoingMessage m;
    for (int n = 1; n <= 252; ++n) {
      const auto index = log->ClaimNext(&m);
      ASSERT_TRUE(index);
      if (n <= 250) log->Done(*index);
    }
  }  // an end without ceremony: the destructor is all a crash would not run
  auto log = Open(queue, {100000, 1 << 20});
  EXPECT_EQ(log->Records(), 350u);
  EXPECT_EQ(Drain(*log), Range(251, 600));
  EXPECT_TRUE(Segments(queue).empty()) << "segments read to their end are deleted";
  Append(*log, 601, 602);
  log.reset();
  EXPECT_EQ(Drain(*Open(queue)), Range(601, 602));
}

TEST(SegmentLogTest, ATornOrDamagedRecordIsSkippedWholeAndAppendingGoesOnAfterTheLastGoodOne) {
  struct Damage {
    const char* what;
    std::function<void(const fs::path&)> apply;
    std::vector<int> survivors;
  };
  const auto cut = [](size_t bytes) {
    return [bytes](const fs::path& file) { fs::resize_file(file, fs::file_size(file) - bytes); };
  };
  const auto flip = [](size_t fromEnd) {
    return [fromEnd](const fs::path& file) {
      std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
      f.seekg(static_cast<std::streamoff>(fs::file_size(file) - fromEnd));
      const char c = static_cast<char>(f.get() ^ 0x20);
      f.seekp(static_cast<std::streamoff>(fs::file_size(file) - fromEnd));
      f.put(c);
    };
  };
  const Damage cases[] = {
      {"cut in the body", cut(3), {1, 2}},
      {"cut in the header", cut(Message(3).payload.size() + 40), {1, 2}},
      {"a flipped byte in the payload", flip(2), {1, 2}},
      {"the start of a record after the last one",
       [](const fs::path& f) { std::ofstream(f, std::ios::app | std::ios::binary) << "TXQ1\xff"; },
       {1, 2, 3}},
  };
  for (const Damage& c : cases) {
    TempDir dir;
    {
      auto log = Open(dir.path);
      Append(*log, 1, 3);
    }
    ASSERT_EQ(Segments(dir.path).size(), 1u);
    c.apply(Segments(dir.path).front());
    std::string notice;
    auto log = Open(dir.path, {}, &notice);
    EXPECT_NE(notice.find("torn record"), std::string::npos) << c.what << ": " << notice;
    Append(*log, 4, 4);
    log.reset();
    // Opened once more: nothing is reported again, and the new record
    // follows the last whole one.
    log = Open(dir.path, {}, &notice);
    EXPECT_EQ(notice, "") << c.what;
    std::vector<int> expected = c.survivors;
    expected.push_back(4);
    EXPECT_EQ(Drain(*log), expected) << c.what;
  }
}

TEST(SegmentLogTest, TheBoundsDropTheOldestAndCountThem) {
  TempDir dir;
  auto log = Open(dir.path, {5, 1 << 20});
  Append(*log, 1, 8);
  EXPECT_EQ(log->Records(), 5u);
  DropCount drops = log->TakeDrops();
  EXPECT_EQ(drops.messages, 3u);
  EXPECT_EQ(drops.frames, 1u + 2u + 3u);
  EXPECT_EQ(log->TakeDrops().messages, 0u) << "taken once";
  EXPECT_EQ(Drain(*log), Range(4, 8));

  // By bytes: each record here is a little over 1 KiB, the bound 64 KiB.
  TempDir bytes;
  log = Open(bytes.path, {100000, 64 << 10});
  Append(*log, 1, 100, 1000);
  EXPECT_LE(log->Bytes(), 64u << 10);
  drops = log->TakeDrops();
  EXPECT_GT(drops.messages, 30u);
  EXPECT_EQ(Drain(*log), Range(static_cast<int>(drops.messages) + 1, 100));

  // A bound lowered between two runs takes effect as the log is opened.
  TempDir lowered;
  Append(*Open(lowered.path), 1, 10);
  log = Open(lowered.path, {4, 1 << 20});
  EXPECT_EQ(log->TakeDrops().messages, 6u);
  EXPECT_EQ(Drain(*log), Range(7, 10));
}

TEST(SegmentLogTest, AReleasedRecordIsClaimedAgainBeforeNewerOnes) {
  TempDir dir;
  auto log = Open(dir.path);
  Append(*log, 1, 4);
  OutgoingMessage m;
  const auto first = log->ClaimNext(&m);
  const auto second = log->ClaimNext(&m);
  ASSERT_TRUE(first && second);
  log->Done(*second);  // acknowledged out of order: kept until the older one is done
  EXPECT_EQ(log->Records(), 4u);
  log->Release(*first);  // its connection was lost
  EXPECT_EQ(log->Waiting(), 3u);
  EXPECT_EQ(Drain(*log), (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(log->Records(), 0u);
  // A record claimed at once (one the broker already holds) is not handed out.
  std::string error;
  const auto held = log->Append(Message(5), true, &error);
  Append(*log, 6, 6);
  EXPECT_EQ(Drain(*log), (std::vector<int>{6}));
  log->Done(*held);
  EXPECT_EQ(log->Records(), 0u);
}

TEST(SegmentLogTest, AFolderThatCannotBeUsedIsNamed) {
  TempDir dir;
  testing::WriteText(dir.path / "file", "x");
  std::string error;
  std::string notice;
  EXPECT_EQ(SegmentLog::Open((dir.path / "file" / "queue").string(), {}, &error, &notice), nullptr);
  EXPECT_NE(error.find((dir.path / "file").string()), std::string::npos) << error;
}

}  // namespace
}  // namespace torix::gateway
