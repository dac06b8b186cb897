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
    const bool isLong = argument.startsWith(QLatin1String("--"));
    const QString word = argument.mid(isLong ? 2 : 1);
    if (!argument.startsWith(u'-')) continue;
    if (isLong ? word.section(u'=', 0, 0) == name : word.startsWith(name)) {
      return argument.toStdString();
    }
  }
  return "--" + name.toStdString();
}

}  // namespace torix
