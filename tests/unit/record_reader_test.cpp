// Reading record files back: what the recorder writes comes back whole; a
// file cut by a crash keeps its whole lines; anything else is named.
#include "recording/record_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "monitor/record_file.h"

namespace torix {
namespace {

// A header with a slope of 125 um per pixel (125 * 16384 stored) and ten planned samples. An
// interval of 0 stands for triggered mode, where samples have no fixed spacing.
RecordHeaderValues Header(double interval) {
  RecordHeaderValues h;
  h.start = {2016, 3, 17, 12, 0, 0};
  h.intervalS = interval;
  h.sampleCount = 10;
  h.umSlope = 125 * 16384;
  h.objectDistanceUm = 1000000;
  h.fieldSizeUm = 500000;
  return h;
}

// The right edge is placed so that the distance between the edges equals the value: 413 + 613 =
// 1026.
std::string Line(int hour, int minute, int second, uint16_t value, uint32_t um) {
  RecordSample s;
  s.time = {2016, 3, 17, hour, minute, second};
  s.measValue = value;
  s.leftEdge = 413;
  s.rightEdge = static_cast<uint16_t>(413 + value);
  s.edgeCount = 2;
  s.measValueUm = um;
  char out[kRecordLineCapacity];
  // Both arguments are evaluated before the string copies from out, so the buffer is already
  // filled by then.
  return std::string(out, FormatRecordLine(s, out));
}

// What the recorder writes for three timed samples.
std::string ThreeSamples(double interval = 0.5) {
  // The last two samples share the second 12:00:01, as happens at an interval of 0.5 s.
  return FormatRecordHeader(Header(interval)) + Line(12, 0, 0, 613, 76625) +
         Line(12, 0, 1, 614, 76750) + Line(12, 0, 1, 612, 76500);
}

TEST(RecordReader, ReadsWhatTheRecorderWrites) {
  const Recording r = ParseRecordText(ThreeSamples());
  ASSERT_TRUE(r.isRecord) << r.problem;
  EXPECT_TRUE(r.notes.empty());
  EXPECT_FALSE(r.lastLineCut);
  EXPECT_EQ(r.header.date, "03-17-2016");
  EXPECT_EQ(r.header.time, "12:00:00");
  EXPECT_DOUBLE_EQ(r.header.intervalS, 0.5);
  // Ten samples were planned and three are present; the difference is not a problem and adds no
  // note.
  EXPECT_DOUBLE_EQ(r.header.plannedSamples, 10);
  EXPECT_DOUBLE_EQ(r.header.slopeUmPerPixel, 125);
  EXPECT_DOUBLE_EQ(r.header.objectDistanceMm, 1000);
  EXPECT_DOUBLE_EQ(r.header.fieldSizeMm, 500);
  const RecordSamples& s = r.samples;
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s.pixels, (std::vector<double>{613, 614, 612}));
  EXPECT_EQ(s.mm, (std::vector<double>{76.625, 76.75, 76.5}));
  EXPECT_EQ(s.rightEdge[1], 413 + 614);
  EXPECT_EQ(s.edges[2], 2);
  EXPECT_EQ(s.lineNumber, (std::vector<size_t>{9, 10, 11}));
  EXPECT_EQ(FormatClock(s.clockS[1]), "12:00:01");
  // Timed samples come one interval apart, the first one interval after the
  // start: finer than the whole seconds of their time column.
  EXPECT_EQ(s.timeS, (std::vector<double>{0.5, 1.0, 1.5}));
}

TEST(RecordReader, MillimetresReadBackExactlyAsWritten) {
  // The whole 32-bit range of micrometres, as the recorder formats them.
  std::string text = FormatRecordHeader(Header(1.0));
  std::vector<uint32_t> um;
  // Steps through 0, 7, 28, 91 and so on, covering small and large values in few lines. The
  // counter has 64 bits because a 32-bit one would wrap around and never exceed the limit.
  for (uint64_t v = 0; v <= 0xFFFFFFFFu; v = v * 3 + 7) um.push_back(static_cast<uint32_t>(v));
  um.push_back(0xFFFFFFFFu);
  for (const uint32_t v : um) text += Line(12, 0, 1, 613, v);
  const Recording r = ParseRecordText(text);
  ASSERT_EQ(r.samples.size(), um.size());
  for (size_t i = 0; i < um.size(); ++i) {
    char written[32];
    // The expected number goes through the same six-decimal text and strtod, and the comparison is
    // exact: the reader may not be off even in the last bit of the double.
    std::snprintf(written, sizeof written, "%f", static_cast<double>(um[i]) / 1000.0);
    EXPECT_EQ(r.samples.mm[i], std::strtod(written, nullptr)) << written;
  }
}

TEST(RecordReader, TriggeredSamplesGoByTheirTimeOfDayPastMidnight) {
  // With an interval of 0 the times come from the clock column, counted from the start at
  // 23:59:58. 23:59:59 gives 1, and 00:00:01 on the next day gives 3 instead of a large negative
  // number. Two samples within one second keep equal times.
  RecordHeaderValues h = Header(0.0);
  h.start = {2016, 3, 17, 23, 59, 58};
  const Recording r = ParseRecordText(FormatRecordHeader(h) + Line(23, 59, 59, 600, 75000) +
                                      Line(0, 0, 1, 601, 75125) + Line(0, 0, 1, 602, 75250));
  ASSERT_TRUE(r.isRecord) << r.problem;
  EXPECT_EQ(r.samples.timeS, (std::vector<double>{1, 3, 3}));
}

TEST(RecordReader, ACutLastLineIsNamedAndEveryWholeLineKept) {
  const std::string whole = ThreeSamples();
  // Cut inside the time, inside a column, inside the millimetres (where the
  // rest would still read as a number, but a wrong one), and before the LF.
  for (const size_t keep : {size_t{4}, size_t{12}, size_t{26}, size_t{34}}) {
    // The whole line has 35 bytes. Keeping 12 ends it after "615", keeping 26 leaves "76" of
    // 76.875000, and keeping 34 loses only the LF. Even that last case counts as cut, although all
    // its values are there.
    const std::string lastLine = Line(12, 0, 2, 615, 76875);
    ASSERT_LT(keep, lastLine.size());
    const Recording r = ParseRecordText(whole + lastLine.substr(0, keep));
    SCOPED_TRACE(lastLine.substr(0, keep));
    ASSERT_TRUE(r.isRecord) << r.problem;
    EXPECT_EQ(r.samples.size(), 3u);
    EXPECT_TRUE(r.lastLineCut);
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_EQ(r.notes[0].rfind("The last line (line 12) is cut short and left out: \"12:", 0), 0u)
        << r.notes[0];
  }
}

TEST(RecordReader, LinesThatAreNoSamplesAreNamedAndLeftOut) {
  std::string text = FormatRecordHeader(Header(1.0)) + Line(12, 0, 1, 613, 76625);
  text += "12:00:02\t613\t413\n";                     // columns missing
  text += "12:00:03\t70000\t413\t613\t2\t1.0\r\n";  // beyond 16 bits
  text += "\r\n";                                    // blank: carries nothing
  text += Line(12, 0, 4, 614, 76750);
  text += "12:00:05\t613\t413\t613\t2\t-1.0\r\n";   // negative millimetres
  text += "garbage\r\n";
  text += Line(12, 0, 7, 615, 76875);
  const Recording r = ParseRecordText(text);
  ASSERT_TRUE(r.isRecord) << r.problem;
  EXPECT_EQ(r.samples.pixels, (std::vector<double>{613, 614, 615}));
  // The left-out lines keep their place in time.
  EXPECT_EQ(r.samples.timeS, (std::vector<double>{1, 4, 7}));
  // The blank line is not counted among the skipped ones.
  EXPECT_EQ(r.skippedLines, 4u);
  // Three lines are named one by one and the fourth is only counted in a closing note, which keeps
  // the list short for a badly damaged file. Tabs appear as blanks in the quoted text.
  ASSERT_EQ(r.notes.size(), 4u);
  EXPECT_EQ(r.notes[0], "Line 10 is not a sample and is left out: \"12:00:02 613 413\".");
  EXPECT_EQ(r.notes[3], "1 more line is not a sample and is left out.");
}

TEST(RecordReader, OtherFilesAreRefusedWithTheReason) {
  const std::string header = FormatRecordHeader(Header(1.0));
  // The header is cut before SLOPE, which leaves four complete lines. For the other columns,
  // "TIME\t" matches just the eighth line, because the second one has a colon after TIME.
  const struct {
    const char* name;
    std::string text;
    const char* problem;
  } cases[] = {
      {"empty", "", "The file is empty: it holds no recording."},
      {"parameter file", "[PARA]\r\nPower = 600\r\n",
       "This is not a record file: line 1 should begin with \"DATE:\", it reads \"[PARA]\"."},
      {"measure CSV", "0.000,613,76.625,413,613,2,613,in\n",
       "This is not a record file: line 1 should begin with \"DATE:\", it reads "
       "\"0.000,613,76.625,413,613,2,613,in\"."},
      {"header cut", header.substr(0, header.find("SLOPE")),
       "The record file ends inside its header (after line 4 of 8): it holds no samples."},
      {"other columns", header.substr(0, header.rfind("TIME\t")) + "TIME\tVALUE\r\n",
       "This is not a record file: line 8 should name the columns TIME, M-VALUE, E-LEFT, "
       "E-RIGHT, EDGES, M-VAL[mm], it reads \"TIME VALUE\"."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Recording r = ParseRecordText(c.text);
    EXPECT_FALSE(r.isRecord);
    EXPECT_EQ(r.problem, c.problem);
    EXPECT_EQ(r.samples.size(), 0u);
  }
}

TEST(RecordReader, TakesFilesAnEditorSavedAgain) {
  // Line feeds alone, the micro sign in UTF-8, the interval as "1.000000".
  std::string text =
      "DATE:\t03-17-2016\nTIME:\t12:00:00\nTIME-INCREMENT[s]:\t1.000000\n"
      "NUMBER OF SAMPLES:\t3\nSLOPE-VALUE [\xC2\xB5m/pixel]:\t125\nOBJECT-DISTANCE [mm]:\t1000\n"
      "FIELD-SIZE [mm]:\t500\nTIME\t\tM-VALUE\tE-LEFT\tE-RIGHT\tEDGES\tM-VAL[mm]\n"
      "12:00:01\t613\t413\t613\t2\t76.625000\n";
  const Recording r = ParseRecordText(text);
  ASSERT_TRUE(r.isRecord) << r.problem;
  EXPECT_TRUE(r.notes.empty());
  EXPECT_DOUBLE_EQ(r.header.slopeUmPerPixel, 125);
  // The single sample lies one interval after the start, so its time is 1.
  EXPECT_EQ(r.samples.timeS, (std::vector<double>{1}));

  // A header value that is no number is named, never guessed.
  const size_t slope = text.find("125");
  // The replacement has the same length and leaves every other line as it was, so the one note can
  // only come from the slope.
  text.replace(slope, 3, "abc");
  const Recording bad = ParseRecordText(text);
  // A bad header number does not make the file unreadable: it stays a recording, and the samples
  // can still be used.
  ASSERT_TRUE(bad.isRecord);
  ASSERT_EQ(bad.notes.size(), 1u);
  EXPECT_EQ(bad.notes[0], "Line 5: the slope \"abc\" is no number; it is taken as 0.");
}

TEST(RecordReader, FilesThatCannotBeReadSaySo) {
  const std::filesystem::path dir = ::testing::TempDir();
  EXPECT_NE(ReadRecordFile((dir / "no-such-record.dat").string()).problem.find("is not there"),
            std::string::npos);
  EXPECT_FALSE(ReadRecordFile(dir.string()).isRecord);  // a folder
  const std::filesystem::path file = dir / "record_reader_test.dat";
  // The temporary stream is closed at the end of this statement, before the file is read.
  std::ofstream(file, std::ios::binary) << ThreeSamples();
  EXPECT_EQ(ReadRecordFile(file.string()).samples.size(), 3u);
  std::filesystem::remove(file);
}

// A large file is read a piece at a time: lines that straddle two pieces,
// a line longer than a piece and a cut last line come out as the whole text
// parsed at once.
TEST(RecordReader, AFileReadInPiecesIsTheWholeTextParsed) {
  std::string samples;
  // Builds at least 2.5 MiB of samples, about 75000 lines of 35 bytes. Minutes and seconds wrap
  // while the hour stays 12, which is harmless here: with an interval of 0.5 s the times follow
  // the position of a line, not its clock.
  for (int i = 0; samples.size() < (size_t{5} << 20) / 2; ++i) {
    samples += Line(12, i / 60 % 60, i % 60, static_cast<uint16_t>(600 + i % 50), 76625);
  }
  const std::string header = FormatRecordHeader(Header(0.5));
  // The cuts at 1000000 and 1 << 20 bytes do not fall on a line end, so the long line begins with
  // the first part of a sample. The last case loses the final three bytes of the header and must
  // give the same refusal either way.
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"samples, a cut last line", header + samples + "12:00:00\t61"},
      {"a line of 3 MB among them", header + samples.substr(0, 1000000) + std::string(3 << 20, 'x') +
                                        "\r\n" + samples},
      {"line feeds alone", header + "\n" + samples.substr(0, 1 << 20) + "\n\n12:00:00\t613\t413\t613\t2\t76.625\n"},
      {"the header cut", header.substr(0, header.size() - 3)},
  };
  const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / "record_reader_pieces.dat";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(file, std::ios::binary) << c.text;
    const Recording read = ReadRecordFile(file.string());
    // Parsing the text in one go is the reference; each field below must not depend on where the
    // pieces were divided.
    const Recording whole = ParseRecordText(c.text);
    EXPECT_EQ(read.isRecord, whole.isRecord);
    EXPECT_EQ(read.problem, whole.problem);
    EXPECT_EQ(read.notes, whole.notes);
    EXPECT_EQ(read.skippedLines, whole.skippedLines);
    EXPECT_EQ(read.lastLineCut, whole.lastLineCut);
    EXPECT_EQ(read.samples.timeS, whole.samples.timeS);
    EXPECT_EQ(read.samples.pixels, whole.samples.pixels);
    EXPECT_EQ(read.samples.mm, whole.samples.mm);
    EXPECT_EQ(read.samples.lineNumber, whole.samples.lineNumber);
    // Guards against two empty results agreeing with each other: every case must yield samples or
    // a stated problem.
    EXPECT_GT(whole.samples.size() + whole.problem.size(), 0u);
  }
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace torix
