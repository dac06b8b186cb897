// Soak on the virtual clock: the program on the headless platform against
// the in-process simulated sensor over its TCP route, with a share of the
// replies damaged by every kind of fault, and every so often a triggered
// recording whose frames the sensor damages at the same rate. The link's
// 2-second time-outs cost no real time here, so a million exchanges with
// faults take minutes instead of hours. A dropped connection is connected
// again, as the user would do it.
//
// Prints exchanges, faults seen, recoveries (a working exchange after a
// failed one), the triggered recordings with their damaged frames, and the
// resident memory and allocator bytes in use after warm-up and at the end.
//
//   soak_virtual_bench [EXCHANGES = 1000000] [FAULT_RATE = 0.01]
//                      [EXCHANGES BETWEEN RECORDINGS = 20000] [SAMPLES PER RECORDING = 200]
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/app.h"
#include "app/callback_registry.h"
#include "app/monitor/recorder.h"
#include "app/params/para_gui.h"
#include "app/program.h"
#include "connection/connection.h"
#include "platform/control_table.h"
#include "support/headless/headless_platform.h"
#include "protocol/commands.h"
#include "sim/model/sensor_model.h"

namespace {

namespace fs = std::filesystem;
using torix::sim::Fault;

constexpr const char* kAddress = "10.0.0.5";
constexpr unsigned kPort = 5000;
constexpr uint8_t kRequests[] = {torix::cmd::kMeasurement, torix::cmd::kEcho,
                                 torix::cmd::kReadRam, torix::cmd::kVideo};

long ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long InUseKb() { return static_cast<long>(mallinfo2().uordblks / 1024); }

long DataLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  long lines = 0;
  std::string line;
  while (std::getline(in, line)) ++lines;
  return std::max(0L, lines - 8);  // eight header lines
}

struct Soak {
  torix::sim::SensorModel sensor;
  torix::HeadlessPlatform ui;
  torix::App app{ui};
  torix::CallbackRegistry registry;
  fs::path dir;
  std::mt19937 random{4711};
  double rate;

  long exchanges = 0, faults = 0, recoveries = 0, reconnects = 0;
  bool recovering = false;
  long recordings = 0, recordingsCompleted = 0, recordingsLinkLost = 0, recordingsShort = 0;
  long triggerFaults = 0, samples = 0;

  Soak(torix::sim::SensorConfig config, double faultRate)
      : sensor(std::move(config)), rate(faultRate) {
    dir = fs::temp_directory_path() / ("torix-soak-" + std::to_string(getpid()));
    fs::create_directories(dir);
    ui.SetProgramDir(dir.string());
    app.settings.path = (dir / "LineView.ini").string();
    app.panels.mainPanel = ui.LoadPanel(0, "TORIX-LineViewV40.uir", 1);
    torix::RegisterAllCallbacks(app, registry);
    for (const torix::ControlSpec& c : torix::ControlTable()) {
      if (const torix::Callback* cb = registry.Find(std::string(c.callback))) {
        ui.SetCtrlCallback(std::string(c.name), *cb);
      }
    }
    app.identity.hw.pixelCount = 1024;
    app.identity.videoFullScale = 1024;
    for (size_t i = 0; i < torix::kVideoSamples; ++i) app.identity.pixelAxis[i] = 4.0 * i;
    ui.AttachTcpSensor(kAddress, kPort, sensor);
    torix::ParaToGui(app);
    torix::ShowRecorderDefaults(app);
    app.recorder.recordFilePath = (dir / "RECORD.DAT").string();
  }
  ~Soak() { fs::remove_all(dir); }

  bool Connect() {
    torix::LinkSession& s = app.session;
    if (s.tcpHandle != 0) app.link.Tcp().Close();
    s.transportKind = torix::kTcp;
    s.serverAddress = kAddress;
    s.tcpPort = kPort;
    (void)torix::ConnectTcpLink(app);
    return s.tcpConnected == 1;
  }

  bool EnsureConnected() {
    if (app.session.tcpConnected > 0) return true;
    ++reconnects;
    return Connect();
  }

  void Exchange() {
    if (app.link.Request(kRequests[exchanges % 4])) {
      if (recovering) ++recoveries;
      recovering = false;
    } else {
      ++faults;
      recovering = true;
    }
    ++exchanges;
  }

  // Faults for the triggers to come, drawn at the soak's rate.
  void ScriptTriggerFaults(int triggers) {
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    std::uniform_int_distribution<int> kind(static_cast<int>(Fault::NoReply),
                                            static_cast<int>(Fault::OversizeLength));
    auto& script = sensor.Config().scriptedTriggerFaults;
    script.clear();
    for (int i = 0; i < triggers; ++i) {
      const bool hit = chance(random) < rate;
      script.push_back(hit ? static_cast<Fault>(kind(random)) : Fault::None);
      if (hit) ++triggerFaults;
    }
  }

