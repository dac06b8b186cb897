/*
 * Wraps QCommandLineParser so that programs get back the words and values as they were typed.
 * ArgumentList makes the list that is parsed, and ArgumentBytes undoes its encoding on whatever
 * comes out. The functions that look for unknown options or hand out values therefore expect a
 * parser that has already parsed such a list.
 */
#include "command_line/program_options.h"

#include <map>

namespace torix {

QStringList ArgumentList(const char* program, const std::vector<std::string>& args) {
  QStringList list{QString::fromLatin1(program)};
  // Latin-1 maps each byte to one character: a UTF-8 "é", bytes C3 A9, becomes two characters here
  // and the same two bytes again in ArgumentBytes.
  for (const std::string& arg : args) list << QString::fromLatin1(arg.data(), static_cast<qsizetype>(arg.size()));
  return list;
}

std::string ArgumentBytes(const QString& argument) { return argument.toLatin1().toStdString(); }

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
      // The name is compared without its value, but the whole word is returned: "--bogus=3" is
      // found by "bogus" and named in full.
      if (argument.mid(2).section(u'=', 0, 0) == name) return ArgumentBytes(argument);
    } else if (argument.startsWith(u'-') && name.size() == 1 && argument.mid(1).contains(name)) {
      // Single letters may come together ("-vx"): the whole word is named.
      return ArgumentBytes(argument);
    }
  }
  return "--" + ArgumentBytes(name);
}

std::optional<std::string> FirstUnexpectedArgument(const QCommandLineParser& parser,
                                                   const QStringList& arguments) {
  if (auto unknown = FirstUnknownOption(parser, arguments)) return unknown;
  if (parser.positionalArguments().isEmpty()) return std::nullopt;
  return ArgumentBytes(parser.positionalArguments().first());
}

std::optional<std::string> TakeValuesInOrder(const QCommandLineParser& parser, const ValueTaker& take) {
  std::map<QString, qsizetype> taken;
  for (const QString& name : parser.optionNames()) {
    const QStringList values = parser.values(name);
    // A repeated option appears in optionNames once per use, so the count picks the matching
    // value: "--count 3 --count 5" takes index 0, then 1. A flag has no values and gets nullopt.
    const qsizetype index = taken[name]++;
    const std::optional<std::string> value =
        index < values.size() ? std::optional<std::string>(ArgumentBytes(values[index])) : std::nullopt;
    if (auto wrong = take(name, value)) return wrong;
  }
  return std::nullopt;
}

}  // namespace torix
