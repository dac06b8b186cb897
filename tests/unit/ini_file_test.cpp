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

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class IniFileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("ini_file_test_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
            std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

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
  std::function<void(IniText&)> puts;
  std::string text;
};

TEST(IniWriter, WritesTheExactText) {
  const std::string v80(80, 'a');
  const std::string v200 = std::string(80, 'a') + std::string(80, 'b') + std::string(40, 'c');
  const std::vector<WriteCase> cases = {
      {"negative int, unquoted", [](IniText& i) { Ini_PutInt(i, "PARA", "Power", -5); },
       "[PARA]\r\nPower = -5\r\n\r\n"},
      {"doubles as %.16g",
       [](IniText& i) {
         Ini_PutDouble(i, "C", "a", 0.125);
         Ini_PutDouble(i, "C", "b", 125.0);
         Ini_PutDouble(i, "C", "c", 1.0 / 3.0);
         Ini_PutDouble(i, "C", "d", 1e20);
       },
       "[C]\r\na = 0.125\r\nb = 125\r\nc = 0.3333333333333333\r\nd = 1e+20\r\n\r\n"},
      {"string escapes",
       [](IniText& i) { Ini_PutString(i, "S", "t", "a\"b\\c\td\ne\rf\x01g\x7f" "h\xc3\xa9"); },
       "[S]\r\nt = \"a\\\"b\\\\c\\td\\ne\\rf\\x01g\\x7fh\xc3\xa9\"\r\n\r\n"},
      {"empty string", [](IniText& i) { Ini_PutString(i, "S", "t", ""); },
       "[S]\r\nt = \"\"\r\n\r\n"},
      {"a put of the same tag replaces the first in its place, names trimmed",
       [](IniText& i) {
         Ini_PutInt(i, " A ", " Power ", 1);
         Ini_PutInt(i, "A", "Mode", 2);
         Ini_PutInt(i, "B", "x", 3);
         Ini_PutInt(i, "a", "POWER", 4);
       },
       "[A]\r\nPOWER = 4\r\nMode = 2\r\n\r\n[B]\r\nx = 3\r\n\r\n"},
      {"80 characters stay on one line", [&](IniText& i) { Ini_PutString(i, "S", "t", v80); },
       "[S]\r\nt = \"" + v80 + "\"\r\n\r\n"},
      {"200 characters go out as three numbered pieces",
       [&](IniText& i) { Ini_PutString(i, "S", "t", v200); },
       "[S]\r\nt Line0001 = \"" + std::string(80, 'a') + "\"\r\nt Line0002 = \"" +
           std::string(80, 'b') + "\"\r\nt Line0003 = \"" + std::string(40, 'c') +
           "\"\r\n\r\n"},
  };
  for (const auto& c : cases) {
    IniText ini;
    c.puts(ini);
    EXPECT_EQ(Ini_FormatText(ini), c.text) << c.name;
  }
}

TEST_F(IniFileOnDisk, WriteGoesThroughATemporaryFileAndLeavesNoneBehind) {
  IniText ini;
  Ini_PutInt(ini, "S", "a", 1);
  const fs::path target = dir_ / "out.ini";
  WriteBytes(target, "old");
  WriteBytes(dir_ / "ini$$0", "someone else's");  // a name already taken is never reused

  ASSERT_EQ(Ini_WriteToFile(ini, target.string()), kIniOk);
  EXPECT_EQ(ReadText(target), "[S]\r\na = 1\r\n\r\n");
  EXPECT_EQ(ReadText(dir_ / "ini$$0"), "someone else's");
  EXPECT_EQ(Entries().size(), 2u);
}

TEST_F(IniFileOnDisk, FailedWriteLeavesTheOldTargetAndNoTemporaryFile) {
  IniText ini;
  Ini_PutInt(ini, "S", "a", 1);
  // A directory in the target's place cannot be replaced by a file.
  const fs::path target = dir_ / "taken";
  fs::create_directories(target / "inner");
  EXPECT_LT(Ini_WriteToFile(ini, target.string()), 0);
  EXPECT_TRUE(fs::is_directory(target / "inner"));
  EXPECT_EQ(Entries(), std::vector<std::string>{"taken"});

  EXPECT_LT(Ini_WriteToFile(ini, (dir_ / "missing" / "out.ini").string()), 0);
}

// ------------------------------------------------------------------ reader

struct ReadCase {
  const char* name;
  std::string text;
  const char* section;
  const char* tag;
  int result;           // of Ini_GetStringIntoBuffer
  std::string value;    // unescaped
};

