/*
 * Turns the command line into a WindowOptions. One table maps the name of each option that takes a
 * value to a rule that checks the value and stores it, and the same table gives the parser those
 * names, so a new entry is both accepted and applied. Plain switches are read from the parser once
 * every value has passed. The usage text is a separate literal that nothing ties to the table, so
 * the two have to be changed together.
 */
#include "app/qt_main/window_options.h"

#include <QCommandLineParser>

#include <charconv>
#include <cstdlib>
#include <functional>
#include <map>

#include "command_line/log_categories.h"
#include "command_line/program_options.h"

namespace torix {
namespace {

// A reason when the value is refused.
using ValueRule = std::function<std::optional<std::string>(const std::string&, WindowOptions&)>;

// Field is deduced, so one helper serves both the plain string members and linkLogFile, which is
// an optional. It refuses nothing: even an empty value is stored, and for linkLogFile that still
// counts as given.
template <class Field>
ValueRule Text(Field WindowOptions::*field) {
  // The member pointer is captured by value because the rule outlives this call inside the static
  // table.
  return [field](const std::string& v, WindowOptions& o) {
    o.*field = v;
    return std::optional<std::string>();
  };
}

// The automation's numbers: a word that is no number is refused rather than
// taken as 0 (a picture of the wrong page, or of a loop that never ran).
template <class Number>
std::optional<Number> NumberOf(const std::string& v) {
  Number n{};
  const auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), n);
  // from_chars stops at the first character that does not fit, so the end has to be compared too:
  // "2.5" read as an int yields 2 with ".5" left over and is refused. A number too large for the
  // type comes back as an error.
  if (v.empty() || error != std::errc() || end != v.data() + v.size()) return std::nullopt;
  return n;
}

std::optional<std::string> NotANumber(const char* option, const char* what, const std::string& v) {
  return std::string("--") + option + " needs " + what + ", not '" + v + "'";
}

const std::map<QString, ValueRule>& ValueRules() {
  // Built on the first call and kept until the program ends, so references and iterators into it
  // stay valid between calls.
  static const std::map<QString, ValueRule> rules = {
      {"screenshot", Text(&WindowOptions::screenshot)},
      {"press", Text(&WindowOptions::press)},
      {"explore", Text(&WindowOptions::explore)},
      {"wheel", [](const std::string& v, WindowOptions& o) {
         const auto n = NumberOf<int>(v);
         if (!n) return NotANumber("wheel", "a whole number", v);
         o.wheelNotches = *n;
         // The type is spelled out because both returns of a lambda must deduce the same one; a
         // bare std::nullopt would clash with NotANumber's result.
         return std::optional<std::string>();
       }},
      {"right-click", Text(&WindowOptions::rightClick)},
      {"save-graph", Text(&WindowOptions::saveGraph)},
      {"wait", [](const std::string& v, WindowOptions& o) {
         const auto s = NumberOf<double>(v);
         // The range test is negated so that "nan", which from_chars accepts, is refused as well:
         // both comparisons are false for it. The upper bound also keeps the cast below within
         // int, at most 3600000 ms.
         if (!s || !(*s >= 0.0 && *s <= 3600.0)) return NotANumber("wait", "seconds from 0 to 3600", v);
         o.loopWaitMs = static_cast<int>(*s * 1000.0);
         return std::optional<std::string>();
       }},
      {"log-link", Text(&WindowOptions::linkLogFile)},
      {"write-log", Text(&WindowOptions::writeLogFile)},
      {"references", Text(&WindowOptions::referencesDir)},
      {"tab", [](const std::string& v, WindowOptions& o) {
         const auto n = NumberOf<int>(v);
         // A negative number passes; TakePicture switches pages only from 0 up, so the current
         // page then stays in front.
         if (!n) return NotANumber("tab", "a page number", v);
         o.screenshotTab = *n;
         return std::optional<std::string>();
       }},
      {"log-categories", Text(&WindowOptions::logCategories)},
  };
  return rules;
}

}  // namespace

