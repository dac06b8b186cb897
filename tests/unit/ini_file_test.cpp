/*
 * Holds the INI text to its rules from both ends: the exact bytes the writer puts out, the lines
 * and values the reader accepts, and then both against each other through a file. Rules that
 * differ only by input are rows of a table run in one loop, and the row's name or input goes into
 * the failure message. The tests that touch the disk share a fixture that gives each an empty
 * directory of its own, so they can check what a write leaves behind by listing it.
 */
#include "platform/ini_file.h"
#include "support/file_text.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

namespace torix {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;

using namespace std::string_literals;

// Binary mode keeps line ends as given. The stream is a temporary that closes at the end of the
// statement, so the bytes are in the file before the caller goes on.
void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The directory's name holds the test's name and the process id, so tests run side by side in
// several processes do not meet in one directory.
class IniFileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("ini_file_test_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
            std::to_string(::getpid()));
    // Clears what an aborted run with the same process id may have left; a directory that does not
    // exist is no error here.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The order of a directory listing is unspecified, so compare the whole list only where one
  // entry is expected, and otherwise the count.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    return names;
  }

  fs::path dir_;
};

// ------------------------------------------------------------------ writer

struct WriteCase {
  const char* name;
  // Fills an empty IniText. It is a function because rows differ in the kind, number and order of
  // their puts.
  std::function<void(IniText&)> puts;
  // The whole output, with CR LF line ends and the blank line that closes each section.
  std::string text;
};

TEST(IniWriter, WritesTheExactText) {
  const std::string v80(80, 'a');
  // A different letter for each piece, so a cut one character off shows in the text.
  const std::string v200 = std::string(80, 'a') + std::string(80, 'b') + std::string(40, 'c');
  const std::vector<WriteCase> cases = {
      {"negative int, unquoted", [](IniText& i) { i.PutInt("PARA", "Power", -5); },
       "[PARA]\r\nPower = -5\r\n\r\n"},
      {"doubles as %.16g",
       [](IniText& i) {
         i.PutDouble("C", "a", 0.125);
         i.PutDouble("C", "b", 125.0);
         // A third has no end in decimal, so this row shows the cut at 16 significant digits.
         i.PutDouble("C", "c", 1.0 / 3.0);
         i.PutDouble("C", "d", 1e20);
       },
       "[C]\r\na = 0.125\r\nb = 125\r\nc = 0.3333333333333333\r\nd = 1e+20\r\n\r\n"},
      {"string escapes",
       [](IniText& i) { i.PutString("S", "t", "a\"b\\c\td\ne\rf\x01g\x7f" "h\xc3\xa9"); },
       "[S]\r\nt = \"a\\\"b\\\\c\\td\\ne\\rf\\x01g\\x7fh\xc3\xa9\"\r\n\r\n"},
      {"empty string", [](IniText& i) { i.PutString("S", "t", ""); },
       "[S]\r\nt = \"\"\r\n\r\n"},
      {"a put of the same tag replaces the first in its place, names trimmed",
       [](IniText& i) {
         // Names match without blanks and letter case, so the fourth put finds the first item. It
         // keeps that item's place before Mode but brings its own spelling, POWER, while the
         // section stays "A".
         i.PutInt(" A ", " Power ", 1);
         i.PutInt("A", "Mode", 2);
         i.PutInt("B", "x", 3);
         i.PutInt("a", "POWER", 4);
       },
       "[A]\r\nPOWER = 4\r\nMode = 2\r\n\r\n[B]\r\nx = 3\r\n\r\n"},
      {"80 characters stay on one line", [&](IniText& i) { i.PutString("S", "t", v80); },
       "[S]\r\nt = \"" + v80 + "\"\r\n\r\n"},
      {"200 characters go out as three numbered pieces",
       [&](IniText& i) { i.PutString("S", "t", v200); },
       "[S]\r\nt Line0001 = \"" + std::string(80, 'a') + "\"\r\nt Line0002 = \"" +
           std::string(80, 'b') + "\"\r\nt Line0003 = \"" + std::string(40, 'c') +
           "\"\r\n\r\n"},
  };
  for (const auto& c : cases) {
    IniText ini;
    c.puts(ini);
    EXPECT_EQ(ini.FormatText(), c.text) << c.name;
  }
}

