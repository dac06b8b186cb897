/*
 * Feeds whole command lines to ParseCommandLine and checks both outcomes: std::nullopt with the
 * options filled in, or the reason for refusing as a text. Words cuts a readable line into the
 * word list the parser takes. The accepted lines share one CliOptions from parse to parse, so they
 * also show that nothing is left over from the line before. The refused lines start from a fresh
 * object and are compared with the full wording, so a changed message has to be changed here too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli_options.h"

namespace torix::cli {
namespace {

// Cuts at single spaces and knows no quotes, so a word with a space inside cannot be written this
// way. Two spaces in a row would give an empty word between them, a space at the end gives none,
// and an empty line gives no words at all, which is how the "no command given" case is made.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < line.size()) {
    const size_t end = line.find(' ', at);
    // For the last word end is npos, and substr cuts the overlong length down to what is left: in
    // "get ram" the second word starts at 4 and runs to the end.
    words.push_back(line.substr(at, end - at));
    // Without this break npos + 1 would wrap round to 0 and the loop would start over for ever.
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return words;
}

// ParseCommandLine has to reset the object itself. The checks that count is unset rely on this,
// since an earlier line had set it.
TEST(CliOptions, GoodCommandLines) {
  CliOptions o;
  ASSERT_EQ(ParseCommandLine(Words("--tcp sensor.local identify --json"), &o), std::nullopt);
  EXPECT_EQ(o.tcpHost, "sensor.local");
  // No port was typed, so this is the default.
  EXPECT_EQ(o.tcpPort, 5000u);
  EXPECT_EQ(o.command, "identify");
  EXPECT_TRUE(o.json);

  // Options may follow the command and its arguments; what is no option stays in arguments in the
  // order typed.
  ASSERT_EQ(ParseCommandLine(Words("send eeprom a.ini --tcp 10.0.0.5:5077 --yes"), &o), std::nullopt);
  EXPECT_EQ(o.tcpPort, 5077u);
  EXPECT_EQ(o.arguments, (std::vector<std::string>{"eeprom", "a.ini"}));
  EXPECT_TRUE(o.yes);
  ASSERT_EQ(ParseCommandLine(Words("diff ram a.ini --strict"), &o), std::nullopt);
  EXPECT_TRUE(o.strict);
  ASSERT_EQ(ParseCommandLine(Words("record - --count 3 --interval 1"), &o), std::nullopt);
  // A lone dash is an argument, not an option without a name.
  EXPECT_EQ(o.arguments, (std::vector<std::string>{"-"}));

  ASSERT_EQ(ParseCommandLine(Words("--serial /dev/ttyUSB0 --baud 38400 get ram -o b.ini"), &o),
            std::nullopt);
  EXPECT_EQ(o.serialDevice, "/dev/ttyUSB0");
  EXPECT_EQ(o.baud, 38400);
  // The index counts from 0 through 9600, 19200, 38400, the order in which the refusal for a wrong
  // rate lists them.
  EXPECT_EQ(BaudIndexOf(*o.baud), 2);
  EXPECT_EQ(o.outputFile, "b.ini");

  ASSERT_EQ(ParseCommandLine(Words("record r.dat --triggered"), &o), std::nullopt);
  EXPECT_TRUE(o.triggered);
  // The record line further up had set 3, which must not survive into this parse.
  EXPECT_FALSE(o.count);
  ASSERT_EQ(ParseCommandLine(Words("measure --count 5 --interval 0.5"), &o), std::nullopt);
  EXPECT_EQ(o.count, 5);
  EXPECT_EQ(o.interval, 0.5);
  ASSERT_EQ(ParseCommandLine(Words("study --reference 76.625 --tolerance 0.5 --json"), &o),
            std::nullopt);
  // 76.625 and 0.5 are exact in binary, so comparing with EXPECT_EQ needs no tolerance.
  EXPECT_EQ(o.reference, 76.625);
  EXPECT_EQ(o.tolerance, 0.5);
  EXPECT_FALSE(o.count);  // the command takes its 50
  // Help needs no command.
  ASSERT_EQ(ParseCommandLine(Words("--help"), &o), std::nullopt);
  EXPECT_TRUE(o.help);
  ASSERT_EQ(ParseCommandLine(Words("--version"), &o), std::nullopt);
  EXPECT_TRUE(o.version);
  // The last of a repeated option counts; a value may look like an option.
  ASSERT_EQ(ParseCommandLine(Words("--tcp a --tcp b:7 --log-categories torix.* get ram --output -x"), &o),
            std::nullopt);
  EXPECT_EQ(o.tcpHost, "b");
  EXPECT_EQ(o.tcpPort, 7u);
  EXPECT_EQ(o.outputFile, "-x");
  EXPECT_EQ(o.logCategories, "torix.*");
  // File names are bytes: one that is no valid UTF-8 stays as it was typed.
  ASSERT_EQ(ParseCommandLine({"get", "eeprom", "-o", "Ma\xDF" "e.ini"}, &o), std::nullopt);
  // The literal is in two pieces because a hex escape takes in all hex digits that follow, and the
  // e of the name would be one.
  EXPECT_EQ(o.outputFile, "Ma\xDF" "e.ini");
}

TEST(CliOptions, BadCommandLinesAreRefusedWithTheReason) {
  // Some rows hold more than one fault and so fix which is told first: in "--count x --tcp" the
  // bad count wins over the missing host, as it stands further left. Others fix that one option
  // can mean different things: after log, --serial is a serial number, not a device.
  const struct {
    const char* line;
    const char* reason;
  } cases[] = {
      {"", "no command given"},
      {"frobnicate", "unknown command 'frobnicate'"},
      {"identify --bogus", "unknown option '--bogus'"},
      {"identify -xo f", "unknown option '-xo'"},
      {"identify --log-categories a=b", "--log-categories: 'a=b': a category name is made of letters, digits, '.', '_' and '-'"},
      {"identify --log-categories", "--log-categories: an empty category name"},
      {"--count x --tcp", "--count needs a whole number"},
      {"get flash", "get: the target is ram or eeprom, not 'flash'"},
      {"get", "get: wrong number of arguments"},
      {"send eeprom", "send: wrong number of arguments"},
      {"diff ram", "diff: wrong number of arguments"},
      {"--tcp", "--tcp needs HOST or HOST:PORT"},
      {"--tcp host:0 identify", "--tcp needs HOST or HOST:PORT"},
      {"--tcp host:70000 identify", "--tcp needs HOST or HOST:PORT"},
      {"--tcp :5000 identify", "--tcp needs HOST or HOST:PORT"},
      {"--tcp a --serial /dev/x identify", "--tcp and --serial exclude each other"},
      {"--baud 9600 identify", "--baud belongs to --serial"},
      {"--serial /dev/x --baud 1200 identify", "--baud is one of 9600, 19200, 38400, 57600, 115200"},
      {"measure --count 0", "--count needs a whole number of at least 1"},
      {"measure --count five", "--count needs a whole number"},
      {"measure --interval -1", "--interval needs seconds, 0 or more"},
      {"measure --interval nan", "--interval needs seconds"},
      {"video --json", "--json belongs to identify, get, diff, measure, study, check, log and spc"},
      {"reference load", "reference: save [ram|eeprom]"},
      {"reference save flash", "reference: save [ram|eeprom]"},
      {"check --since 2027-01-03", "--since belongs to log"},
      {"log --since 3.1.2027", "--since needs YYYY-MM-DD[THH:MM[:SS]]"},
      {"log --serial ttyS0", "log: --serial takes a serial number"},
      {"spc r.dat --baseline 9:3", "--baseline needs FROM:TO, sample indexes with FROM before TO"},
      {"measure --baseline 0:9", "--baseline belongs to spc"},
      {"get ram --references refs", "--references belongs to reference and check"},
      {"spc", "spc: wrong number of arguments"},
      {"identify -o x", "-o belongs to get"},
      {"get eeprom --yes", "--yes belongs to send"},
      {"get eeprom --strict", "--strict belongs to send, diff and video"},
      {"diff ram eeprom --clamp", "--clamp belongs to send"},
      {"teach --count 3", "--count and --interval belong to measure, record and study"},
      {"record r.dat", "record: give --count N --interval S, or --triggered"},
      {"record r.dat --count 3", "record: give --count N --interval S, or --triggered"},
      {"record r.dat --triggered --interval 1", "record: --triggered takes no --interval"},
      {"record r.dat --count 3 --interval 0.05", "record: --interval lies between 0.1 and 3600 seconds"},
      {"record r.dat --count 32001 --interval 1", "record: at most 32000 samples"},
      {"measure --triggered", "--triggered belongs to record"},
      {"study --tolerance 0.1", "study: give --reference MM and --tolerance MM"},
      {"study --reference 76 --tolerance 0.1 --count 24",
       "study: a gauge study needs at least 25 measurements, not 24"},
      {"study --reference 76 --tolerance 0", "study: the tolerance must be above 0 mm"},
      {"study --reference 7,6 --tolerance 0.1", "--reference needs millimetres"},
      {"measure --tolerance 0.1", "--reference and --tolerance belong to study"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // A fresh object for each row, so a refused line cannot affect the next one.
    CliOptions o;
    // Both sides are optionals, so a line that is wrongly accepted fails here just as one refused
    // with other words does.
    EXPECT_EQ(ParseCommandLine(Words(c.line), &o), std::optional<std::string>(c.reason));
  }
}

}  // namespace
}  // namespace torix::cli
