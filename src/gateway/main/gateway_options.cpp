/*
 * Turns the arguments into GatewayOptions or into a text saying why they are refused. The more
 * exact checks run first, and Qt's own error text is used only when they found nothing. *options
 * is written after the last check, so a refused command line leaves it untouched.
 */
#include "gateway/main/gateway_options.h"

#include <QCommandLineParser>

#include "command_line/log_categories.h"
#include "command_line/program_options.h"
#include "gateway/gateway_config.h"

namespace torix::gateway {

std::optional<std::string> ParseGatewayOptions(const std::vector<std::string>& args,
                                               GatewayOptions* options) {
  QCommandLineParser parser;
  const QCommandLineOption help({"h", "help"}, "usage");
  const QCommandLineOption config("config", "the configuration", "FILE");
  const ProgramOptions common;
  parser.addOptions({help, config});
  common.AddTo(parser);
  const QStringList arguments = ArgumentList("torix-gateway", args);
  // parse() only records what it finds, where process() would print and end the program itself.
  // --help therefore does not skip the checks below.
  const bool parsed = parser.parse(arguments);
  if (auto unexpected = FirstUnexpectedArgument(parser, arguments)) {
    return "unknown argument " + *unexpected;
  }
  // A --config without its file was never an option the gateway knew.
  if (parser.isSet(config) && parser.values(config).size() < parser.optionNames().count("config")) {
    return "unknown argument --config";
  }
  GatewayOptions o;
  // When --config is repeated, value() gives the last one.
  o.configPath = parser.isSet(config) ? ArgumentBytes(parser.value(config)) : kDefaultConfigFile;
  o.logCategories = ArgumentBytes(parser.value(common.logCategories));
  if (parser.isSet(common.logCategories)) {
    QString rules;
    // Called for its check alone: the rules are dropped, and the list is kept as text.
    if (auto problem = LogCategoryRules(QString::fromStdString(o.logCategories), &rules)) return problem;
  }
  if (!parsed) return ArgumentBytes(parser.errorText());
  o.help = parser.isSet(help);
  o.version = parser.isSet(common.version);
  *options = o;
  return std::nullopt;
}

// The default path is spelled out by hand, so a change of kDefaultConfigFile has to be made here
// too.
std::string GatewayUsageText() {
  return "usage: torix-gateway [--config FILE]\n"
         "Publishes the configured sensors' measurements to an MQTT broker.\n"
         "  --config FILE  the configuration (default /etc/torix/gateway.ini)\n"
         "  --log-categories LIST\n"
         "                 switch these logging categories on (debug and up),\n"
         "                 comma-separated, * at a start or an end: torix.gateway.*\n"
         "  --version      show the program's name and version\n"
         "The broker password comes from PASSWORD FILE in the configuration or from\n"
         "the environment variable TORIX_GATEWAY_PASSWORD.\n"
         "SIGTERM ends cleanly, SIGHUP reads the configuration again.\n";
}

}  // namespace torix::gateway