TEST_F(IniFileOnDisk, WriteGoesThroughATemporaryFileAndLeavesNoneBehind) {
  IniText ini;
  ini.PutInt("S", "a", 1);
  const fs::path target = dir_ / "out.ini";
  // The target exists already, so the write has to replace a file and not merely create one.
  WriteBytes(target, "old");
  WriteBytes(dir_ / "ini$$0", "someone else's");  // a name already taken is never reused

  ASSERT_TRUE(ini.WriteToFile(target.string()).ok());
  EXPECT_EQ(ReadText(target), "[S]\r\na = 1\r\n\r\n");
  EXPECT_EQ(ReadText(dir_ / "ini$$0"), "someone else's");
  // The target and the foreign file; a temporary file left behind would be a third.
  EXPECT_EQ(Entries().size(), 2u);
}

TEST_F(IniFileOnDisk, FailedWriteLeavesTheOldTargetAndNoTemporaryFile) {
  IniText ini;
  ini.PutInt("S", "a", 1);
  // A directory in the target's place cannot be replaced by a file.
  const fs::path target = dir_ / "taken";
  // The inner directory gives the target some content, so the check below would notice if the
  // failed write had removed it.
  fs::create_directories(target / "inner");
  EXPECT_EQ(ini.WriteToFile(target.string()).error(), FileError::NotRegular);
  EXPECT_TRUE(fs::is_directory(target / "inner"));
  EXPECT_EQ(Entries(), std::vector<std::string>{"taken"});

  // Without a parent directory no file can be created, which is reported as NotWritten; NotRegular
  // is for a target that exists but is no file.
  EXPECT_EQ(ini.WriteToFile((dir_ / "missing" / "out.ini").string()).error(), FileError::NotWritten);
}

// ------------------------------------------------------------------ reader

struct ReadCase {
  const char* name;
  std::string text;
  const char* section;
  const char* tag;
  // False where the reader must have dropped the line; `value` is then empty, since the loop reads
  // value() of a failed result too.
  bool found;
  std::string value;    // unescaped
};

