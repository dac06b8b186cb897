/*
 * Checks the way of a parameter set into its INI text and back. Sets are compared through their
 * encoded 60 bytes, so a change in any encoded field shows, not only in the one under test.
 * Reading is forgiving about single values, which are cut, skipped or taken from another spelling,
 * and a separate pass produces notes on those. A file that fails as a whole must leave the
 * caller's set as it was. Every test works in a directory of its own, which the fixture creates
 * and removes.
 */
#include "params/parameter_file.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "params/parameter_file_check.h"
#include "params/parameter_repair.h"
#include "platform/file_access.h"
#include "support/file_text.h"

namespace torix {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;

// Gives each test an empty directory named after it. SetUp clears the directory first as well,
// because a run that was aborted never reached TearDown.
class ParameterFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("para_file_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
  // Writes to the same given.ini on each call, so a later call replaces the text of an earlier
  // one. Binary mode keeps CR, LF and NUL bytes as given, and the temporary stream closes at the
  // end of its statement, so the text is written out before the path is returned.
  std::string WriteText(const std::string& text) const {
    const std::string path = PathOf("given.ini");
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  fs::path dir_;
};

TEST_F(ParameterFile, AllSixtyBytesRoundTripAlsoWithASlopeAboveInt32) {
  std::array<uint8_t, kParameterSetSize> bytes{};
  // 29 is odd, so i * 29 differs modulo 256 for all 60 positions, and so do the bytes: 0xC3, 0xDE
  // and so on. Fields that were swapped or dropped on the way would therefore not compare equal.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(0xC3 ^ (i * 29));
  bytes[59] = 0xF1;  // slope's top byte: the sign bit of a signed 32-bit number
  const ParameterSet written = DecodeParameterSet(bytes.data());
  // With 0xF1 on top the slope is at least 0xF1000000 = 4043309056. The check makes sure that byte
  // 59 really is the slope's top byte; otherwise the round trip would not cover the signed case.
  ASSERT_GT(written.umSlope, 2147483647u);

  const std::string path = PathOf("TORIX-CAMpara.ini");
  ASSERT_TRUE(WriteParaFile(written, path).ok());
  ParameterSet read;
  ASSERT_TRUE(ReadParaFile(read, path).ok());
  EXPECT_EQ(EncodeParameterSet(read), bytes);
}

TEST_F(ParameterFile, WritesOneSectionInFieldOrderWithTheSlopeSigned) {
  ParameterSet set;  // start values
  // 0x80000001 is 2147483649; read as a signed 32-bit number it is 2147483649 - 4294967296 =
  // -2147483647, the text expected below.
  set.umSlope = 0x80000001u;
  const std::string path = PathOf("order.ini");
  ASSERT_TRUE(WriteParaFile(set, path).ok());
  const std::string text = ReadText(path);
  // rfind with position 0 can match only at the start, so nothing may stand before the section
  // line.
  EXPECT_EQ(text.rfind("[PARA]\r\nPower = 1000\r\nPower-Mode = 0\r\n", 0), 0u) << text;
  EXPECT_NE(text.find("\r\nExt-Trigger-Mode = 0\r\nAnalog-Mode = 0\r\nCCD-OP-Mode = 0\r\n"),
            std::string::npos);
  // The slope is the last key, and a blank line follows it.
  EXPECT_NE(text.find("\r\nLED-Source = 3\r\num-Slope = -2147483647\r\n\r\n"), std::string::npos);
}

// One reading case: the file's text, the single field it should affect and that field's value
// afterwards. The member pointer lets one loop serve different 16-bit fields.
struct ReadCase {
  const char* name;
  const char* file;
  uint16_t ParameterSet::*field;
  uint16_t expected;
};

TEST_F(ParameterFile, ReadsForgivinglyWithAlternativeKeysAndLow16Bits) {
  using P = ParameterSet;
  // Values outside 16 bits keep their low bits: 70000 - 65536 = 4464, and -1 becomes 65535. Where
  // two spellings of a key are present, the preferred one wins whichever comes first in the file;
  // the CCD and Int cases put it second, the Ext and Analog cases first.
  const ReadCase cases[] = {
      {"power above 1000 is not repaired here", "[PARA]\nPower = 1200\n", &P::power, 1200},
      {"low 16 bits", "[PARA]\nPower = 70000\n", &P::power, 4464},
      {"negative keeps its low 16 bits", "[PARA]\nPower = -1\n", &P::power, 65535},
      {"zero is taken", "[PARA]\nPolarity = 0\n", &P::polarity, 0},
      // Power = 1000 is the start value: a file needs one parameter to count.
      {"no integer leaves the field", "[PARA]\nAverage = 4x\nPower = 1000\n", &P::average, 1},
      {"empty value leaves the field", "[PARA]\nAverage =\nPower = 1000\n", &P::average, 1},
      {"other section is not read", "[PARAMETER]\nPower = 5\n[PARA]\nAverage = 1\n", &P::power,
       1000},
      {"letter case and blanks", "[ para ]\n  power   =  7 \n", &P::power, 7},
      {"first duplicate counts", "[PARA]\nPolarity = 0\nPolarity = 1\n", &P::polarity, 0},
      {"Ext.Trigger-Mode alone", "[PARA]\nExt.Trigger-Mode = 3\n", &P::extTriggerMode, 3},
      {"Ext-Trigger-Mode wins", "[PARA]\nExt-Trigger-Mode = 4\nExt.Trigger-Mode = 3\n",
       &P::extTriggerMode, 4},
      {"Analog-Out-Mode alone", "[PARA]\nAnalog-Out-Mode = 5\n", &P::analogMode, 5},
      {"Analog-Mode wins", "[PARA]\nAnalog-Mode = 6\nAnalog-Out-Mode = 5\n", &P::analogMode, 6},
      {"CCD-Operation-Mode wins", "[PARA]\nCCD-OP-Mode = 1\nCCD-Operation-Mode = 2\n",
       &P::ccdOpMode, 2},
      {"CCD-OP-Mode alone", "[PARA]\nCCD-OP-Mode = 1\n", &P::ccdOpMode, 1},
      {"Int.Trigger-Mode alone", "[PARA]\nInt.Trigger-Mode = 2\n", &P::intTriggerMode, 2},
      {"Int-Trigger-Mode wins", "[PARA]\nInt.Trigger-Mode = 2\nInt-Trigger-Mode = 1\n",
       &P::intTriggerMode, 1},
  };
  for (const ReadCase& c : cases) {
    const std::string path = WriteText(c.file);
    ParameterSet set;
    // A fresh set with just the one field changed. Comparing the encoded sets then also proves
    // that the text touched no other field.
    ParameterSet expected;
    expected.*c.field = c.expected;
    ASSERT_TRUE(ReadParaFile(set, path).ok()) << c.name;
    EXPECT_EQ(EncodeParameterSet(set), EncodeParameterSet(expected)) << c.name;
  }
}

// Every value the forgiving reading does not take as it stands, with its
// line; what it takes as it stands goes unmentioned.
TEST_F(ParameterFile, NotesEveryValueSkippedOrChanged) {
  IniText ini;
  ini.ParseText("; a hand-edited file\r\n"
                "[para]\r\n"
                "Power = 1200\r\n"                  // repaired
                "Teach-Value = 70000\r\n"           // cut to 16 bits
                "Average = 4x\r\n"                  // no number
                "Powr = 5\r\n"                      // no such key
                "power = 7\r\n"                     // repeated
                "Ext.Trigger-Mode = 3\r\n"          // the other spelling is read later
                "Ext-Trigger-Mode = 2\r\n"
                "CCD-OP-Mode = 1\r\n"               // the other spelling is read later
                "CCD-Operation-Mode = 2\r\n"
                "um-Slope = -5\r\n"                 // the 32 bits as written
                "Polarity = \"1\"\r\n"              // a quoted number is a number
                "[OTHER]\r\nPower = 3\r\n");        // not the parameters
  ParameterSet set;
  ASSERT_GT(GetParaIni(ini, set), 0);
  // The repair has to run before the notes are made: they compare the text with the set as finally
  // used, and only the repair turns the 1200 into the reported 1000. Teach-Value keeps its cut
  // value, 70000 - 65536 = 4464.
  RepairParameterSet(set, 1024);
  // Notes come in file order, with key and value as written. The slope of -5, the quoted Polarity
  // and the [OTHER] section are missing here because they must not produce a note.
  const struct {
    int line;
    const char* key;
    const char* value;
    std::string taken;
  } expected[] = {
      {3, "Power", "1200", "taken as 1000"},
      {4, "Teach-Value", "70000", "taken as 4464"},
      {5, "Average", "4x", "not a whole number, " + std::to_string(ParameterSet{}.average) + " kept"},
      {6, "Powr", "5", "no such parameter, ignored"},
      {7, "power", "7", "repeated, the one on line 3 counts"},
      {8, "Ext.Trigger-Mode", "3", "overridden by Ext-Trigger-Mode on line 9"},
      {10, "CCD-OP-Mode", "1", "overridden by CCD-Operation-Mode on line 11"},
  };
  const std::vector<ParaFileNote> notes = NoteParaItems(ini, set);
  // An ASSERT, since the loop below indexes expected by the position in notes.
  ASSERT_EQ(notes.size(), std::size(expected));
  for (size_t i = 0; i < notes.size(); ++i) {
    EXPECT_EQ(notes[i].line, expected[i].line) << i;
    EXPECT_EQ(notes[i].key, expected[i].key) << i;
    EXPECT_EQ(notes[i].value, expected[i].value) << i;
    EXPECT_EQ(notes[i].taken, expected[i].taken) << i;
  }
}

TEST_F(ParameterFile, SlopeTakesAll32Bits) {
  ParameterSet set;
  ASSERT_TRUE(ReadParaFile(set, WriteText("[PARA]\num-Slope = -2\n")).ok());
  // -2 stored in 32 bits is 4294967296 - 2 = 0xFFFFFFFE.
  EXPECT_EQ(set.umSlope, 0xFFFFFFFEu);
}

TEST_F(ParameterFile, UnreadableFileFailsAndLeavesTheSet) {
  ParameterSet set;
  // 321 differs from the start value 1000, so a failed read that reset the set would be noticed
  // too.
  set.power = 321;
  const auto before = EncodeParameterSet(set);
  EXPECT_EQ(ReadParaFile(set, PathOf("missing.ini")).error(), FileError::Missing);
  EXPECT_EQ(ReadParaFile(set, dir_.string()).error(), FileError::NotRegular);  // a directory is no file
  EXPECT_EQ(EncodeParameterSet(set), before);
}

TEST_F(ParameterFile, FileWithoutASingleParameterIsRefused) {
  std::string utf16;  // a real parameter file saved as UTF-16 by an editor
  // A NUL follows every byte, so the characters of [PARA] no longer stand next to each other.
  for (char c : std::string("\xFF\xFE[PARA]\r\nPower = 300\r\n")) {
    utf16 += c;
    utf16 += '\0';
  }
  // The garbage text needs its explicit length of 16, since it holds NUL bytes that would
  // otherwise end it early. Its literal is split after \x7F because the E of ELF would be read as
  // another hex digit. The last case does hold a valid Power, but its size alone goes beyond
  // kMaxOwnFileBytes.
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"garbage", std::string("\x7F" "ELF\x02\x01\x01\0\0\0=\n[x]\n", 16)},
      {"UTF-16", utf16},
      {"no PARA section", "[OTHER]\nPower = 300\n"},
      {"only unknown keys", "[PARA]\nColour = 3\n"},
      {"no value is an integer", "[PARA]\nPower = high\nAverage = 4x\n"},
      {"larger than any parameter file",
       "[PARA]\nPower = 300\n" + std::string(kMaxOwnFileBytes, ';')},
  };
  for (const auto& c : cases) {
    ParameterSet set;
    set.power = 321;
    const auto before = EncodeParameterSet(set);
    EXPECT_FALSE(ReadParaFile(set, WriteText(c.text)).ok()) << c.name;
    EXPECT_EQ(EncodeParameterSet(set), before) << c.name;
  }
}

