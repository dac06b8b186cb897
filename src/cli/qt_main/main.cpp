// torix-cli: the sensor from scripts and test stations, on the same link,
// identification, files and evaluation as the window.
#include <QCoreApplication>
#include <QtGlobal>

#include <csignal>
#include <cstring>
#include <cstdlib>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "cli/cli_session.h"
#include "cli/fd_output.h"
#include "cli/qt_main/cli_platform.h"
#include "cli/qt_main/write_log_table.h"
#include "command_line/log_categories.h"
#include "command_line/program_options.h"
#include "params/write_log.h"
#include "platform/storage_places.h"
#include "platform/qt/link_log.h"

namespace {

// Qt's own chatter is no business of a script reading stderr; only its
// real errors pass, and our own categories when the logging rules or
// --log-categories switch them on. The link's frames keep their bare form;
// the other areas say which they are.
void QtMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  const char* category = context.category != nullptr ? context.category : "";
  const bool linkFrame = std::strcmp(category, lcTorixLink().categoryName()) == 0;
  const bool ours = std::strncmp(category, "torix.", 6) == 0;
  if (type == QtCriticalMsg || type == QtFatalMsg || linkFrame) {
    std::cerr << "torix-cli: " << message.toStdString() << '\n';
  } else if (ours) {
    std::cerr << "torix-cli: " << category << ": " << message.toStdString() << '\n';
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace torix::cli;
  const std::vector<std::string> args(argv + 1, argv + argc);
  CliOptions options;
  if (const auto wrong = ParseCommandLine(args, &options)) {
    std::cerr << "torix-cli: " << *wrong << "\n\n" << UsageText();
    return kExitUsage;
  }
  if (options.help) {
    std::cout << UsageText();
    return kExitOk;
  }
  if (options.version) {
    std::cout << torix::VersionText("torix-cli") << '\n';
    return kExitOk;
  }
  if (!options.logCategories.empty()) {
    torix::SwitchOnLogCategories(QString::fromStdString(options.logCategories));
  }
  if (!options.linkLogFile.empty()) {
    if (const std::string problem = torix::LinkLogFileProblem(options.linkLogFile); !problem.empty()) {
      std::cerr << "torix-cli: --log-link " << options.linkLogFile << ": " << problem << '\n';
      return kExitFailure;
    }
  }

  // No window: the program's state is the sensor session alone, so
  // neither a display nor the layout file is needed.
  qInstallMessageHandler(QtMessages);
  QCoreApplication application(argc, argv);
  torix::CliSystem system;
  if (options.command == "log") {
    // The log needs no sensor: it is read where the commands write it.
    const std::string path =
        options.writeLogFile.empty()
            ? torix::ChooseStoragePlaces(system).settingsDir + "/" + torix::kWriteLogFileName
            : options.writeLogFile;
    return PrintWriteLog(path, options, std::cout, std::cerr);
  }
  CliSession cli(system);
  // The message handler above keeps warnings off stderr; this one must reach it.
  torix::LinkLog linkLog(options.linkLogFile,
                         [](const std::string& text) { std::cerr << "torix-cli: " << text << '\n'; });
  cli.link.SetFrameLog(&linkLog);
  system.SetInterruptHandler([&cli] { Interrupt(cli); });
  PrepareState(cli);
  // A reader that stops reading shows as a failed write, which the commands
  // notice and end on, instead of a signal that kills the tool mid-line.
  std::signal(SIGPIPE, SIG_IGN);
  FdOutput standardOutput(1);
  std::ostream out(&standardOutput);
  CliIo io{out, std::cerr, std::cin,
           [&cli](const std::string& path) { cli.answers.fileAnswer = path; },
           [&cli](bool yes) { cli.answers.confirmAnswer = yes; },
           [&standardOutput] { return standardOutput.Error(); }};
  return RunCommand(cli, options, io);
}
