#include "platform/file_access.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "monitor/record_file.h"
#include "params/parameter_file.h"
#include "support/file_text.h"
#include "support/odd_targets.h"

namespace torix {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;

// How a failed write says why: the system's words for its errno.
std::string SystemText(int error) { return std::generic_category().message(error); }
// A write's result as a text to compare: "done", or its kind and its words.
std::string Told(const FileResult& r) {
  if (r) return "done";
  return (r.error() == FileError::NotRegular ? "not regular: " : "not written: ") + r.text();
}
const std::string kNotRegularTold = "not regular: not a regular file (a folder, device or pipe)";
std::string NotWritten(int error) { return "not written: " + SystemText(error); }

class FileAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("file_access_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(dir_, fs::perms::owner_all, ignored);
    fs::remove_all(dir_);
  }
  fs::path Make(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return dir_ / name;
  }
  size_t Entries() const {
    return static_cast<size_t>(
        std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}));
  }

  fs::path dir_;
};

TEST_F(FileAccess, ReadsOnlyRegularFilesUpToTheLimit) {
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir_ / "endless");
  const fs::path sparse = Make("sparse", "");
  fs::resize_file(sparse, size_t{1} << 40);  // a terabyte of nothing, on no disk
  struct Case {
    fs::path path;
    size_t limit;
    FileError result;
    std::string text;
  } const cases[] = {
      {Make("small", std::string("a\0b", 3)), 3, FileError::None, std::string("a\0b", 3)},
      {Make("empty", ""), 3, FileError::None, ""},
      {Make("over", "abcd"), 3, FileError::TooLarge, ""},
      {sparse, kMaxOwnFileBytes, FileError::TooLarge, ""},
      {dir_ / "missing", 3, FileError::Missing, ""},
      {dir_ / "missing" / "below", 3, FileError::Missing, ""},
      {dir_, 3, FileError::NotRegular, ""},
      {fifo, 3, FileError::NotRegular, ""},
      {dir_ / "endless", 3, FileError::NotRegular, ""},
  };
  for (const Case& c : cases) {
    const Result<std::string, FileError> read = ReadSmallFile(c.path.string(), c.limit);
    EXPECT_EQ(read.error(), c.result) << c.path;
    EXPECT_EQ(read.value(), c.text) << c.path;
  }
}

TEST_F(FileAccess, ReplaceKeepsLinksAndPermissionsAndLeavesNothingBehind) {
  fs::create_directories(dir_ / "a" / "b");
  const fs::path real = Make("a/b/real", "old");
  fs::permissions(real, fs::perms::owner_read | fs::perms::group_read);
  fs::create_symlink("b/real", dir_ / "a" / "hop");  // a chain of relative links
  fs::create_symlink("a/hop", dir_ / "link");

  ASSERT_EQ(Told(ReplaceFile((dir_ / "link").string(), "new")), "done");
  EXPECT_TRUE(fs::is_symlink(dir_ / "link"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "a" / "hop"));
  EXPECT_EQ(ReadText(real), "new");
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::group_read);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "a" / "b"), fs::directory_iterator{}), 1);

  // A link to a file not made yet creates that file.
  fs::create_symlink("later", dir_ / "dangling");
  ASSERT_EQ(Told(ReplaceFile((dir_ / "dangling").string(), "made")), "done");
  EXPECT_EQ(ReadText(dir_ / "later"), "made");
  EXPECT_TRUE(fs::is_symlink(dir_ / "dangling"));
}

TEST_F(FileAccess, FailedReplaceKeepsTheOldFile) {
  const fs::path file = Make("file", "old");
  fs::create_directories(dir_ / "folder" / "inner");
  EXPECT_EQ(Told(ReplaceFile((dir_ / "folder").string(), "new")), kNotRegularTold);
  EXPECT_TRUE(fs::is_directory(dir_ / "folder" / "inner"));
  EXPECT_EQ(Told(ReplaceFile((dir_ / "no" / "file").string(), "new")), NotWritten(ENOENT));

  if (geteuid() != 0) {  // the super-user writes into read-only folders
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(Told(ReplaceFile(file.string(), "new")), NotWritten(EACCES));
    fs::permissions(dir_, fs::perms::owner_all);
  }

  // A full disk, as the process's file-size limit makes it: the write fails
  // half way and the old file stays whole.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100, 100};
    setrlimit(RLIMIT_FSIZE, &limit);
    _exit(Told(ReplaceFile(file.string(), std::string(1000, 'n'))) == NotWritten(EFBIG) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadText(file), "old");
  EXPECT_EQ(Entries(), 2u);  // file and folder, no temporary file
}

