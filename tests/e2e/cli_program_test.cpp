// The real torix-cli program against the simulated sensor's server over
// loopback TCP and a pseudo-terminal: every command once, the EEPROM
// question, the exit codes and Ctrl+C.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "protocol/parameter_set.h"
#include "sim/server/sim_server.h"
#include "support/file_text.h"
#include "support/program_process.h"

namespace torix {
namespace {

namespace fs = std::filesystem;
using testing::Outcome;
using testing::ReadText;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class CliProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("torix-cli-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    sim::SimServerOptions options;
    options.ptyPath = (dir_ / "tty").string();
    options.log = [](const std::string&) {};
    sensor_ = std::make_unique<sim::SimServer>(sim::SensorConfig{}, options);
    ASSERT_TRUE(sensor_->Start()) << sensor_->Error();
    tcp_ = "127.0.0.1:" + std::to_string(sensor_->Port());
  }
  void TearDown() override {
    sensor_->Stop();
    fs::remove_all(dir_);
  }

  // Starts torix-cli with these words, stdin from `input`; the caller waits.
  // With stdoutPipe, stdout is the write end of that pipe; beforeExec runs in
  // the child just before the program starts.
  pid_t Start(const std::vector<std::string>& words, const std::string& input,
              const int* stdoutPipe = nullptr, const std::function<void()>& beforeExec = {}) {
    std::ofstream(dir_ / "stdin", std::ios::binary) << input;
    const std::string program = std::string(std::getenv("TORIX_BIN_DIR")) + "/torix-cli";
    const pid_t pid = fork();
    if (pid == 0) {
      auto redirect = [&](const char* name, int fd, int flags) {
        const int file = open((dir_ / name).c_str(), flags, 0644);
        dup2(file, fd);
        close(file);
      };
      redirect("stdin", 0, O_RDONLY);
      if (stdoutPipe != nullptr) {
        dup2(stdoutPipe[1], 1);
        close(stdoutPipe[0]);
        close(stdoutPipe[1]);
      } else {
        redirect("stdout", 1, O_WRONLY | O_CREAT | O_TRUNC);
      }
      redirect("stderr", 2, O_WRONLY | O_CREAT | O_TRUNC);
      if (beforeExec) beforeExec();
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    return pid;
  }
  Outcome Finish(pid_t pid) {
    Outcome run;
    run.code = testing::WaitExit(pid);
    run.out = ReadText(dir_ / "stdout");
    run.err = ReadText(dir_ / "stderr");
    return run;
  }
  Outcome Cli(std::vector<std::string> words, const std::string& input = "") {
    return Finish(Start(words, input));
  }
  Outcome Tcp(std::vector<std::string> words, const std::string& input = "") {
    words.insert(words.begin(), {"--tcp", tcp_});
    return Cli(words, input);
  }
  ParameterSet Eeprom() {
    ParameterSet set;
    sensor_->WithModel([&](sim::SensorModel& m) { set = m.Config().eeprom; });
    return set;
  }
  std::string File(const char* name) const { return (dir_ / name).string(); }

  fs::path dir_;
  std::unique_ptr<sim::SimServer> sensor_;
  std::string tcp_;
};

TEST_F(CliProgram, BackUpAndRestoreTheEepromWithTheQuestion) {
  const std::string backup = File("backup.ini");
  Outcome run = Tcp({"get", "eeprom", "-o", backup});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(ReadText(backup).find("Power = 1000\r\n"), std::string::npos);

  run = Tcp({"send", "eeprom", backup});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "Parameter unchanged in EEPROM - nothing sent!\n");

  std::ofstream(File("changed.ini"), std::ios::binary) << "[PARA]\r\nPower = 600\r\n";
  for (const char* answer : {"n\n", ""}) {  // a no, and no answer at all
    run = Tcp({"send", "eeprom", File("changed.ini")}, answer);
    EXPECT_EQ(run.code, 4);  // declined: not a failure of the link or the sensor
    EXPECT_EQ(run.out, "parameter: in the sensor -> to be written\nPower: 1000 -> 600\n");
    EXPECT_NE(run.err.find("torix-cli: Parameter not sent to EEPROM!"), std::string::npos) << run.err;
    EXPECT_EQ(Eeprom().power, 1000);
  }
  run = Tcp({"diff", "eeprom", File("changed.ini")});
  EXPECT_EQ(run.code, 3);
  EXPECT_EQ(run.out, "parameter: eeprom -> " + File("changed.ini") + "\nPower: 1000 -> 600\n");