// Two rows need counting. In the long line "A = " takes 4 of the 1024 characters, which leaves
// 1020 of the 1100 x. In the unescaping row the outer quotes go first, so the final \" loses its
// quote and a single backslash remains, which is kept; \x41 becomes A, while \x4G and \z are no
// known escapes and lose only their backslash.
TEST(IniReader, LineRules) {
  // Ignored lines do not count for the rule that the first item wins: "A =" without a value leaves
  // the place free for "A = 5". A repeated section is dropped whole, so B under the second [s] is
  // not found even though the first has no B.
  const std::vector<ReadCase> cases = {
      {"blanks around everything, other letter case", "  [ para ]  \r\n   power   =   1000   \r\n",
       "PARA", "Power", true, "1000"},
      {"a tag with = but no value is ignored", "[S]\nA =   \nA = 5\n", "S", "A", true, "5"},
      {"a line without = is ignored", "[S]\nA 7\n", "S", "A", false, ""},
      {"the value may hold =", "[S]\nA = x=y\n", "S", "A", true, "x=y"},
      {"an empty tag is ignored", "[S]\n = 4\n", "S", "", false, ""},
      {"items before the first section are dropped", "A = 1\n[S]\n", "S", "A", false, ""},
      {"comments are skipped", "[S]\n  ;A = 1\nA = 2\n", "S", "A", true, "2"},
      {"text after ] makes no section", "[S]\n[T] x = 2\n", "S", "[T] x", true, "2"},
      {"empty brackets make no section", "[S]\n[  ]\nB = 2\n", "S", "B", true, "2"},
      {"blanks after ] still make a section", "[S]\n[T]  \t\nB = 2\n", "T", "B", true, "2"},
      {"first item of a tag wins", "[S]\nPolarity = 0\nPolarity = 1\n", "S", "Polarity", true, "0"},
      {"first section of a name wins", "[S]\nA = 1\n[s]\nA = 2\nB = 3\n", "S", "B", false, ""},
      {"quotes are removed", "[S]\nA = \" x \"\n", "S", "A", true, " x "},
      {"a lone quote stays", "[S]\nA = \"\n", "S", "A", true, "\""},
      {"LF only", "[S]\nX = 1\nA = 2\n", "S", "A", true, "2"},
      {"CR only", "[S]\rX = 1\rA = 2\r", "S", "A", true, "2"},
      {"LF CR", "[S]\n\rX = 1\n\rA = 2\n\r", "S", "A", true, "2"},
      {"a zero byte ends a line", "[S]\0A = 2"s, "S", "A", true, "2"},
      {"no line end at the end", "[S]\nA = 2", "S", "A", true, "2"},
      {"a line keeps 1024 characters", "[S]\nA = " + std::string(1100, 'x') + "\n", "S", "A", true,
       std::string(1020, 'x')},
      {"unescaping", "[S]\nA = \"\\\"q\\\\\\r\\t\\n\\x41\\x4G\\z\\\"\n", "S", "A", true,
       "\"q\\\r\t\nAx4Gz\\"},
  };
  for (const auto& c : cases) {
    IniText ini;
    ini.ParseText(c.text);
    const Result<std::string, IniValueError> value = ini.GetString(c.section, c.tag);
    EXPECT_EQ(value.ok(), c.found) << c.name;
    EXPECT_EQ(value.value(), c.value) << c.name;
  }
}

// Where each section and item stood, and every line the forgiving reader
// passed over, for readers that must name the line.
TEST(IniReader, ReportsLinesOfSectionsItemsAndSkippedLines) {
  IniText ini;
  std::vector<IniSkippedLine> skipped;
  // The s suffix applies to the joined literal it ends, so the zero byte after "F = 6" stays in
  // the text instead of ending it.
  ini.ParseText("\xEF\xBB\xBF"                // a byte-order mark is no line
                "A = 1\r\n"                  // 1: before any section
                "; note\r\n"                 // 2: a comment is no fault
                "\r\n"                       // 3
                "  [ S ]  \n\r"              // 4: LF CR ends one line
                "B = 2\n"                     // 5
                "C Line0001 = x\n"            // 6: pieces keep the first piece's line
                "C Line0002 = y\n"            // 7
                "junk\n"                      // 8
                " = 3\n"                      // 9
                "D =  \n"                     // 10
                "[T]\n"                       // 11
                "E = " + std::string(1100, 'e') + "\n"  // 12: cut, and kept
                "F = 6\0"s                    // 13: ends in a zero byte
                "[  ]\n",                     // 14: no section
                &skipped);
  // An ASSERT, because the lines below index both sections.
  ASSERT_EQ(ini.sections.size(), 2u);
  EXPECT_EQ(ini.sections[0].line, 4);
  EXPECT_EQ(ini.sections[1].line, 11);
  std::vector<std::pair<std::string, int>> items;
  for (const IniSection& section : ini.sections) {
    for (const IniItem& item : section.items) items.emplace_back(item.tag, item.line);
  }
  EXPECT_EQ(items,
            (std::vector<std::pair<std::string, int>>{{"B", 5}, {"C", 6}, {"E", 12}, {"F", 13}}));

  using P = IniLineProblem;
  // The text is the tag where the line has one to name, and the trimmed line where it is neither
  // section nor item; for the other problems it is empty.
  const std::vector<std::tuple<int, P, std::string>> expected = {
      {1, P::BeforeSection, "A"}, {8, P::NotSectionOrItem, "junk"}, {9, P::NoTag, ""},
      {10, P::NoValue, "D"},      {12, P::TooLong, ""},             {13, P::ZeroByte, ""},
      {14, P::NotSectionOrItem, "[  ]"},
  };
  std::vector<std::tuple<int, P, std::string>> got;
  for (const IniSkippedLine& s : skipped) got.emplace_back(s.line, s.problem, s.text);
  EXPECT_EQ(got, expected);

  // Without a list the reader reads the same.
  IniText plain;
  // E holds 1020 characters after the cut, so it is written as 13 numbered pieces and must join
  // again to give the same text.
  plain.ParseText(ini.FormatText());
  EXPECT_EQ(plain.FormatText(), ini.FormatText());
}