TEST(IniReader, LineRules) {
  const std::vector<ReadCase> cases = {
      {"blanks around everything, other letter case", "  [ para ]  \r\n   power   =   1000   \r\n",
       "PARA", "Power", 1, "1000"},
      {"a tag with = but no value is ignored", "[S]\nA =   \nA = 5\n", "S", "A", 1, "5"},
      {"a line without = is ignored", "[S]\nA 7\n", "S", "A", 0, ""},
      {"the value may hold =", "[S]\nA = x=y\n", "S", "A", 1, "x=y"},
      {"an empty tag is ignored", "[S]\n = 4\n", "S", "", 0, ""},
      {"items before the first section are dropped", "A = 1\n[S]\n", "S", "A", 0, ""},
      {"comments are skipped", "[S]\n  ;A = 1\nA = 2\n", "S", "A", 1, "2"},
      {"text after ] makes no section", "[S]\n[T] x = 2\n", "S", "[T] x", 1, "2"},
      {"empty brackets make no section", "[S]\n[  ]\nB = 2\n", "S", "B", 1, "2"},
      {"blanks after ] still make a section", "[S]\n[T]  \t\nB = 2\n", "T", "B", 1, "2"},
      {"first item of a tag wins", "[S]\nPolarity = 0\nPolarity = 1\n", "S", "Polarity", 1, "0"},
      {"first section of a name wins", "[S]\nA = 1\n[s]\nA = 2\nB = 3\n", "S", "B", 0, ""},
      {"quotes are removed", "[S]\nA = \" x \"\n", "S", "A", 1, " x "},
      {"a lone quote stays", "[S]\nA = \"\n", "S", "A", 1, "\""},
      {"LF only", "[S]\nX = 1\nA = 2\n", "S", "A", 1, "2"},
      {"CR only", "[S]\rX = 1\rA = 2\r", "S", "A", 1, "2"},
      {"LF CR", "[S]\n\rX = 1\n\rA = 2\n\r", "S", "A", 1, "2"},
      {"a zero byte ends a line", "[S]\0A = 2"s, "S", "A", 1, "2"},
      {"no line end at the end", "[S]\nA = 2", "S", "A", 1, "2"},
      {"a line keeps 1024 characters", "[S]\nA = " + std::string(1100, 'x') + "\n", "S", "A", 1,
       std::string(1020, 'x')},
      {"unescaping", "[S]\nA = \"\\\"q\\\\\\r\\t\\n\\x41\\x4G\\z\\\"\n", "S", "A", 1,
       "\"q\\\r\t\nAx4Gz\\"},
  };
  for (const auto& c : cases) {
    IniText ini;
    Ini_ParseText(ini, c.text);
    std::string value = "stale";
    EXPECT_EQ(Ini_GetStringIntoBuffer(ini, c.section, c.tag, &value, 2048), c.result) << c.name;
    EXPECT_EQ(value, c.value) << c.name;
  }
}

