/*
 * Pins down the exact text of a record file and the way it reaches the disk. The header and the
 * sample lines are formatted in memory first and compared as strings, down to tabs and CR LF.
 * Creating a file and appending to it are then tried on a real directory, including the errors
 * they return. Lengths are stored in micrometres and printed in millimetres, while the slope is
 * stored in units of 1/16384 um per pixel.
 */
#include "monitor/record_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/file_access.h"
#include "support/file_text.h"

namespace torix {
namespace {

using testing::ReadText;

// Takes the line by its returned size, so nothing depends on a terminator in the buffer.
std::string Line(const RecordSample& s) {
  char out[kRecordLineCapacity];
  const size_t size = FormatRecordLine(s, out);
  return std::string(out, size);
}

TEST(RecordFile, HeaderByteForByte) {
  // 2048000 / 16384 = 125 um per pixel. The date is written month first and padded with zeros, so
  // 7 March becomes 03-07, and the micro sign is the single byte 0xB5.
  RecordHeaderValues v;
  v.start = {2016, 3, 7, 9, 5, 2};
  v.intervalS = 0.1;
  v.sampleCount = 32000;
  v.umSlope = 2048000;           // 125 um per pixel
  v.objectDistanceUm = 1000000;  // 1000 mm
  v.fieldSizeUm = 127500;        // 127.5 mm
  const std::string expected =
      "DATE:\t03-07-2016\r\n"
      "TIME:\t09:05:02\r\n"
      "TIME-INCREMENT[s]:\t0.1\r\n"
      "NUMBER OF SAMPLES:\t32000\r\n"
      "SLOPE-VALUE [\xB5m/pixel]:\t125\r\n"
      "OBJECT-DISTANCE [mm]:\t1000\r\n"
      "FIELD-SIZE [mm]:\t127.5\r\n"
      "TIME\t\tM-VALUE\tE-LEFT\tE-RIGHT\tEDGES\tM-VAL[mm]\r\n";
  EXPECT_EQ(FormatRecordHeader(v), expected);
}

TEST(RecordFile, HeaderNumbersArePlainDecimalsWithoutExponent) {
  // The slope text is the stored value over 16384: 8192 gives 0.5, and the largest 32-bit value
  // stays just below 262144.
  struct Case {
    double interval;
    uint32_t slope;
    const char* intervalText;
    const char* slopeText;
  } cases[] = {
      {0.0, 0, "0", "0"},                                    // triggered mode, empty record
      {3600.0, 16384, "3600", "1"},
      {5173.0, 4294967295u, "5173", "262143.99993896484"},  // full 32 bits, unsigned
      {2.5, 8192, "2.5", "0.5"},
  };
  for (const Case& c : cases) {
    RecordHeaderValues v;
    v.intervalS = c.interval;
    v.umSlope = c.slope;
    v.objectDistanceUm = 4294967295u;
    const std::string header = FormatRecordHeader(v);
    // The search includes the label and the line end, so a longer number that merely starts with
    // the expected digits does not pass.
    EXPECT_NE(header.find(std::string("TIME-INCREMENT[s]:\t") + c.intervalText + "\r\n"),
              std::string::npos) << header;
    EXPECT_NE(header.find(std::string("pixel]:\t") + c.slopeText + "\r\n"), std::string::npos)
        << header;
    EXPECT_NE(header.find("OBJECT-DISTANCE [mm]:\t4294967.295\r\n"), std::string::npos);
  }
}

// Millimetres carry six decimals: 25000 um is 25.000000. The third case fills every numeric column
// with its largest value, and the date of the sample never appears in the line.
TEST(RecordFile, DataLineColumns) {
  struct Case {
    RecordSample sample;
    const char* expected;
  } cases[] = {
      {{{2016, 3, 17, 12, 0, 1}, 200, 412, 612, 2, 25000}, "12:00:01\t200\t412\t612\t2\t25.000000\r\n"},
      {{{2016, 3, 17, 0, 0, 0}, 0, 0, 0, 0, 0}, "00:00:00\t0\t0\t0\t0\t0.000000\r\n"},
      {{{2016, 3, 17, 23, 59, 59}, 65535, 65535, 65535, 65535, 4294967295u},
       "23:59:59\t65535\t65535\t65535\t65535\t4294967.295000\r\n"},
      {{{2016, 3, 17, 7, 8, 9}, 1, 2, 3, 1, 1}, "07:08:09\t1\t2\t3\t1\t0.001000\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Line(c.sample), c.expected);
}

TEST(RecordFile, CreateReplacesAppendAddsAndFailuresAreReported) {
  const auto dir = std::filesystem::path(::testing::TempDir()) / "record_file_test";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "RECORD.DAT").string();

  ASSERT_TRUE(CreateRecordFile(path, "old contents").ok());
  // The second text is shorter than the first, so leftovers of "old contents" would show in the
  // comparison below.
  ASSERT_TRUE(CreateRecordFile(path, "head\r\n").ok());
  ASSERT_TRUE(AppendRecordLine(path, "line\r\n").ok());
  EXPECT_EQ(ReadText(path), "head\r\nline\r\n");

  const FileResult missing = CreateRecordFile((dir / "missing" / "RECORD.DAT").string(), "x");
  EXPECT_EQ(missing.error(), FileError::NotWritten);
  // The result's text is the system's own message for the missing directory.
  EXPECT_EQ(missing.text(), std::generic_category().message(ENOENT));
  EXPECT_EQ(AppendRecordLine(dir.string(), "x").error(), FileError::NotRegular);  // a directory
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace torix