// Pieces join from number 1 upwards, and the number needs no leading zeros. A piece without a
// first one, like "C Line0002", stays an ordinary item under its full tag.
TEST(IniReader, NumberedPiecesJoinIntoOneItem) {
  IniText ini;
  ini.ParseText("[S]\n"
                "A Line0001 = \"ab\"\nA Line0002 = \"cd\"\nA Line0003 = \"e\"\n"
                "B Line1 = f\nB Line2 = g\n"
                "D = plain\n"
                "C Line0002 = lone\n");
  EXPECT_EQ(ini.ItemTags("s"), (std::vector<std::string>{"A", "B", "D", "C Line0002"}));
  const std::vector<std::pair<const char*, const char*>> expected = {
      {"A", "abcde"}, {"B", "fg"}, {"D", "plain"}, {"C Line0002", "lone"}};
  for (const auto& [tag, value] : expected) {
    const Result<std::string, IniValueError> text = ini.GetString("S", tag);
    EXPECT_TRUE(text.ok()) << tag;
    EXPECT_EQ(text.value(), value) << tag;
  }
}

// A number must fill the whole value: a sign and blanks at the ends are accepted, even inside
// quotes, but blanks between digits are not. One past either end of the int32 range is refused,
// not wrapped or clamped.
TEST(IniReader, GetIntHasThreeResults) {
  using enum IniValueError;
  struct IntCase {
    const char* value;  // nullptr: the item is missing
    IniValueError result;
    // No row has -9 as a valid value, so it can stand for a result without a number.
    int32_t out;  // -9: none
  };
  const std::vector<IntCase> cases = {
      {"12", None, 12},           {"+7", None, 7},         {"-2147483648", None, INT32_MIN},
      {"2147483647", None, INT32_MAX},                  {"\"42\"", None, 42},
      {"\" 42 \"", None, 42},     {"2147483648", NotAnInteger, -9},
      {"-2147483649", NotAnInteger, -9},         {"4x", NotAnInteger, -9},
      {"\"\"", NotAnInteger, -9},                {"+", NotAnInteger, -9},
      {"1 2", NotAnInteger, -9},                 {"--1", NotAnInteger, -9},
      {"0x10", NotAnInteger, -9},                {nullptr, Missing, -9},
  };
  for (const auto& c : cases) {
    IniText ini;
    // "Other" keeps the section filled, so the nullptr row tests a missing item in a section that
    // exists; the check after the loop covers a missing section.
    ini.ParseText(std::string("[PARA]\nOther = 1\n") +
                           (c.value ? std::string("Average = ") + c.value + "\n" : ""));
    const Result<int32_t, IniValueError> got = ini.GetInt("PARA", "Average");
    EXPECT_EQ(got.error(), c.result) << (c.value ? c.value : "-");
    EXPECT_EQ(got ? got.value() : -9, c.out) << (c.value ? c.value : "-");
  }
  EXPECT_EQ(IniText().GetInt("PARA", "Average").error(), Missing);
}