std::optional<std::string> ParseWindowOptions(const std::vector<std::string>& args,
                                              WindowOptions* options) {
  // Filled locally and copied out at the very end, so a refused command line leaves the caller's
  // options as they were.
  WindowOptions o;
  QCommandLineParser parser;
  const QCommandLineOption help({"h", "help"}, "usage");
  const QCommandLineOption demo("demo", "the simulated sensor");
  const QCommandLineOption traceStartup("trace-startup", "the start's time line");
  const ProgramOptions common;
  parser.addOptions({help, demo, traceStartup, common.version});
  for (const auto& [name, rule] : ValueRules()) {
    // The log-categories option is added below from its shared definition, and the parser rejects
    // a name added twice. Its rule stays in the table to store the value.
    if (name != common.logCategories.names().first()) parser.addOption({name, name, "VALUE"});
  }
  parser.addOption(common.logCategories);
  const QStringList arguments = ArgumentList("TORIX-LineView", args);
  // parse() reports failure instead of ending the program as process() would. The result is held
  // back so that the more specific messages below come before the parser's own text.
  const bool parsed = parser.parse(arguments);
  if (auto unexpected = FirstUnexpectedArgument(parser, arguments)) {
    return "unknown option '" + *unexpected + "'";
  }
  const auto wrong = TakeValuesInOrder(parser, [&o](const QString& name, const std::optional<std::string>& value) {
    const auto rule = ValueRules().find(name);
    if (rule == ValueRules().end()) return std::optional<std::string>();
    // An option without its value was never one the window knew.
    if (!value) return std::optional<std::string>("unknown option '--" + ArgumentBytes(name) + "'");
    return rule->second(*value, o);
  });
  if (wrong) return wrong;
  if (!parsed) return ArgumentBytes(parser.errorText());
  if (parser.isSet(common.logCategories)) {
    QString rules;
    // Only the verdict counts here and the translated rules are dropped; main switches the
    // categories on later from the stored string.
    if (auto problem = LogCategoryRules(QString::fromStdString(o.logCategories), &rules)) return problem;
  }
  // Read after all checks, so --help beside a refused value gives the error, not the help.
  o.help = parser.isSet(help);
  o.version = parser.isSet(common.version);
  o.demo = parser.isSet(demo);
  o.traceStartup = parser.isSet(traceStartup);
  *options = o;
  return std::nullopt;
}

// main prints this for --help and also after a refused command line. --view has no table entry
// because main hands such a command line to the viewer before parsing.
std::string WindowUsageText() {
  return "usage: TORIX-LineView [--demo]\n"
         "  --demo             start with a simulated sensor inside the program (loopback\n"
         "                     TCP); the stored connection settings are not changed\n"
         "  --screenshot FILE  save a picture of the main window to FILE (PNG) once it\n"
         "                     is up, then end (with --tab N: show page N first)\n"
         "  --press BUTTON     click a button of the window once it is up (BTNRun,\n"
         "                     BTNVideo: the picture then shows the running loop)\n"
         "  --explore GRAPH    before the picture, zoom into GRAPH (GRAPHVideo,\n"
         "                     GRAPHRaw) with the mouse wheel and point at it\n"
         "  --wheel N          with --explore: turn the wheel N notches (default 2;\n"
         "                     below 0 out, which steps the roll graph's time base)\n"
         "  --wait S           with --press: let the loop run S seconds before the\n"
         "                     picture (default 1.5)\n"
         "  --right-click CTRL before the picture, right-click control CTRL (its help)\n"
         "  --save-graph FILE  with --explore: then move the pointer off the graph and\n"
         "                     save it as Ctrl+S does (FILE and its .csv beside it)\n"
         "  --view FILE        show a record file in the recording viewer, without a\n"
         "                     sensor (--view FILE --help: its options)\n"
         "  --log-link FILE    append every frame sent to and received from the sensor\n"
         "                     to FILE, one line each: time, direction, bytes in hex\n"
         "  --write-log FILE   the write log, one JSON line for every write to the sensor\n"
         "                     (default: writes.jsonl beside LineView.ini)\n"
         "  --references DIR   the reference sets (<serial>.ini) each identified sensor\n"
         "                     is compared with (default: references/ beside LineView.ini)\n"
         "  --trace-startup    write a time line of the start on stderr: each step in\n"
         "                     milliseconds since the program started\n"
         "  --log-categories LIST\n"
         "                     switch these logging categories on (debug and up),\n"
         "                     comma-separated, * at a start or an end:\n"
         "                     torix.link,torix.gateway.*\n"
         "  --version          show the program's name and version\n"
         "Without options the program connects as LineView.ini beside it says.\n";
}

}  // namespace torix
