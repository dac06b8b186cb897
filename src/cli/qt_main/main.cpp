// torix-cli: the sensor from scripts and test stations, on the same link,
// identification, files and evaluation as the window.
#include <QCoreApplication>
#include <QtGlobal>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "app/app.h"
#include "cli/cli_run.h"
#include "cli/fd_output.h"
#include "cli/qt_main/cli_platform.h"

namespace {

// Qt's own chatter is no business of a script reading stderr; only its
// real errors pass.
void QtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) {
    std::cerr << "torix-cli: " << message.toStdString() << '\n';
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

  // No window: the program's state lives in the windowless view, so
  // neither a display nor the layout file is needed.
  qInstallMessageHandler(QtMessages);
  QCoreApplication application(argc, argv);
  torix::CliPlatform platform;
  torix::App app(platform);
  platform.SetInterruptHandler([&app] { Interrupt(app); });
  if (!PrepareState(app)) {
    std::cerr << "torix-cli: the program's controls cannot be set up\n";
    return kExitFailure;
  }
  // A reader that stops reading shows as a failed write, which the commands
  // notice and end on, instead of a signal that kills the tool mid-line.
  std::signal(SIGPIPE, SIG_IGN);
  FdOutput standardOutput(1);
  std::ostream out(&standardOutput);
  CliIo io{out, std::cerr, std::cin,
           [&platform](const std::string& path) { platform.SetFileAnswer(path); },
           [&platform](bool yes) { platform.SetConfirmAnswer(yes); },
           [&standardOutput] { return standardOutput.Error(); }};
  return RunCommand(app, options, io);
}