// A text longer than the limit is cut and still counts as read: 3 leaves "abc", and 0 leaves an
// empty text without an error. Only a missing item gives an error.
TEST(IniReader, StringsAreCutToTheFieldLength) {
  IniText ini;
  ini.PutString("S", "a", "abcdef");
  const struct {
    const char* tag;
    size_t maxLength;
    IniValueError result;
    const char* text;
  } cases[] = {
      {"a", 3, IniValueError::None, "abc"},
      {"a", 0, IniValueError::None, ""},
      {"a", 6, IniValueError::None, "abcdef"},
      {"missing", 10, IniValueError::Missing, ""},
  };
  for (const auto& c : cases) {
    const Result<std::string, IniValueError> text = ini.GetString("S", c.tag, c.maxLength);
    EXPECT_EQ(text.error(), c.result) << c.tag << " " << c.maxLength;
    EXPECT_EQ(text.value(), c.text) << c.tag << " " << c.maxLength;
  }
}

// The item put beforehand must survive both failures, so a failed read may not clear the object
// first.
TEST_F(IniFileOnDisk, UnreadableFileLeavesTheObjectAsItWas) {
  IniText ini;
  ini.PutInt("S", "a", 1);
  EXPECT_EQ(ini.ReadFromFile((dir_ / "missing.ini").string()).error(), FileError::Missing);
  EXPECT_EQ(ini.ReadFromFile(dir_.string()).error(), FileError::NotRegular);
  EXPECT_EQ(ini.FormatText(), "[S]\r\na = 1\r\n\r\n");
}

// ------------------------------------------------------------------ round trip

TEST_F(IniFileOnDisk, EveryValueSurvivesAWriteAndARead) {
  // Escapes straddling the piece boundaries: runs of quotes double in length.
  std::vector<std::string> texts = {"", " padded ", "\xc3\xa9t\xc3\xa9", std::string(512, '7')};
  // Holds the zero byte, CR and LF, each of which would end the line if written unescaped.
  std::string allBytes;
  for (int c = 0; c < 256; ++c) allBytes += static_cast<char>(c);
  texts.push_back(allBytes);
  // The escaped text is cut at 80 characters, and each length puts a two-character escape on
  // positions 80 and 81. With 38 quotes, x and the quotes take 77, the backslash 78 and 79, and
  // the tab falls on the cut; with 39 the backslash does, and from 40 on a quote.
  for (size_t n = 38; n <= 42; ++n) texts.push_back("x" + std::string(n, '"') + "\\\t");

  IniText out;
  for (size_t i = 0; i < texts.size(); ++i) {
    out.PutString("STRINGS", "t" + std::to_string(i), texts[i]);
  }
  out.PutInt("NUMBERS", "min", INT32_MIN);
  // Exactly 125, so it reads back as "125" with no digits lost.
  out.PutDouble("NUMBERS", "slope", 2048000.0 / 16384.0);
  const fs::path path = dir_ / "round.ini";
  ASSERT_TRUE(out.WriteToFile(path.string()).ok());

  IniText in;
  ASSERT_TRUE(in.ReadFromFile(path.string()).ok());
  for (size_t i = 0; i < texts.size(); ++i) {
    // Asks in the other letter case than was written, so names must match without case after a
    // trip through the file as well.
    const Result<std::string, IniValueError> text = in.GetString("strings", "T" + std::to_string(i));
    EXPECT_TRUE(text.ok()) << "text " << i;
    EXPECT_EQ(text.value(), texts[i]) << "text " << i;
  }
  const Result<int32_t, IniValueError> min = in.GetInt("NUMBERS", "min");
  EXPECT_TRUE(min.ok());
  // The magnitude of INT32_MIN does not fit a positive int32, so reading the digits first and
  // negating afterwards in 32 bits would fail here.
  EXPECT_EQ(min.value(), INT32_MIN);
  EXPECT_EQ(in.GetString("NUMBERS", "slope").value(), "125");
  // Comparing the whole text also catches a changed order or an extra item, which the lookups
  // above would miss.
  EXPECT_EQ(in.FormatText(), out.FormatText());
}

}  // namespace
}  // namespace torix
