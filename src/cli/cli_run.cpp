#include "cli/cli_run.h"

#include <cerrno>
#include <ostream>

#include "app/app.h"
#include "app/program.h"
#include "app/settings_file.h"
#include "app/storage_places.h"
#include "cli/cli_commands.h"
#include "link/connection.h"
#include "link/stored_link.h"
#include "platform/file_access.h"

namespace torix::cli {
namespace {

// The COM number a --serial device is opened under.
constexpr uint16_t kCliComPort = 1;

void ApplyConnectionOptions(App& app, const CliOptions& o) {
  LinkSession& s = app.session;
  if (!o.tcpHost.empty()) {
    s.transportKind = kTcp;
    s.serverAddress = o.tcpHost;
    s.tcpPortText = std::to_string(o.tcpPort);
  } else if (!o.serialDevice.empty()) {
    s.transportKind = kRs232;
    s.comPort = kCliComPort;
    app.ui.SetComPortDevice(kCliComPort, o.serialDevice);
    if (o.baud) s.baudIndex = static_cast<uint16_t>(BaudIndexOf(*o.baud));
  }
}

using Command = int (*)(App&, const CliOptions&, CliIo&);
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

int Fail(CliIo& io, const std::string& message) {
  io.err << "torix-cli: " << message << '\n';
  return kExitFailure;
}

int OutputEnded(CliIo& io) {
  const int error = io.outError ? io.outError() : 0;
  if (error == EPIPE) return kExitOk;
  return Fail(io, "standard output cannot be written" +
                      (error != 0 ? ": " + WriteErrorText(error) : std::string()));
}

void Interrupt(App& app) {
  app.closing = true;  // no identification starts after it
  app.session.abortRequested = 1;
  StopTransfer(app.transfer);
}

bool PrepareState(App& app) {
  if (!LoadWindowPanels(app)) return false;
  // The window's own settings file: the stored connection and the table of
  // serial devices. The command line never writes it.
  const StoragePlaces places = ChooseStoragePlaces(app.ui);
  app.settings.path = SettingsPathFor(places.settingsDir);
  app.settings.recordDir = places.recordDir;
  ReadSettingsFile(app, app.settings.path);
  return true;
}

int RunCommand(App& app, const CliOptions& options, CliIo& io) {
  Command run = nullptr;
  for (const Entry& e : kCommands) {
    if (options.command == e.name) run = e.run;
  }
  if (run == nullptr) return Fail(io, "unknown command " + options.command);
  ApplyConnectionOptions(app, options);
  if (!OpenStoredLink(app, app.closing)) {
    const int code = Fail(io, app.closing ? "interrupted" : app.session.statusText);
    CloseLinkAtShutdown(app);
    return code;
  }
  int code = run(app, options, io);
  io.out.flush();
  // A command that does not watch its output itself still must not pass a
  // lost result for success.
  if (!io.out && code == kExitOk) code = OutputEnded(io);
  CloseLinkAtShutdown(app);
  return code;
}

}  // namespace torix::cli
