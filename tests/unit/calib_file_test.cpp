// The calibration file reader: header test, key rules, truncations and the
// lookup section.
#include "calib/calib_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "protocol/frame.h"

namespace torix {
namespace {

// Builds a complete header in the order the parser is fed here, label, colon, tab, value. The
// defaults load, so a case changes one argument and leaves the rest good. Arguments are
// positional: to reach a late value a test must repeat the earlier ones, and a new parameter
// belongs at the end or the existing calls shift.
std::string Header(const std::string& first = "[HEADER]", const std::string& hw = "CAM_512_CL",
                   const std::string& objective = "ZOR_14_16", const std::string& serial = "4711",
                   const std::string& xfSize = "1024", const std::string& slope = "125.0",
                   const std::string& distance = "1000.9", const std::string& field = "500.5") {
  return first + "\nHW-TYPE:\t" + hw + "\nOBJECTIVE:\t" + objective + "\nSER-NO:\t" + serial +
         "\nXF-SIZE:\t" + xfSize + "\nUM-SLOPE:\t" + slope + "\nMM-OBJECTDIST:\t" + distance +
         "\nMM-FIELDSIZE:\t" + field + "\n";
}

// count values i * 7 (mod 65536), `bad` replacing the last one when given.
std::string Lookup(int count, const std::string& bad = "") {
  // The tag and its line break are nine characters; the case without a tag cuts exactly these off,
  // so a change here must be followed there.
  std::string text = "[LOOKUP]\n";
  for (int i = 0; i < count; ++i) {
    const bool last = i == count - 1;
    // With the counts used here the modulo does not bite yet: word 2047 is 14329. The values climb
    // by 7, so a word stored in the wrong place shows up as a wrong number.
    text += (last && !bad.empty()) ? bad : std::to_string((i * 7) % 65536);
    text += (i % 16 == 15) ? "\n" : " ";
  }
  return text;
}

// The record in force before the load. Its values are found nowhere in the header text, so when
// they turn up in the result they can only have been carried over: the objective code for an
// unknown name, the reserved fields in each load.
CalibrationRecord Previous() {
  CalibrationRecord r;
  r.objectiveCode = 571388;
  r.reservedA = 11;
  r.reservedB = 22;
  return r;
}

// The first word may have extra characters behind the closing bracket, but not fewer. Unknown
// names do not fail the load: the hardware type becomes 0, while the objective keeps its old code
// unless the file says UNKNOWN, which sets 0.
TEST(CalibFile, HeaderValuesAndTheirRules) {
  const struct {
    const char* name;
    std::string text;
    bool loads;
    uint32_t hwType;
    uint32_t objective;
  } cases[] = {
      {"exact header", Header(), true, 571745, 571852},
      {"header word with more characters", Header("[HEADER]x"), true, 571745, 571852},
      {"header without brackets", Header("HEADER"), false, 0, 0},
      {"first word too short", Header("[HEAD]"), false, 0, 0},
      {"empty file", "", false, 0, 0},
      {"part of the hardware key", Header("[HEADER]", "CAM_512"), true, 571745, 571852},
      {"other hardware", Header("[HEADER]", "CAM_1024_CL"), true, 0, 571852},
      {"objective 35", Header("[HEADER]", "CAM_512_CL", "ZOR_14_35"), true, 571745, 571536},
      // A part of two keys matches both; the later one in the table wins.
      {"part of two objectives", Header("[HEADER]", "CAM_512_CL", "ZOR_14_1"), true, 571745,
       571852},
      {"unknown objective keeps the code", Header("[HEADER]", "CAM_512_CL", "ZOR_99"), true,
       571745, 571388},
      {"UNKNOWN objective", Header("[HEADER]", "CAM_512_CL", "UNKNOWN"), true, 571745, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CalibFileContent content;
    ASSERT_EQ(ParseCalibFile(c.text, Previous(), &content), c.loads);
    // After a refused load the content is not looked at, so the zeros in those rows are fillers
    // and no promise about what the parser leaves behind.
    if (!c.loads) continue;
    EXPECT_EQ(content.record.hwType, c.hwType);
    EXPECT_EQ(content.record.objectiveCode, c.objective);
  }
}

TEST(CalibFile, NumbersAndTheirTruncation) {
  CalibFileContent content;
  ASSERT_TRUE(ParseCalibFile(Header(), Previous(), &content));
  // A reference into content, not a copy: after the second parse below it shows the second file's
  // values.
  const CalibrationRecord& r = content.record;
  EXPECT_EQ(r.serialNo, 4711);
  EXPECT_EQ(r.xfSize, 1024);
  // 125.0 times 16384 is 2048000, exact and without rounding.
  EXPECT_EQ(r.umSlope, 2048000u);
  // The file gives whole millimetres: 1000.9 mm is 1000000 µm.
  EXPECT_EQ(r.objectDistanceUm, 1000000u);
  // The half millimetre is dropped before the conversion: 500.5 becomes 500, then 500000 µm.
  EXPECT_EQ(r.fieldSizeUm, 500000u);
  // The file has no line for the reserved fields, so 11 and 22 must come through from the previous
  // record.
  EXPECT_EQ(r.reservedA, 11);
  EXPECT_EQ(r.reservedB, 22);
  // Slopes keep their fraction down to 1/16384 µm.
  ASSERT_TRUE(ParseCalibFile(Header("[HEADER]", "CAM_512_CL", "ZOR_14_16", "1", "2048",
                                    "0.1"),
                             Previous(), &content));
  // 0.1 times 16384 is 1638.4, cut to 1638.
  EXPECT_EQ(content.record.umSlope, 1638u);
}

// A header value that is missing or no number fails the load: nothing is made up.
TEST(CalibFile, HeaderValueThatDoesNotConvertFailsTheLoad) {
  // Values ahead of the broken one are good, so the refusal comes from the value named. The limits
  // are hit exactly: 65536 is one above the largest serial number, and a slope of 262144 times
  // 16384 is 2^32, one above the largest 32-bit value. The last two rows cut the text at the final
  // label and just behind the final tab, which leaves a label without a value.
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"serial not a number", Header("[HEADER]", "CAM_512_CL", "ZOR_14_16", "12a")},
      {"serial beyond 16 bits", Header("[HEADER]", "CAM_512_CL", "ZOR_14_16", "65536")},
      {"negative lookup size", Header("[HEADER]", "CAM_512_CL", "ZOR_14_16", "1", "-1024")},
      {"lookup size neither 1024 nor 2048",
       Header("[HEADER]", "CAM_512_CL", "ZOR_14_16", "1", "777")},
      {"lookup size 512, with its 512 words",
       Header("[HEADER]", "CAM_512_CL", "ZOR_14_16", "1", "512") + Lookup(512)},
      {"slope not a number", Header("[HEADER]", "CAM_512_CL", "ZOR_14_16", "1", "1024", "x")},
      {"negative slope", Header("[HEADER]", "CAM_512_CL", "ZOR_14_16", "1", "1024", "-125")},
      {"slope too big for 32 bits",
       Header("[HEADER]", "CAM_512_CL", "ZOR_14_16", "1", "1024", "262144")},
      {"distance with a comma",
       Header("[HEADER]", "CAM_512_CL", "ZOR_14_16", "1", "1024", "125", "1000,5")},
      {"field size not finite",
       Header("[HEADER]", "CAM_512_CL", "ZOR_14_16", "1", "1024", "125", "1000", "inf")},
      {"last line missing", Header().substr(0, Header().rfind("MM-FIELDSIZE:"))},
      {"last value missing", Header().substr(0, Header().rfind('\t') + 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CalibFileContent content;
    // A plain expectation, so one wrongly accepted text does not hide the cases after it.
    EXPECT_FALSE(ParseCalibFile(c.text, Previous(), &content));
  }
}

TEST(CalibFile, LookupSectionFillsTheTableOnlyWhenComplete) {
  // The number of words must equal the size the header states. One missing, one extra or one
  // unreadable word discards the whole section, and words is then 0.
  const struct {
    const char* name;
    std::string xfSize;
    std::string lookup;
    uint16_t words;
  } cases[] = {
      {"1024 words", "1024", Lookup(1024), 1024},
      {"2048 words", "2048", Lookup(2048), 2048},
      {"no section", "1024", "", 0},
      {"short", "2048", Lookup(2047), 0},
      {"one word too many", "1024", Lookup(1025), 0},
      {"value beyond 16 bits", "1024", Lookup(1024, "65536"), 0},
      {"value not a number", "1024", Lookup(1024, "0x10"), 0},
      {"section without its tag", "1024", Lookup(1024).substr(9), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CalibFileContent content;
    // Fills the table with a pattern first. A word the parser fails to clear would read as 0xEEEE
    // instead of the 0 expected below.
    content.lookupTable.fill(0xEE);
    const std::string text =
        Header("[HEADER]", "CAM_512_CL", "ZOR_14_16", "1", c.xfSize) + c.lookup;
    // The header loads whatever the lookup section holds.
    ASSERT_TRUE(ParseCalibFile(text, Previous(), &content));
    EXPECT_EQ(content.lookupWords, c.words);
    // Runs over the whole table, not just the words loaded: with 1024 words, word 1023 is 7161 and
    // those from 1024 on must be 0.
    for (size_t i = 0; i < kLookupTableBytes / 2; ++i) {
      const uint16_t expected = i < c.words ? static_cast<uint16_t>((i * 7) % 65536) : 0;
      ASSERT_EQ(ReadU16(content.lookupTable.data() + 2 * i), expected) << "word " << i;
    }
  }
}

// The example the README points to must stay a file the program loads whole.
TEST(CalibFile, DocumentedExampleLoadsWithItsLookupTable) {
  std::ifstream file(std::string(TORIX_TEST_SOURCE_DIR) + "/docs/example-calibration.dat");
  // Stops here when the example cannot be opened, so a missing file is not mistaken for a parse
  // failure.
  ASSERT_TRUE(file);
  std::stringstream text;
  text << file.rdbuf();
  CalibFileContent content;
  ASSERT_TRUE(ParseCalibFile(text.str(), CalibrationRecord{}, &content));
  EXPECT_EQ(content.record.xfSize, 1024);
  // The load alone would not prove the table good, as a bad lookup section still returns true with
  // 0 words.
  EXPECT_EQ(content.lookupWords, 1024);
}

}  // namespace
}  // namespace torix
