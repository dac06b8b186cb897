/*
 * Turns the simulator's argument list into a CommandLine: the program's options, the simulated
 * sensor's configuration, and an error text when something is wrong. A table maps the simulator's
 * own value options to a hint and a function that checks the text and writes the field.
 * ParseCommandLine registers that table with QCommandLineParser and then applies it to the values
 * given. The first problem ends the work and leaves the fields set so far in place, so a caller
 * has to look at the error before using the rest.
 */
#include "sim/command_line.h"

#include <QCommandLineParser>

#include <charconv>
#include <cstdlib>
#include <functional>
#include <map>

#include "command_line/log_categories.h"
#include "command_line/program_options.h"
#include "sim/model/fault_names.h"

namespace torix::sim {
namespace {

// The whole text has to be one decimal number: "12x" fails because ptr stops at the x, and
// from_chars takes neither a leading space nor a plus sign. A number too big for long fails
// through ec. An out-of-range number is still written to value, so callers copy it only after a
// true result.
bool ToLong(const std::string& text, long minimum, long maximum, long& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && value >= minimum && value <= maximum;
}

// Unlike ToLong's callers, several callers pass a configuration field directly, and it is
// overwritten even when the result is false. "nan" is refused, since both comparisons with it are
// false.
bool ToDouble(const std::string& text, double minimum, double maximum, double& value) {
  // strtod on an empty text gives 0 with end at the text's end, which would pass the check below
  // wherever 0 is in range.
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && value >= minimum && value <= maximum;
}

// "KIND" or "KIND:RATE"; a kind alone hits every request.
bool ParseRateFault(const std::string& text, SensorConfig& config) {
  const size_t colon = text.find(':');
  const auto fault = ParseFault(text.substr(0, colon));
  double rate = 1.0;
  if (!fault || (colon != std::string::npos && !ToDouble(text.substr(colon + 1), 0.0, 1.0, rate))) {
    return false;
  }
  // Written only once both parts are valid, so a bad rate leaves the earlier fault and rate
  // untouched.
  config.rateFault = *fault;
  config.faultRate = rate;
  return true;
}

// Appends to scriptedFaults, so a second --script continues the list of the first. When a later
// name is unknown, the faults before it stay in the list, and the false result becomes an error in
// ParseCommandLine.
bool ParseScript(const std::string& text, SensorConfig& config) {
  size_t start = 0;
  while (start <= text.size()) {
    // For "A,B" the first comma is at 1 and start becomes 2; then find gives npos, min makes it 3,
    // and start = 4 ends the loop. With "A," start equals the size, and the empty piece after the
    // comma is looked up too.
    const size_t comma = std::min(text.find(',', start), text.size());
    const auto fault = ParseFault(text.substr(start, comma - start));
    if (!fault) return false;
    config.scriptedFaults.push_back(*fault);
    start = comma + 1;
  }
  return true;
}

// One row of the table. A false result from apply means a bad value, and the field may already
// have been changed by then.
struct ValueOption {
  const char* hint;  // what the value is, for the error text
  std::function<bool(const std::string&, CommandLine&)> apply;
};

// Built on the first call and shared from then on. The keys keep their two dashes for the error
// texts; ParseCommandLine strips them for the parser and puts them back for the lookup.
const std::map<std::string, ValueOption>& ValueOptions() {
  static const std::map<std::string, ValueOption> options = {
      {"--port", {"a port number 0..65535", [](const std::string& v, CommandLine& c) {
         long n = 0;
         if (!ToLong(v, 0, 65535, n)) return false;
         c.options.port = static_cast<int>(n);
         return true;
       }}},
      {"--pty", {"a path", [](const std::string& v, CommandLine& c) {
         c.options.ptyPath = v;
         return !v.empty();
       }}},
      {"--state", {"a file path", [](const std::string& v, CommandLine& c) {
         c.options.statePath = v;
         return !v.empty();
       }}},
      {"--latency", {"seconds 0..10", [](const std::string& v, CommandLine& c) {
         return ToDouble(v, 0.0, 10.0, c.config.replyLatencyS);
       }}},
      {"--delay", {"seconds 0..60", [](const std::string& v, CommandLine& c) {
         return ToDouble(v, 0.0, 60.0, c.config.delayedReplyS);
       }}},
      {"--fault", {"KIND[:RATE] with RATE 0..1", [](const std::string& v, CommandLine& c) {
         return ParseRateFault(v, c.config);
       }}},
      {"--script", {"KIND[,KIND...]", [](const std::string& v, CommandLine& c) {
         return ParseScript(v, c.config);
       }}},
      {"--serial", {"a serial number 0..32767", [](const std::string& v, CommandLine& c) {
         long n = 0;
         // The upper limit is that of int16_t, the narrowest of the three fields. All three get
         // the same number so that the sensor's records agree.
         if (!ToLong(v, 0, 32767, n)) return false;
         c.config.serialNumber = static_cast<uint16_t>(n);
         c.config.hardware.serialNumber = static_cast<int16_t>(n);
         c.config.calibration.serialNo = static_cast<uint16_t>(n);
         return true;
       }}},
      {"--firmware", {"a text of up to 80 characters", [](const std::string& v, CommandLine& c) {
         c.config.firmwareInfo = v;
         // The limit counts bytes, so a text with multi-byte characters reaches it with fewer
         // characters.
         return v.size() <= kFirmwareInfoSize;
       }}},
      {"--fw-version", {"a number -32768..32767", [](const std::string& v, CommandLine& c) {
         long n = 0;
         if (!ToLong(v, -32768, 32767, n)) return false;
         c.config.hardware.firmwareVersion = static_cast<int16_t>(n);
         return true;
       }}},
      {"--sensor-type", {"a number", [](const std::string& v, CommandLine& c) {
         long n = 0;
         // The limit is the largest uint32_t, so the cast below loses nothing.
         if (!ToLong(v, 0, 0xFFFFFFFFL, n)) return false;
         c.config.hardware.sensorTypeCode = static_cast<uint32_t>(n);
         return true;
       }}},
      {"--article", {"a number", [](const std::string& v, CommandLine& c) {
         long n = 0;
         if (!ToLong(v, 0, 0xFFFFFFFFL, n)) return false;
         c.config.hardware.articleCode = static_cast<uint32_t>(n);
         return true;
       }}},
      {"--pixels", {"a pixel count 1..32767", [](const std::string& v, CommandLine& c) {
         long n = 0;
         if (!ToLong(v, 1, 32767, n)) return false;
         c.config.hardware.pixelCount = static_cast<int16_t>(n);
         return true;
       }}},
      {"--video-range", {"256 or 1024", [](const std::string& v, CommandLine& c) {
         long n = 0;
         // The range alone would let 512 through; the second test leaves just the two values.
         if (!ToLong(v, 256, 1024, n) || (n != 256 && n != 1024)) return false;
         c.config.hardware.videoRange = static_cast<int16_t>(n);
         return true;
       }}},
      {"--trigger-period", {"seconds 0.001..3600", [](const std::string& v, CommandLine& c) {
         return ToDouble(v, 0.001, 3600.0, c.config.triggerPeriodS);
       }}},
      {"--rs232-mode", {"an output mode 0..4", [](const std::string& v, CommandLine& c) {
         long n = 0;
         if (!ToLong(v, 0, 4, n)) return false;
         // RAM and EEPROM alike, as after a power-on with this mode stored.
         c.config.ram.rs232Mode = static_cast<uint16_t>(n);
         c.config.eeprom.rs232Mode = static_cast<uint16_t>(n);
         return true;
       }}},
      {"--object-period", {"seconds 0..3600 (0 = still)", [](const std::string& v, CommandLine& c) {
         return ToDouble(v, 0.0, 3600.0, c.config.objectPeriodS);
       }}},
      {"--amplitude", {"pixels 0..1000", [](const std::string& v, CommandLine& c) {
         return ToDouble(v, 0.0, 1000.0, c.config.objectAmplitudePx);
       }}},
      {"--noise", {"a fraction of full scale 0..0.5", [](const std::string& v, CommandLine& c) {
         return ToDouble(v, 0.0, 0.5, c.config.noiseAmplitude);
       }}},
      {"--seed", {"a number 0..4294967295", [](const std::string& v, CommandLine& c) {
         long n = 0;
         if (!ToLong(v, 0, 0xFFFFFFFFL, n)) return false;
         c.config.randomSeed = static_cast<uint32_t>(n);
         return true;
       }}},
  };
  return options;
}

}  // namespace

// Problems are looked for in a fixed order: unexpected arguments, the values, the log categories,
// then whatever else the parser found. The flags are read last, so --help beside a bad option
// yields the error and leaves help unset.
CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine c;
  // Set before the values are applied, so that --port can replace it.
  c.options.port = 5000;
  QCommandLineParser parser;
  const QCommandLineOption help(QStringList{"h", "help"}, "show this text");
  const QCommandLineOption pace("pace", "wire rate");
  const QCommandLineOption verbose(QStringList{"v", "verbose"}, "a line per request");
  const ProgramOptions common;
  parser.addOptions({help, pace, verbose});
  common.AddTo(parser);
  // A new row in the table is registered here without further code; substr(2) turns "--port" into
  // "port", the form QCommandLineOption takes.
  for (const auto& [name, option] : ValueOptions()) {
    parser.addOption(QCommandLineOption(QString::fromStdString(name.substr(2)), option.hint, "VALUE"));
  }
  const QStringList arguments = ArgumentList("torix-sim", args);
  // The result is kept until the end, because the checks in between give more precise texts than
  // the parser's own.
  const bool parsed = parser.parse(arguments);
  if (auto unexpected = FirstUnexpectedArgument(parser, arguments)) {
    c.error = "unknown option '" + *unexpected + "'";
    return c;
  }
  // An empty result from the lambda means the value was taken, and a text is the error to report.
  // For example, "--port 70000" gives "bad value '70000' for --port: expected a port number
  // 0..65535".
  const auto wrong = TakeValuesInOrder(parser, [&c](const QString& name, const std::optional<std::string>& value) {
    const auto it = ValueOptions().find("--" + ArgumentBytes(name));
    // Options outside the table, such as the log categories, are handled further down and are no
    // error here.
    if (it == ValueOptions().end()) return std::optional<std::string>();
    if (!value) return std::optional<std::string>(it->first + " needs a value (" + it->second.hint + ")");
    if (!it->second.apply(*value, c)) {
      return std::optional<std::string>("bad value '" + *value + "' for " + it->first + ": expected " +
                                        it->second.hint);
    }
    return std::optional<std::string>();
  });
  if (wrong) {
    c.error = *wrong;
    return c;
  }
  // Only the check matters here: the rules are dropped, and the list is kept as text in
  // c.logCategories.
  if (parser.isSet(common.logCategories)) {
    QString rules;
    c.logCategories = ArgumentBytes(parser.value(common.logCategories));
    if (auto problem = LogCategoryRules(QString::fromStdString(c.logCategories), &rules)) {
      c.error = *problem;
      return c;
    }
  }
  if (!parsed) {
    c.error = ArgumentBytes(parser.errorText());
    return c;
  }
  c.help = parser.isSet(help);
  c.version = parser.isSet(common.version);
  c.options.pace = parser.isSet(pace);
  c.options.verbose = parser.isSet(verbose);
  return c;
}