  // A triggered recording of `count` samples; the sensor goes back to
  // answering requests afterwards. Damaged frames cost their sample only; a
  // dropped connection ends the recording as a lost link.
  void Record(int count) {
    ++recordings;
    fs::remove(app.recorder.recordFilePath);  // no overwrite question
    sensor.Config().triggerPeriodS = 0.01;
    sensor.Config().ram.rs232Mode = 1;
    app.params.set.rs232Mode = 1;
    ui.SetCtrlInt("DROPrs232mode", 1);
    ui.SetCtrlInt("NUMsample", count);
    // More triggers than samples: the damaged ones bring no sample.
    ScriptTriggerFaults(count * 2);
    ui.Click("CBTNStartRecord");
    const std::string status = ui.GetCtrlText("recorderStatus");
    const long lines = DataLines(app.recorder.recordFilePath);
    samples += lines;
    if (status == torix::kTextRecorderCompleted && lines == count) {
      ++recordingsCompleted;
    } else if (status == torix::kTextRecorderTimeout && app.session.tcpConnected <= 0) {
      ++recordingsLinkLost;
    } else {
      ++recordingsShort;
      std::fprintf(stderr, "recording %ld ended with \"%s\" after %ld of %d samples\n", recordings,
                   status.c_str(), lines, count);
    }
    sensor.Config().scriptedTriggerFaults.clear();
    sensor.Config().ram.rs232Mode = 0;
    app.params.set.rs232Mode = 0;
    ui.SetCtrlInt("DROPrs232mode", 0);
    torix::StopTransfer(app.transfer);
    // Frames of the last triggers still on their way belong to no request.
    ui.ProcessSystemEvents(0.1);
    app.session.bytesAvailable = 0;
  }
};

}  // namespace

int main(int argc, char** argv) {
  const long total = argc > 1 ? std::atol(argv[1]) : 1000000;
  const double rate = argc > 2 ? std::atof(argv[2]) : 0.01;
  const long between = argc > 3 ? std::max(1L, std::atol(argv[3])) : 20000;
  const int perRecording = argc > 4 ? std::max(1, std::atoi(argv[4])) : 200;

  torix::sim::SensorConfig config;
  config.rateFault = Fault::Any;
  config.faultRate = rate;
  config.delayedReplyS = 2.5;  // beyond the link's wait: a real fault
  Soak soak(config, rate);
  if (!soak.Connect()) {
    std::fprintf(stderr, "connect failed\n");
    return 1;
  }

  const auto start = std::chrono::steady_clock::now();
  long rssStart = 0, inUseStart = 0;
  const long warmUp = std::min(total / 100, 10000L);
  const long report = std::max(1L, total / 10);
  while (soak.exchanges < total) {
    if (soak.exchanges == warmUp) {
      rssStart = ResidentKb();
      inUseStart = InUseKb();
    }
    if (!soak.EnsureConnected()) {
      std::fprintf(stderr, "reconnect failed after %ld exchanges\n", soak.exchanges);
      return 1;
    }
    if (soak.exchanges > 0 && soak.exchanges % between == 0) soak.Record(perRecording);
    if (!soak.EnsureConnected()) {
      std::fprintf(stderr, "reconnect failed after a recording\n");
      return 1;
    }
    soak.Exchange();
    // The headless platform logs every write and drawing for the tests to
    // read; a soak reads none of it.
    if (soak.exchanges % 1000 == 0) {
      soak.ui.ForgetTransportHistory();
      soak.ui.ClearGraphLog();
    }
    if (soak.exchanges % report == 0) {
      const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::printf("%8ld exchanges  %6ld faults  %6ld recoveries  %5ld reconnects  %4ld recordings  "
                  "%6.0f s (virtual %.0f s)  %ld kB resident  %ld kB in use\n",
                  soak.exchanges, soak.faults, soak.recoveries, soak.reconnects, soak.recordings, s,
                  soak.ui.Timer(), ResidentKb(), InUseKb());
      std::fflush(stdout);
    }
  }
  const long rssEnd = ResidentKb(), inUseEnd = InUseKb();
  std::printf("exchanges %ld, faults seen %ld, recovered %ld, reconnects %ld, unrecovered %d\n",
              soak.exchanges, soak.faults, soak.recoveries, soak.reconnects, soak.recovering ? 1 : 0);
  std::printf("triggered recordings %ld: %ld completed, %ld ended by a dropped connection, %ld short; "
              "%ld samples, %ld damaged or missing triggered frames\n",
              soak.recordings, soak.recordingsCompleted, soak.recordingsLinkLost, soak.recordingsShort,
              soak.samples, soak.triggerFaults);
  std::printf("memory after warm-up: %ld kB resident, %ld kB in use; at the end: %ld kB, %ld kB "
              "(growth %ld kB, %ld kB)\n",
              rssStart, inUseStart, rssEnd, inUseEnd, rssEnd - rssStart, inUseEnd - inUseStart);
  return soak.recordingsShort == 0 && !soak.recovering ? 0 : 1;
}