// Every writer leaves a folder, a FIFO, a device and a loop of links as they
// are (replacing the last link of a loop would break it), and leaves no
// temporary file beside them.
TEST_F(FileAccess, WritersLeaveAnythingButARegularFileAlone) {
  std::vector<testing::OddTarget> targets = testing::MakeOddTargets(dir_);
  fs::create_symlink("loop-b", dir_ / "loop-a");
  fs::create_symlink("loop-a", dir_ / "loop-b");
  targets.push_back({dir_ / "loop-a", fs::file_type::symlink});
  const std::pair<const char*, std::function<FileResult(const std::string&)>> writers[] = {
      {"replace", [](const std::string& p) { return ReplaceFile(p, "new\n"); }},
      {"append", [](const std::string& p) { return AppendWhole(p, "new\n"); }},
      {"record", [](const std::string& p) { return CreateRecordFile(p, "new\r\n"); }},
      {"remove", [](const std::string& p) { return RemoveRegularFile(p); }},
  };
  for (const testing::OddTarget& target : targets) {
    const bool loop = target.type == fs::file_type::symlink;
    for (const auto& [name, write] : writers) {
      EXPECT_EQ(Told(write(target.path.string())), loop ? NotWritten(ELOOP) : kNotRegularTold)
          << name << " " << target.path;
      EXPECT_TRUE(target.Unchanged()) << name << " " << target.path;
    }
  }
  EXPECT_EQ(Entries(), targets.size() + 1);  // and loop-b
}

// A full disk, as the process's file-size limit makes it, in the middle of a
// line: the file goes back to its last whole line; and a record file that
// cannot take its header is not made at all.
TEST_F(FileAccess, FullDiskLeavesOnlyWholeLines) {
  const fs::path record = Make("record", "header\r\n");
  const fs::path fresh = dir_ / "fresh";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{20, 20};  // the header, one line of 8 bytes and half the next
    setrlimit(RLIMIT_FSIZE, &limit);
    const bool ok = AppendWhole(record.string(), "line 1\r\n").ok() &&
                    Told(AppendWhole(record.string(), "line 2\r\n")) == NotWritten(EFBIG) &&
                    Told(CreateRecordFile(fresh.string(), std::string(30, 'h'))) == NotWritten(EFBIG);
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadText(record), "header\r\nline 1\r\n");
  EXPECT_FALSE(fs::exists(fresh));
  EXPECT_EQ(Entries(), 1u);
}

// Forks a child that runs `loop` until it is killed, and returns once the
// child is inside it, so that the random kill delay falls into the loop and
// not into the child's start.
pid_t StartWriter(const std::function<void()>& loop) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    const char go = 1;
    [[maybe_unused]] const ssize_t n = write(ready[1], &go, 1);
    for (;;) loop();
  }
  close(ready[1]);
  char go = 0;
  [[maybe_unused]] const ssize_t n = read(ready[0], &go, 1);
  close(ready[0]);
  return child;
}

// Generation n of a file: its number at both ends, so a torn file shows.
std::string Generation(int n) {
  const std::string mark = "generation " + std::to_string(n) + "\n";
  return mark + std::string(64 * 1024, static_cast<char>('a' + n % 26)) + mark;
}

// Kills a writer at a random moment, a few hundred times: the file must
// always be one whole generation, never a mixture or a stump.
TEST_F(FileAccess, KilledWriterLeavesTheOldOrTheNewFileWhole) {
  const fs::path file = dir_ / "target";
  ASSERT_EQ(Told(ReplaceFile(file.string(), Generation(0))), "done");
  std::mt19937 random(13);
  int torn = 0, killedWithTemp = 0;
  for (int round = 0; round < 300; ++round) {
    int n = 0;
    const pid_t child = StartWriter([&] { (void)ReplaceFile(file.string(), Generation(++n)); });
    ASSERT_GE(child, 0);
    usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(random));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);

    const std::string text = ReadText(file);
    const size_t end = text.find('\n');
    const std::string mark = text.substr(0, end + 1);
    const bool whole = end != std::string::npos && mark.rfind("generation ", 0) == 0 &&
                       text == Generation(std::stoi(mark.substr(11)));
    if (!whole) ++torn;
    if (Entries() > 1) ++killedWithTemp;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      if (entry.path() != file) fs::remove(entry.path());
    }
  }
  EXPECT_EQ(torn, 0);
  // Most kills land in the middle of a write; the figure shows the test bites.
  std::printf("kills in the middle of a write: %d of 300\n", killedWithTemp);
}