// The defaults in this text are plain literals, apart from the code that sets them: a new default
// port has to be changed here and in ParseCommandLine. The fault names come from FaultNameList
// instead and need no upkeep here.
std::string UsageText() {
  return "Usage: torix-sim [OPTIONS]\n"
         "A simulated TORIX-CAM line-camera sensor on 127.0.0.1 (and a pseudo-terminal).\n"
         "Runs until SIGINT or SIGTERM.\n"
         "\n"
         "Link:\n"
         "  --port N              TCP port (default 5000; 0 picks a free one)\n"
         "  --pty PATH            also serve the serial path on a pseudo-terminal linked at PATH\n"
         "  --pace                deliver bytes at the wire rate of the current baud rate\n"
         "  --state FILE          keep EEPROM and XFLASH in FILE between runs\n"
         "  --verbose, -v         log one line per request (a measurement with its value)\n"
         "  --latency S           reply latency in seconds (default 0.002)\n"
         "Faults:\n"
         "  --fault KIND[:RATE]   inject KIND into a share RATE (0..1, default 1) of the replies\n"
         "  --script KIND[,...]   inject these faults into the next replies, in order\n"
         "  --delay S             latency of a delayed-reply fault (default 0.5)\n"
         "  KIND is one of: " + FaultNameList() + "\n"
         "Identity:\n"
         "  --serial N            serial number (default 1234)\n"
         "  --firmware TEXT       firmware information text\n"
         "  --fw-version N        firmware version x 100 (default 402)\n"
         "  --sensor-type N       sensor type code (default 356121)\n"
         "  --article N           article code (default 571745)\n"
         "  --pixels N            pixel count (default 1024)\n"
         "  --video-range N       256 or 1024 (default 1024)\n"
         "Scene:\n"
         "  --trigger-period S    IN0 trigger period for triggered frames (default 0.1)\n"
         "  --rs232-mode N        output mode at power-on (default 0 = answers only;\n"
         "                        1 = a frame per IN0 trigger; 2 = a 3-byte value per\n"
         "                        IN0 trigger; 3, 4 = a 3-byte value every cycle, unasked)\n"
         "                        3-byte value: 0x80 + edges (0..3) + 4 IN0 + 8 IN1, then\n"
         "                        the value in pixels, bits 0..6 and bits 7..13\n"
         "  --object-period S     period of the object's swing (default 8; 0 = still)\n"
         "  --amplitude PX        swing of the object in pixels (default 150)\n"
         "  --noise X             noise as a fraction of full scale (default 0.01)\n"
         "  --seed N              random seed (default 12345)\n"
         "  --log-categories LIST switch these logging categories on (debug and up):\n"
         "                        comma-separated names, * at a start or an end\n"
         "  --version             show the program's name and version\n"
         "  --help, -h            show this text\n";
}

}  // namespace torix::sim