  run = Tcp({"send", "eeprom", File("changed.ini")}, "y\n");
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(Eeprom().power, 600);
  run = Tcp({"send", "eeprom", backup, "--yes"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(Eeprom().power, 1000);

  run = Tcp({"diff", "eeprom", backup, "--json"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "{\"equal\":true,\"differences\":[]}\n");
}

TEST_F(CliProgram, EveryOtherCommandOverTcp) {
  Outcome run = Tcp({"identify"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(Lines(run.out).size(), 10u);
  EXPECT_NE(run.out.find("firmware: TORIX-CAM.V4.02 17.03.2016 SIM\n"), std::string::npos);
  EXPECT_NE(run.out.find("pixel_count: 1024\n"), std::string::npos);
  run = Tcp({"identify", "--json"});
  EXPECT_EQ(run.out.rfind("{\"firmware\":\"TORIX-CAM.V4.02 17.03.2016 SIM\",", 0), 0u) << run.out;

  run = Tcp({"get", "ram"});
  EXPECT_EQ(run.code, 0);
  // Which sensor, when and by what, above the set.
  EXPECT_TRUE(std::regex_search(
      run.out, std::regex("^; sensor: serial number 1234, firmware TORIX-CAM.V4.02 17.03.2016 SIM, "
                          "type 356121\r\n; written \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d by "
                          "TORIX-LineView V4.0 \\(Build: [^)]*\\)\r\n\\[PARA\\]\r\nPower = 1000\r\n")))
      << run.out;
  // The lines are comments to every reader: the file compares equal to the sensor.
  std::ofstream(File("ram.ini"), std::ios::binary) << run.out;
  EXPECT_EQ(Tcp({"diff", "ram", File("ram.ini"), "--strict"}).code, 0);
  run = Tcp({"get", "ram", "--json"});
  EXPECT_EQ(run.out.rfind("{\"Power\":1000,\"Power-Mode\":0,", 0), 0u) << run.out;

  run = Tcp({"measure", "--count", "5"});
  EXPECT_EQ(run.code, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 5u);
  for (const std::string& line : lines) {
    EXPECT_EQ(std::count(line.begin(), line.end(), ','), 7) << line;
    EXPECT_TRUE(line.ends_with(",in") || line.ends_with(",out")) << line;
  }
  run = Tcp({"measure", "--count", "1", "--json"});
  EXPECT_EQ(run.out.rfind("{\"time\":", 0), 0u) << run.out;

  run = Tcp({"video"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(Lines(run.out).size(), 256u);
  EXPECT_EQ(Lines(run.out)[1].rfind("4,", 0), 0u);

  run = Tcp({"record", File("rec.dat"), "--count", "3", "--interval", "0.1"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(Lines(ReadText(File("rec.dat"))).size(), 11u);
  run = Tcp({"record", File("trig.dat"), "--triggered"});
  EXPECT_EQ(run.code, 1);  // the simulated sensor starts in the timed mode
  EXPECT_NE(run.err.find("RS-232-Mode = 1"), std::string::npos) << run.err;

  run = Tcp({"hwinfo", File("hw.ini")});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(ReadText(File("hw.ini")).rfind("[GENERAL INFO]", 0), 0u);

  run = Tcp({"teach"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_GT(std::stoi(run.out), 0);
  run = Tcp({"reset"});
  EXPECT_EQ(run.out, "ok\n");
}

TEST_F(CliProgram, GetAndSendOverThePseudoTerminal) {
  const std::string tty = File("tty");
  Outcome run = Cli({"--serial", tty, "--baud", "115200", "get", "ram", "-o", File("ram.ini")});
  ASSERT_EQ(run.code, 0) << run.err;
  std::string text = ReadText(File("ram.ini"));
  text.replace(text.find("Average = 1\r\n"), 13, "Average = 4\r\n");
  std::ofstream(File("ram.ini"), std::ios::binary) << text;
  run = Cli({"--serial", tty, "send", "ram", File("ram.ini")});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out,
            "parameter: in the sensor -> to be written\nAverage: 1 -> 4\n"
            "Transmission successful - Line Ok!\n");
  sensor_->WithModel([](sim::SensorModel& m) { EXPECT_EQ(m.Config().ram.average, 4); });
}

TEST_F(CliProgram, LinkFailureAndBadOptionGiveTheirExitCodes) {
  sensor_->Stop();  // nobody listens on the port any more
  Outcome run = Tcp({"identify"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "torix-cli: FailedToConnect (" + tcp_ + ": connection refused)\n");
  EXPECT_TRUE(run.out.empty());

  run = Cli({"identify", "--bogus"});
  EXPECT_EQ(run.code, 2);
  EXPECT_EQ(run.err.rfind("torix-cli: unknown option '--bogus'\n\nusage: torix-cli", 0), 0u) << run.err;

  run = Cli({"--version"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "torix-cli 4.0.0\n");
  run = Cli({"--log-categories", "torix.*.queue", "identify"});
  EXPECT_EQ(run.code, 2);
  EXPECT_EQ(run.err.rfind("torix-cli: --log-categories: 'torix.*.queue': a * stands only", 0), 0u) << run.err;
}

// The link log: each frame one line of time, direction and hex bytes, in
// the file --log-link names, or on stderr when the logging rules ask for
// the category; nothing without either.
TEST_F(CliProgram, LinkLogShowsEveryFrameInHexOnlyWhenAskedFor) {
  Outcome run = Tcp({"--log-link", File("link.log"), "reset"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> lines = Lines(ReadText(File("link.log")));
  ASSERT_GE(lines.size(), 4u);  // identification and reset, each frame answered
  const std::regex line(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3} (sent|received)( [0-9A-F]{2})+)");
  for (const std::string& l : lines) EXPECT_TRUE(std::regex_match(l, line)) << l;
  // The last request is the reset, a header without payload, and its reply
  // came back with the same command.
  const std::string& request = lines[lines.size() - 2];
  const std::string& reply = lines.back();
  EXPECT_NE(request.find(" sent 55 0B 00 00 00 00 AA "), std::string::npos) << request;
  EXPECT_EQ(request.size(), reply.size() - 4);  // "received" against "sent"
  EXPECT_NE(reply.find(" received 55 0B "), std::string::npos) << reply;

  // Appended: a second run adds its lines below the first run's.
  run = Tcp({"--log-link", File("link.log"), "reset"});
  EXPECT_EQ(Lines(ReadText(File("link.log"))).size(), 2 * lines.size());

  // Off by default: no log anywhere.
  run = Tcp({"reset"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.err, "");

  run = Finish(Start({"--tcp", tcp_, "reset"}, "", nullptr,
                     [] { setenv("QT_LOGGING_RULES", "torix.link.debug=true", 1); }));
  EXPECT_EQ(run.code, 0);
  EXPECT_NE(run.err.find("torix-cli: sent 55 0B 00 00 00 00 AA "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("torix-cli: received 55 0B "), std::string::npos) << run.err;
  // The same from the command line, and beside other rules of the environment.
  run = Finish(Start({"--log-categories", "torix.identify,torix.l*", "--tcp", tcp_, "reset"}, "", nullptr,
                     [] { setenv("QT_LOGGING_RULES", "qt.*.debug=false", 1); }));
  EXPECT_EQ(run.code, 0);
  EXPECT_NE(run.err.find("torix-cli: sent 55 0B 00 00 00 00 AA "), std::string::npos) << run.err;

  // A folder is no log file: said at once, nothing is sent.
  run = Tcp({"--log-link", dir_.string(), "reset"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err.rfind("torix-cli: --log-link " + dir_.string() + ": not a regular file", 0), 0u)
      << run.err;
}

// The areas' lines go to stderr only for the categories the rules switch
// on; what the command prints stays byte for byte the same.
TEST_F(CliProgram, LoggingRulesSwitchAnAreaOnAndOffAndOffIsSilent) {
  auto withRules = [](const char* rules) {
    return [rules] {
      if (*rules) {
        setenv("QT_LOGGING_RULES", rules, 1);
      } else {
        unsetenv("QT_LOGGING_RULES");
      }
    };
  };
  auto identify = [&](const std::string& tcp, const char* rules) {
    return Finish(Start({"--tcp", tcp, "identify"}, "", nullptr, withRules(rules)));
  };
  const Outcome quiet = identify(tcp_, "");
  ASSERT_EQ(quiet.code, 0) << quiet.err;
  EXPECT_EQ(quiet.err, "");

  const Outcome on = identify(tcp_, "torix.identify.debug=true");
  EXPECT_EQ(on.code, 0);
  EXPECT_EQ(on.out, quiet.out);
  const std::vector<std::string> lines = Lines(on.err);
  ASSERT_FALSE(lines.empty());
  for (const std::string& line : lines) {
    EXPECT_TRUE(line.starts_with("torix-cli: torix.identify: ")) << line;
  }
  EXPECT_EQ(lines.back(),
            "torix-cli: torix.identify: identified: TORIX-CAM.V4   17.03.2016, serial 1234, "
            "parameter set read");

  // Every area but the identification: its lines go, the others come.
  const Outcome allButOne = identify(tcp_, "torix.*.debug=true;torix.identify.debug=false");
  EXPECT_EQ(allButOne.out, quiet.out);
  EXPECT_EQ(allButOne.err.find("torix.identify"), std::string::npos) << allButOne.err;
  EXPECT_NE(allButOne.err.find("torix-cli: torix.params: get from RAM: ok, 60 bytes\n"),
            std::string::npos)
      << allButOne.err;
  // The link's events in its bare form, as its frames.
  EXPECT_NE(allButOne.err.find("torix-cli: " + tcp_ + ": connected\n"), std::string::npos)
      << allButOne.err;

  // A refused sensor: the last line says why, in the engineer's terms.
  sim::SensorConfig old;
  old.hardware.firmwareVersion = 399;
  sim::SimServerOptions options;
  options.log = [](const std::string&) {};
  sim::SimServer oldSensor(old, options);
  ASSERT_TRUE(oldSensor.Start()) << oldSensor.Error();
  const std::string oldTcp = "127.0.0.1:" + std::to_string(oldSensor.Port());
  const Outcome refusedQuiet = identify(oldTcp, "");
  const Outcome refused = identify(oldTcp, "torix.identify.debug=true");
  oldSensor.Stop();
  EXPECT_NE(refused.code, 0);
  EXPECT_EQ(refused.code, refusedQuiet.code);
  EXPECT_EQ(refused.out, refusedQuiet.out);
  // The program's own messages stay as they were, the area's lines between them.
  const std::string prefix = "torix-cli: torix.identify: ";
  std::string own;
  std::vector<std::string> area;
  for (const std::string& line : Lines(refused.err)) {
    if (line.starts_with(prefix)) {
      area.push_back(line.substr(prefix.size()));
    } else {
      own += line + "\n";
    }
  }
  EXPECT_EQ(own, refusedQuiet.err);
  ASSERT_FALSE(area.empty());
  EXPECT_EQ(area.back(), "refused: firmware version 399 outside 400..409");
}

// A log that cannot be opened is refused before the sensor is asked; one
// that fails later (the file-size limit stands in for a full disk) is said
// once on stderr, and the command goes on without it.
TEST_F(CliProgram, ALinkLogThatFailsIsToldOnStderr) {
  const std::string missing = File("no-such-folder/link.log");
  Outcome run = Tcp({"--log-link", missing, "reset"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "torix-cli: --log-link " + missing + ": No such file or directory\n");

  const std::string log = File("link.log");
  run = Finish(Start({"--tcp", tcp_, "--log-link", log, "reset"}, "", nullptr, [] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{200, 200};  // a few frames' lines
    setrlimit(RLIMIT_FSIZE, &limit);
  }));
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "ok\n");
  EXPECT_EQ(run.err, "torix-cli: link log " + log + ": File too large; no more frames are written to it\n");
  const std::string text = ReadText(log);
  EXPECT_TRUE(text.ends_with("\n")) << text;
}

// The frames the sensor sends by itself at each trigger are in the log
// beside the exchanged ones.
TEST_F(CliProgram, TheLinkLogHoldsTheTriggeredFrames) {
  sensor_->WithModel([](sim::SensorModel& m) { m.Config().ram.rs232Mode = 1; });
  const Outcome run = Tcp({"--log-link", File("link.log"), "record", File("trig.dat"), "--triggered",
                           "--count", "3"});
  ASSERT_EQ(run.code, 0) << run.err;
  size_t triggered = 0;
  for (const std::string& line : Lines(ReadText(File("link.log")))) {
    triggered += line.find(" received 55 12 ") != std::string::npos;
  }
  EXPECT_EQ(triggered, 3u);
}

TEST_F(CliProgram, CtrlCEndsMeasureAndKeepsEveryLine) {
  const pid_t pid = Start({"--tcp", tcp_, "measure", "--interval", "0.1"}, "");
  // Wait until some lines are out, then interrupt in the middle of a wait.
  for (int i = 0; i < 200 && Lines(ReadText(dir_ / "stdout")).size() < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid, SIGINT);
  const Outcome run = Finish(pid);
  EXPECT_EQ(run.code, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  EXPECT_GE(lines.size(), 3u);
  EXPECT_TRUE(run.out.ends_with("\n"));
  for (const std::string& line : lines) EXPECT_EQ(std::count(line.begin(), line.end(), ','), 7);
}

// `| head -2`: the reader takes two lines and goes; the command ends at once,
// quietly and with success, instead of asking the sensor on and on.
TEST_F(CliProgram, AReaderThatStopsEndsMeasureAndRecordingToTheOutput) {
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"measure", "--interval", "0.05"},
        std::vector<std::string>{"record", "-", "--count", "1000", "--interval", "0.1"}}) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    std::vector<std::string> all{"--tcp", tcp_};
    all.insert(all.end(), words.begin(), words.end());
    const pid_t pid = Start(all, "", pipeFds);
    close(pipeFds[1]);
    std::string taken;
    char c = 0;
    while (std::count(taken.begin(), taken.end(), '\n') < 2 && read(pipeFds[0], &c, 1) == 1) taken += c;
    close(pipeFds[0]);
    EXPECT_EQ(std::count(taken.begin(), taken.end(), '\n'), 2) << words[0];
    // Watched, so that a tool that never ends fails the test instead of hanging it.
    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 200 && ended == 0; ++i) {
      ended = waitpid(pid, &status, WNOHANG);
      if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (ended == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << words[0] << " went on after its reader had gone";
      continue;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << words[0] << " " << status;
    EXPECT_EQ(ReadText(dir_ / "stderr"), "") << words[0];
  }
}

// The disk fills up in the middle of a data line (the file-size limit stands
// in for it): the record file keeps only whole lines, and the reason is told.
TEST_F(CliProgram, AFullDiskEndsARecordingWithWholeLines) {
  const std::string file = File("rec.dat");
  const pid_t pid = Start({"--tcp", tcp_, "record", file, "--count", "50", "--interval", "0.1"}, "",
                          nullptr, [] {
                            signal(SIGXFSZ, SIG_IGN);
                            const rlimit limit{300, 300};  // the header and a few lines
                            setrlimit(RLIMIT_FSIZE, &limit);
                          });
  const Outcome run = Finish(pid);
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "torix-cli: Data-Recorder error - record file not writable! (" + file +
                         ": File too large)\n");
  const std::string text = ReadText(file);
  EXPECT_GT(Lines(text).size(), 8u);
  EXPECT_TRUE(text.ends_with("\r\n")) << text;
}

}  // namespace
}  // namespace torix
