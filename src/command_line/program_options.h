// The options every program of the project answers beside its own:
// --version and --log-categories.
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace torix {

// The arguments as the parser takes them, the program's name first: each
// byte one character, so that a file name that is no valid UTF-8 comes back
// from ArgumentBytes exactly as it was typed (option names are ASCII).
QStringList ArgumentList(const char* program, const std::vector<std::string>& args);
std::string ArgumentBytes(const QString& argument);

struct ProgramOptions {
  QCommandLineOption version{QStringLiteral("version"), QStringLiteral("show the version")};
  QCommandLineOption logCategories{QStringLiteral("log-categories"),
                                   QStringLiteral("switch these logging categories on"),
                                   QStringLiteral("LIST")};

  void AddTo(QCommandLineParser& parser) const;
};

// "torix-cli 4.0.0"
std::string VersionText(const char* program);

// The option the parser did not know, as it was typed ("--bogus", "-x"), or
// nothing when every option was known.
std::optional<std::string> FirstUnknownOption(const QCommandLineParser& parser,
                                              const QStringList& arguments);

// For programs that take no words of their own: the unknown option, or else
// the first word that is no option, as it was typed; nothing when neither.
std::optional<std::string> FirstUnexpectedArgument(const QCommandLineParser& parser,
                                                   const QStringList& arguments);

// Hands each option's value to `take` in the order the options were typed,
// so the first wrong value is the one named and a repeated option ends with
// its last value; an option whose value is missing at the end of the line
// comes with nullopt, and flags come too (without a value). Stops at the
// first reason `take` gives.
using ValueTaker = std::function<std::optional<std::string>(const QString& name,
                                                            const std::optional<std::string>& value)>;
std::optional<std::string> TakeValuesInOrder(const QCommandLineParser& parser, const ValueTaker& take);

}  // namespace torix