// No text editor writes a NUL byte: a file holding one is damaged (a crash
// leaves zero-filled blocks behind), and none of its values can be trusted.
TEST_F(ParameterFile, NulByteRefusesTheWholeFile) {
  const std::string good = "[PARA]\nPower = 300\nAverage = 4\n";
  // The NULs are added as std::string pieces; inside a plain literal the conversion to std::string
  // would stop at the first one.
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"inside a value", "[PARA]\nPower = 3" + std::string(1, '\0') + "00\nAverage = 4\n"},
      {"after a value", "[PARA]\nPower = 300" + std::string(1, '\0') + "\nAverage = 4\n"},
      {"zero-filled end", good + std::string(512, '\0')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ParameterSet set;
    set.power = 321;
    const auto before = EncodeParameterSet(set);
    EXPECT_EQ(ReadParaFile(set, WriteText(c.text)).error(), FileError::BadContent);
    EXPECT_EQ(EncodeParameterSet(set), before);
  }
  // Counter-check: the same text without a NUL is read, so the refusals above come from that byte
  // alone.
  ParameterSet set;
  ASSERT_TRUE(ReadParaFile(set, WriteText(good)).ok());
  EXPECT_EQ(set.power, 300);
}

TEST_F(ParameterFile, UnwritableFileFails) {
  ParameterSet set;
  // The writer does not create missing parent directories, and the failed attempt must leave none
  // behind.
  EXPECT_EQ(WriteParaFile(set, PathOf("no-such-dir/para.ini")).error(), FileError::NotWritten);
  EXPECT_FALSE(fs::exists(PathOf("no-such-dir")));
  // A directory standing where the file should go cannot be replaced.
  fs::create_directories(PathOf("blocked.ini"));
  EXPECT_EQ(WriteParaFile(set, PathOf("blocked.ini")).error(), FileError::NotRegular);
  EXPECT_TRUE(fs::is_directory(PathOf("blocked.ini")));
}

}  // namespace
}  // namespace torix
