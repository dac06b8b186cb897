#include "cli/cli_run.h"

#include <ostream>
#include <string>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/cli_session.h"
#include "connection/connection.h"
#include "connection/stored_link.h"
#include "connection/stored_link_settings.h"
#include "params/own_settings_file.h"
#include "platform/storage_places.h"

namespace torix::cli {
namespace {

// The COM number a --serial device is opened under.
constexpr uint16_t kCliComPort = 1;

void ApplyConnectionOptions(SensorSession& sensor, const CliOptions& o) {
  LinkSession& s = sensor.session;
  if (!o.tcpHost.empty()) {
    s.transportKind = kTcp;
    s.serverAddress = o.tcpHost;
    s.tcpPortText = std::to_string(o.tcpPort);
  } else if (!o.serialDevice.empty()) {
    s.transportKind = kRs232;
    s.comPort = kCliComPort;
    sensor.system.SetComPortDevice(kCliComPort, o.serialDevice);
    if (o.baud) s.baudIndex = static_cast<uint16_t>(BaudIndexOf(*o.baud));
  }
}

using Command = int (*)(SensorSession&, const CliOptions&, CliIo&);
struct Entry {
  const char* name;
  Command run;
};
constexpr Entry kCommands[] = {
    {"identify", Identify}, {"get", GetParameters}, {"send", SendParameters},
    {"diff", DiffParameters}, {"measure", Measure},  {"video", Video},
    {"record", Record},     {"hwinfo", HwInfoFile}, {"teach", Teach},
    {"reset", Reset},       {"study", Study},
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

int RunCommand(CliSession& cli, const CliOptions& options, CliIo& io) {
  Command run = nullptr;
  for (const Entry& e : kCommands) {
    if (options.command == e.name) run = e.run;
  }
  if (run == nullptr) return Fail(io, "unknown command " + options.command);
  // No file a command reads or writes is the window's settings file; said
  // before the sensor is asked for anything.
  std::vector<std::string> files = options.arguments;
  files.push_back(options.outputFile);
  for (const std::string& file : files) {
    if (!file.empty() && IsOwnSettingsFile(cli, file)) return Fail(io, OwnSettingsFileText(file));
  }
  ApplyConnectionOptions(cli, options);
  if (!OpenStoredLink(cli, cli.closing)) {
    const int code =
        cli.closing ? Fail(io, "interrupted") : FailOnLink(io, cli.session, cli.session.statusText);
    CloseLinkAtShutdown(cli);
    return code;
  }
  int code = run(cli, options, io);
  io.out.flush();
  // A command that does not watch its output itself still must not pass a
  // lost result for success.
  if (!io.out && code == kExitOk) code = OutputEnded(io);
  CloseLinkAtShutdown(cli);
  return code;
}

}  // namespace torix::cli