// Sample n of a recording: every column differs from the neighbours', so a
// torn or mixed line cannot pass for a whole one.
std::string RecordLine(int n) {
  RecordSample sample;
  sample.time = {2016, 3, 17, n / 3600 % 24, n / 60 % 60, n % 60};
  sample.measValue = static_cast<uint16_t>(n);
  sample.leftEdge = static_cast<uint16_t>(n * 7);
  sample.rightEdge = static_cast<uint16_t>(n * 7 + 300);
  sample.edgeCount = static_cast<uint16_t>(n % 3);
  sample.measValueUm = static_cast<uint32_t>(n) * 125001u;
  char line[kRecordLineCapacity];
  return std::string(line, FormatRecordLine(sample, line));
}

// The record file only grows: a recorder killed at any moment leaves the
// header and every line it finished whole, the lines in their order.
TEST_F(FileAccess, KilledRecorderLeavesOnlyWholeLines) {
  const std::string path = (dir_ / "RECORD.DAT").string();
  const std::string header = FormatRecordHeader({});
  std::mt19937 random(5);
  int lines = 0;
  for (int round = 0; round < 300; ++round) {
    ASSERT_EQ(Told(CreateRecordFile(path, header)), "done");
    int n = 0;
    const pid_t child = StartWriter([&] {
      const std::string line = RecordLine(n++);
      (void)AppendRecordLine(path, line);
    });
    ASSERT_GE(child, 0);
    usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(random));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);

    const std::string text = ReadText(path);
    ASSERT_EQ(text.compare(0, header.size(), header), 0) << round;
    size_t at = header.size();
    int whole = 0;
    for (std::string line; at < text.size(); at += line.size(), ++whole) {
      line = RecordLine(whole);
      if (text.compare(at, line.size(), line) != 0) break;
    }
    // Only the line being written when the kill came may be cut short: the
    // system can stop a write between two pages of the file.
    const std::string rest = text.substr(std::min(at, text.size()));
    EXPECT_EQ(RecordLine(whole).compare(0, rest.size(), rest), 0)
        << "round " << round << ": a torn line after " << whole;
    lines += whole;
  }
  // The figure shows the kills fell into the loop, not before it.
  std::printf("lines written before 300 kills: %d\n", lines);
}

// The same for the program's own writer of parameter files.
TEST_F(FileAccess, KilledParameterFileWriterLeavesAReadableSet) {
  const std::string path = (dir_ / "para.ini").string();
  ParameterSet first;
  first.power = 1;
  first.ledSource = 1;
  ASSERT_TRUE(WriteParaFile(first, path).ok());
  std::mt19937 random(4);
  for (int round = 0; round < 200; ++round) {
    ParameterSet set;
    uint16_t n = 1;
    const pid_t child = StartWriter([&] {
      ++n;
      set.power = n;
      set.ledSource = n;  // first and last item of a file agree
      (void)WriteParaFile(set, path);
    });
    ASSERT_GE(child, 0);
    usleep(std::uniform_int_distribution<useconds_t>(0, 2000)(random));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ParameterSet read;
    read.ledSource = 1;
    ASSERT_TRUE(ReadParaFile(read, path).ok()) << round;
    EXPECT_EQ(read.power, read.ledSource) << round;
  }
}

}  // namespace
}  // namespace torix

namespace torix {
namespace {

// One file under two names is one file: links, a "..", a file not made yet.
TEST(SameFile, NamesOfOneFileAgree) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("same_file_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "sub");
  std::ofstream(dir / "LineView.ini") << "x";
  fs::create_symlink(dir / "LineView.ini", dir / "alias.ini");
  fs::create_symlink(dir / "later.ini", dir / "to-later.ini");
  const struct {
    fs::path a, b;
    bool same;
  } cases[] = {
      {dir / "LineView.ini", dir / "LineView.ini", true},
      {dir / "alias.ini", dir / "LineView.ini", true},
      {dir / "sub" / ".." / "LineView.ini", dir / "LineView.ini", true},
      {dir / "later.ini", dir / "sub" / ".." / "later.ini", true},  // neither there yet
      {dir / "to-later.ini", dir / "later.ini", true},
      {dir / "lineview.ini", dir / "LineView.ini", false},
      {dir / "sub" / "LineView.ini", dir / "LineView.ini", false},
      {dir / "other.ini", dir / "LineView.ini", false},
  };
  for (const auto& c : cases) EXPECT_EQ(SameFile(c.a.string(), c.b.string()), c.same) << c.a << " " << c.b;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace torix
