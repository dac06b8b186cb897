#include "command_line/program_options.h"

namespace torix {

QStringList ArgumentList(const char* program, const std::vector<std::string>& args) {
  QStringList list{QString::fromLocal8Bit(program)};
  for (const std::string& arg : args) list << QString::fromLocal8Bit(arg.c_str());
  return list;
}

void ProgramOptions::AddTo(QCommandLineParser& parser) const {
  parser.addOption(version);
  parser.addOption(logCategories);
}

std::string VersionText(const char* program) { return std::string(program) + " " TORIX_VERSION; }

std::optional<std::string> FirstUnknownOption(const QCommandLineParser& parser,
                                              const QStringList& arguments) {
  const QStringList unknown = parser.unknownOptionNames();
  if (unknown.isEmpty()) return std::nullopt;
  // The parser keeps names without their dashes; the message shows the word
  // as the user typed it.
  const QString& name = unknown.first();
  for (const QString& argument : arguments.mid(1)) {
    if (argument == QLatin1String("--")) break;
    if (argument.startsWith(QLatin1String("--"))) {
      if (argument.mid(2).section(u'=', 0, 0) == name) return argument.toStdString();
    } else if (argument.startsWith(u'-') && name.size() == 1 && argument.mid(1).contains(name)) {
      // Single letters may come together ("-vx"): the whole word is named.
      return argument.toStdString();
    }
  }
  return "--" + name.toStdString();
}

}  // namespace torix
