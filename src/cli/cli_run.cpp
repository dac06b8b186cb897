#include "cli/cli_run.h"

#include <ostream>
#include <string>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/cli_session.h"
#include "connection/connection.h"
#include "connection/link_aim.h"
#include "connection/stored_link.h"
#include "connection/stored_link_settings.h"
#include "params/own_settings_file.h"
#include "params/reference_set.h"
#include "params/write_log.h"
#include "platform/storage_places.h"

namespace torix::cli {
namespace {

using Command = int (*)(SensorSession&, const CliOptions&, CliIo&);
struct Entry {
  const char* name;
  Command run;
};
constexpr Entry kCommands[] = {
    {"identify", Identify}, {"get", GetParameters}, {"send", SendParameters},
    {"diff", DiffParameters}, {"measure", Measure},  {"video", Video},
    {"record", Record},     {"hwinfo", HwInfoFile}, {"teach", Teach},
    {"reset", Reset},       {"study", Study},   {"reference", ReferenceSave},
    {"check", Check},
};

}  // namespace

void Interrupt(CliSession& cli) {
  cli.closing = true;  // no identification starts after it
  cli.session.abortRequested = 1;
  StopTransfer(cli.transfer);
}

void PrepareState(CliSession& cli) {
  // The window's own settings file: the stored connection and the table of
  // serial devices. The command line never writes it.
  const StoragePlaces places = ChooseStoragePlaces(cli.system);
  cli.settingsFiles = {SettingsPathFor(places.settingsDir)};
  const std::string unreadable = ReadStoredLink(cli.settingsFiles.front(), cli.session, cli.system);
  if (!unreadable.empty()) cli.observers.status->Message(kUnreadableTitle, unreadable);
}

int RunCommand(CliSession& cli, const CliOptions& given, CliIo& io) {
  if (given.command == "spc") return Spc(given, io);
  Command run = nullptr;
  for (const Entry& e : kCommands) {
    if (given.command == e.name) run = e.run;
  }
  if (run == nullptr) return Fail(io, "unknown command " + given.command);
  // No file a command reads or writes is the window's settings file; said
  // before the sensor is asked for anything.
  std::vector<std::string> files = given.arguments;
  files.push_back(given.outputFile);
  files.push_back(given.writeLogFile);
  for (const std::string& file : files) {
    if (!file.empty() && IsOwnSettingsFile(cli, file)) return Fail(io, OwnSettingsFileText(file));
  }
  // The write log and the references live beside the window's settings
  // unless the command line names others.
  CliOptions options = given;
  const StoragePlaces places = ChooseStoragePlaces(cli.system);
  if (options.writeLogFile.empty()) {
    options.writeLogFile = places.settingsDir + "/" + kWriteLogFileName;
  }
  if (options.referencesDir.empty()) {
    options.referencesDir = places.settingsDir + "/" + kReferencesFolderName;
  }
  const WriteLog writeLog(options.writeLogFile, "torix-cli");
  cli.writeLog = &writeLog;
  AimLink(cli, {options.tcpHost, std::to_string(options.tcpPort), options.serialDevice, options.baud});
  if (!OpenStoredLink(cli, cli.closing)) {
    const int code =
        cli.closing ? Fail(io, "interrupted") : FailOnLink(io, cli.session, cli.session.statusText);
    CloseLinkAtShutdown(cli);
    cli.writeLog = nullptr;
    return code;
  }
  int code = run(cli, options, io);
  io.out.flush();
  // A command that does not watch its output itself still must not pass a
  // lost result for success.
  if (!io.out && code == kExitOk) code = OutputEnded(io);
  CloseLinkAtShutdown(cli);
  cli.writeLog = nullptr;
  return code;
}

}  // namespace torix::cli