// Where each section and item stood, and every line the forgiving reader
// passed over, for readers that must name the line.
TEST(IniReader, ReportsLinesOfSectionsItemsAndSkippedLines) {
  IniText ini;
  std::vector<IniSkippedLine> skipped;
  Ini_ParseText(ini,
                "\xEF\xBB\xBF"                // a byte-order mark is no line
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
  Ini_ParseText(plain, Ini_FormatText(ini));
  EXPECT_EQ(Ini_FormatText(plain), Ini_FormatText(ini));
}

TEST(IniReader, NumberedPiecesJoinIntoOneItem) {
  IniText ini;
  Ini_ParseText(ini,
                "[S]\n"
                "A Line0001 = \"ab\"\nA Line0002 = \"cd\"\nA Line0003 = \"e\"\n"
                "B Line1 = f\nB Line2 = g\n"
                "D = plain\n"
                "C Line0002 = lone\n");
  EXPECT_EQ(Ini_ItemTags(ini, "s"), (std::vector<std::string>{"A", "B", "D", "C Line0002"}));
  const std::vector<std::pair<const char*, const char*>> expected = {
      {"A", "abcde"}, {"B", "fg"}, {"D", "plain"}, {"C Line0002", "lone"}};
  for (const auto& [tag, value] : expected) {
    std::string text;
    EXPECT_EQ(Ini_GetStringIntoBuffer(ini, "S", tag, &text, 100), 1) << tag;
    EXPECT_EQ(text, value) << tag;
  }
}

TEST(IniReader, GetIntHasThreeResults) {
  struct IntCase {
    const char* value;  // nullptr: the item is missing
    int result;
    int32_t out;
  };
  const std::vector<IntCase> cases = {
      {"12", 1, 12},           {"+7", 1, 7},         {"-2147483648", 1, INT32_MIN},
      {"2147483647", 1, INT32_MAX},                  {"\"42\"", 1, 42},
      {"\" 42 \"", 1, 42},     {"2147483648", kIniNotAnInteger, -9},
      {"-2147483649", kIniNotAnInteger, -9},         {"4x", kIniNotAnInteger, -9},
      {"\"\"", kIniNotAnInteger, -9},                {"+", kIniNotAnInteger, -9},
      {"1 2", kIniNotAnInteger, -9},                 {"--1", kIniNotAnInteger, -9},
      {"0x10", kIniNotAnInteger, -9},                {nullptr, 0, -9},
  };
  for (const auto& c : cases) {
    IniText ini;
    Ini_ParseText(ini, std::string("[PARA]\nOther = 1\n") +
                           (c.value ? std::string("Average = ") + c.value + "\n" : ""));
    int32_t out = -9;
    EXPECT_EQ(Ini_GetInt(ini, "PARA", "Average", &out), c.result) << (c.value ? c.value : "-");
    EXPECT_EQ(out, c.out) << (c.value ? c.value : "-");
  }
  IniText ini;
  int32_t out = -9;
  EXPECT_EQ(Ini_GetInt(ini, "PARA", "Average", &out), 0);
}

TEST(IniReader, StringBufferSizeCountsTheTerminatingZero) {
  IniText ini;
  Ini_PutString(ini, "S", "a", "abcdef");
  std::string text = "stale";
  EXPECT_EQ(Ini_GetStringIntoBuffer(ini, "S", "a", &text, 4), 1);
  EXPECT_EQ(text, "abc");
  EXPECT_EQ(Ini_GetStringIntoBuffer(ini, "S", "a", &text, 1), 1);
  EXPECT_EQ(text, "");
  text = "stale";
  EXPECT_EQ(Ini_GetStringIntoBuffer(ini, "S", "missing", &text, 10), 0);
  EXPECT_EQ(text, "");
  EXPECT_EQ(Ini_GetStringIntoBuffer(ini, "S", "a", &text, 0), kIniBadArgument);
  EXPECT_EQ(Ini_GetStringIntoBuffer(ini, "S", "a", nullptr, 10), kIniBadArgument);
}

TEST_F(IniFileOnDisk, UnreadableFileLeavesTheObjectAsItWas) {
  IniText ini;
  Ini_PutInt(ini, "S", "a", 1);
  EXPECT_LT(Ini_ReadFromFile(ini, (dir_ / "missing.ini").string()), 0);
  EXPECT_LT(Ini_ReadFromFile(ini, dir_.string()), 0);
  EXPECT_EQ(Ini_FormatText(ini), "[S]\r\na = 1\r\n\r\n");
}

// ------------------------------------------------------------------ round trip

TEST_F(IniFileOnDisk, EveryValueSurvivesAWriteAndARead) {
  // Escapes straddling the piece boundaries: runs of quotes double in length.
  std::vector<std::string> texts = {"", " padded ", "\xc3\xa9t\xc3\xa9", std::string(512, '7')};
  std::string allBytes;
  for (int c = 0; c < 256; ++c) allBytes += static_cast<char>(c);
  texts.push_back(allBytes);
  for (size_t n = 38; n <= 42; ++n) texts.push_back("x" + std::string(n, '"') + "\\\t");

  IniText out;
  for (size_t i = 0; i < texts.size(); ++i) {
    Ini_PutString(out, "STRINGS", "t" + std::to_string(i), texts[i]);
  }
  Ini_PutInt(out, "NUMBERS", "min", INT32_MIN);
  Ini_PutDouble(out, "NUMBERS", "slope", 2048000.0 / 16384.0);
  const fs::path path = dir_ / "round.ini";
  ASSERT_EQ(Ini_WriteToFile(out, path.string()), kIniOk);

  IniText in;
  ASSERT_EQ(Ini_ReadFromFile(in, path.string()), kIniOk);
  for (size_t i = 0; i < texts.size(); ++i) {
    std::string text;
    EXPECT_EQ(Ini_GetStringIntoBuffer(in, "strings", "T" + std::to_string(i), &text, 4096), 1);
    EXPECT_EQ(text, texts[i]) << "text " << i;
  }
  int32_t min = 0;
  EXPECT_EQ(Ini_GetInt(in, "NUMBERS", "min", &min), 1);
  EXPECT_EQ(min, INT32_MIN);
  std::string slope;
  Ini_GetStringIntoBuffer(in, "NUMBERS", "slope", &slope, 64);
  EXPECT_EQ(slope, "125");
  EXPECT_EQ(Ini_FormatText(in), Ini_FormatText(out));
}

}  // namespace
}  // namespace torix
