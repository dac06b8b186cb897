// The platform behaviour tests run on: the windowless view (an in-memory
// window built from the control table and the layout), scripted dialogs, a
// virtual clock and in-process transports to simulated sensors.
//
// The clock only moves when the code waits: ProcessSystemEvents with a block
// time, Delay, DelayWithEventProcessing, a serial read and a TCP connect to an
// endpoint that never answers. A 2-second time-out therefore takes no real
// time and never depends on the machine's speed.
//
// Attached sensors move with the clock: each time it moves (and each time
// events are processed) they get SensorModel::Advance and TakeOutput at the
// new time, and their bytes go to the transport that last spoke to them.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/headless/headless_records.h"
#include "platform/platform.h"
#include "platform/tcp_inbox_transport.h"
#include "platform/windowless/windowless_view.h"

namespace torix {

class HeadlessPlatform : public Platform, public WindowlessView {
 public:
  HeadlessPlatform();
  ~HeadlessPlatform() override;
  HeadlessPlatform(const HeadlessPlatform&) = delete;
  HeadlessPlatform& operator=(const HeadlessPlatform&) = delete;

  // ================================================================ system side
  double Timer() override;
  // Runs due posted events and pending TCP callbacks. When nothing was due,
  // first moves the clock by maxBlockSeconds, or less when a posted event or
  // a sensor's reply falls due sooner (a real wait would wake up then too).
  // 0 never moves the clock: a loop that polls with 0 waits forever here.
  void ProcessSystemEvents(double maxBlockSeconds = 0.0) override;
  void Delay(double seconds) override;
  void DelayWithEventProcessing(double seconds) override;
  DateTime Now() override;

  // The transports reach the ports and conversations of the test API below
  // by number and handle.
  OpenedTransport OpenSerial(int port, int baud, int queueSize, double timeoutS) override;
  void SetComPortDevice(int port, const std::string& device) override;
  std::string ComPortDevice(int port) override;
  std::map<int, std::string> ComPortDeviceOverrides() override;
  std::vector<SerialPortInfo> ListSerialPorts() override;

  OpenedTransport ConnectTcp(const std::string& address, unsigned port, int timeoutMs,
                             double replyWaitS, std::function<void()> onClosed) override;

  std::string ProgramDir() override;
  bool IsDirWritable(const std::string& dir) override;
  std::string UserConfigDir() override;
  std::string UserDocumentsDir() override;

  // Processes events until QuitUserInterface. Returns also when nothing can
  // happen any more (no posted event, no TCP callback pending, no sensor
  // output to come): a test that forgot to post its close event ends instead
  // of hanging. A sensor in triggered mode always has output to come.
  void RunUserInterface() override;
  void QuitUserInterface(int code) override;

  // ================================================================ view side
  // The windowless view (its inspection API too), with pop-ups answered
  // from the test's script.
  void MessagePopup(const std::string& title, const std::string& message) override;
  // Answers from QueueConfirm, then the default answer (SetDefaultConfirm).
  int ConfirmPopup(const std::string& title, const std::string& message) override;
  // Answers from QueueFileSelect, then 0 (nothing chosen).
  int FileSelectPopup(const FileSelectOptions& options, std::string* path) override;

  // ================================================================ test API
  // ---- clock and events ----------------------------------------------------
  // The wall clock stands at `now` until changed.
  void SetNow(const DateTime& now) {
    now_ = now;
    nowFollowsTimer_ = false;
  }
  // The wall clock reads `now` at this moment and runs on with the virtual
  // clock (whole seconds), for code that stamps what it does with the time.
  void SetRunningNow(const DateTime& now) {
    now_ = now;
    nowBaseS_ = nowS_;
    nowFollowsTimer_ = true;
  }
  // Runs `action` in the first ProcessSystemEvents pass at or after
  // Timer() + afterS: a user acting while the code under test waits.
  void Post(std::function<void()> action, double afterS = 0.0);
  // Posts Fire / FirePanel.
  void PostFire(const std::string& control, Event event, int data1 = 0, int data2 = 0,
                double afterS = 0.0);
  void PostFirePanel(int panel, Event event, int data1 = 0, int data2 = 0, double afterS = 0.0);
  size_t PendingPosts() const { return posted_.size(); }
  // ProcessSystemEvents passes so far: a wait that sleeps until something
  // happens makes a handful, one that polls makes one per slice.
  unsigned long EventPasses() const { return eventPasses_; }
  bool QuitRequested() const { return quitRequested_; }
  int QuitCode() const { return quitCode_; }

  // ---- serial ----------------------------------------------------------------
  // The sensor answers what is written to `port` once the port is open.
  void AttachSerialSensor(int port, sim::SensorModel& sensor);
  // Full state of a port (created on first use); tests may change it.
  headless::SerialPortState& Serial(int port);
  // What opening `port` gives (0 = opens) (0 = opens), sensor or not.
  void SetComOpenResult(int port, int result);
  // What opening a port without a sensor gives.
  void SetMissingPortResult(int code) { missingPortResult_ = code; }
  // Error bits the port's line status reports next (added to those pending).
  void InjectComStatus(int port, int bits);
  // Bytes appear in the port's input queue as if the line had carried them
  // (beyond the queue size they are lost and the port reports kInputLost).
  void FeedSerial(int port, const std::vector<uint8_t>& bytes);

  // ---- tcp -------------------------------------------------------------------
  void AttachTcpSensor(const std::string& address, unsigned port, sim::SensorModel& sensor);
  // What connecting to this endpoint gives at once (0 accepts).
  void SetTcpConnectResult(const std::string& address, unsigned port, int result);
  // An endpoint nobody attached fails with this code after the connect
  // time-out (default tcp_error::kUnableToEstablishConnection).
  void SetUnknownEndpointResult(int code) { unknownEndpointResult_ = code; }
  // The server side closes conversation `handle` (0: every open one); the
  // Disconnect callback runs in the next ProcessSystemEvents pass.
  void DropTcp(unsigned handle = 0);
  // Bytes arrive on an open conversation (DataReady follows).
  void FeedTcp(unsigned handle, const std::vector<uint8_t>& bytes);
  // nullptr for a handle never handed out.
  const headless::TcpConversation* Tcp(unsigned handle) const;
  std::vector<unsigned> OpenTcpHandles() const;
  // Forgets the bytes every port and conversation has written so far, and
  // the conversations that are over (Tcp() knows them no more): what the
  // tests read would otherwise grow with every exchange of a long run.
  void ForgetTransportHistory();

  // ---- places ---------------------------------------------------------------------
  // The program's folder; pictures named by a relative path are found there.
  void SetProgramDir(const std::string& dir) {
    programDir_ = dir;
    SetPictureDir(dir);
  }
  // An installed program: its folder cannot be written, the user's folders are used.
  void SetProgramDirWritable(bool writable) { programDirWritable_ = writable; }
  void SetUserDirs(const std::string& configDir, const std::string& documentsDir) {
    userConfigDir_ = configDir;
    userDocumentsDir_ = documentsDir;
  }

  // ---- serial ports the system offers ----------------------------------------------
  void SetSerialPortList(std::vector<SerialPortInfo> ports) { serialPortList_ = std::move(ports); }
  // How often the list was looked up.
  int SerialPortListings() const { return serialPortListings_; }

  // ---- dialogs ----------------------------------------------------------------
  void QueueConfirm(int answer) { confirmAnswers_.push_back(answer); }
  void SetDefaultConfirm(int answer) { defaultConfirm_ = answer; }
  // result 0 = cancelled, 1 = existing file, 2 = new file name.
  void QueueFileSelect(int result, const std::string& path);
  const std::vector<headless::PopupRecord>& Messages() const { return messages_; }
  const std::vector<headless::PopupRecord>& Confirms() const { return confirms_; }
  const std::vector<headless::FileSelectRecord>& FileSelects() const { return fileSelects_; }

 private:
  struct PostedEvent {
    double dueS;
    unsigned long sequence;
    std::function<void()> action;
  };
  // Which transport a sensor's replies go to: the one that spoke last.
  struct SensorRoute {
    sim::SensorModel* sensor = nullptr;
    int serialPort = 0;      // > 0: replies go to this port
    unsigned tcpHandle = 0;  // > 0: replies go to this conversation
  };
  using Endpoint = std::pair<std::string, unsigned>;

  // clock and events (headless_clock.cpp)
  bool RunOneDuePost(unsigned long sequenceLimit);
  bool HasPendingWork() const;
  double NextDueTime() const;
  void DeliverTcpEvents();
  // Moves the clock to `deadline` without running callbacks, letting the
  // sensors answer on the way; stops early once `done` holds.
  bool WaitQuietly(double deadline, const std::function<bool()>& done);

  // transports (headless_transports.cpp): the ports and conversations by
  // number, as the transports reach them
  friend class HeadlessSerialTransport;
  friend class HeadlessTcpTransport;
  int OpenComConfig(int port, int baud, int inQueue, int outQueue);
  int CloseCom(int port);
  int ComWrt(int port, const uint8_t* data, size_t count);
  int ComRd(int port, uint8_t* dest, size_t count);
  int GetInQLen(int port);
  int GetOutQLen(int port);
  int FlushInQ(int port);
  int FlushOutQ(int port);
  int GetComStat(int port);
  int SetComTime(int port, double seconds);
  int SetCTSMode(int port, int mode);
  int ConnectToTCPServer(unsigned* handle, unsigned port, const std::string& address,
                         TcpCallback callback, int timeoutMs);
  int ClientTCPRead(unsigned handle, uint8_t* dest, size_t maxBytes, int timeoutMs);
  int ClientTCPWrite(unsigned handle, const uint8_t* data, size_t count, int timeoutMs);
  int DisconnectFromTCPServer(unsigned handle);

  void ForgetTcpCallback(unsigned handle);
  SensorRoute& RouteOf(sim::SensorModel& sensor);
  void PumpSensors();
  void DeliverToSerial(headless::SerialPortState& port, const std::vector<uint8_t>& bytes,
                       int sensorBaudIndex);
  void AppendToInput(headless::SerialPortState& port, const std::vector<uint8_t>& bytes);
  headless::SerialPortState* OpenPort(int port);
  headless::TcpConversation* OpenConversation(unsigned handle);

  // clock
  double nowS_ = 0.0;
  DateTime now_{2016, 3, 17, 12, 0, 0};
  bool nowFollowsTimer_ = false;
  double nowBaseS_ = 0.0;
  std::vector<PostedEvent> posted_;
  unsigned long nextSequence_ = 0;
  unsigned long eventPasses_ = 0;
  bool quitRequested_ = false;
  int quitCode_ = 0;
  int loopDepth_ = 0;            // RunUserInterface calls under way
  bool quitBeforeLoop_ = false;  // a quit came while no loop ran
  unsigned long quits_ = 0;      // QuitUserInterface calls so far

  // transports
  std::map<int, headless::SerialPortState> serial_;
  int missingPortResult_ = com_error::kCannotOpenPort;
  std::map<int, std::string> comDevices_;
  std::vector<SerialPortInfo> serialPortList_;
  int serialPortListings_ = 0;
  std::map<Endpoint, headless::TcpEndpointState> endpoints_;
  int unknownEndpointResult_ = tcp_error::kUnableToEstablishConnection;
  std::map<unsigned, headless::TcpConversation> conversations_;
  unsigned nextTcpHandle_ = 1;
  std::vector<SensorRoute> routes_;

  // places
  std::string programDir_ = ".";
  bool programDirWritable_ = true;
  std::string userConfigDir_;
  std::string userDocumentsDir_;

  // dialogs
  std::deque<int> confirmAnswers_;
  int defaultConfirm_ = 0;
  std::deque<std::pair<int, std::string>> fileAnswers_;
  std::vector<headless::PopupRecord> messages_;
  std::vector<headless::PopupRecord> confirms_;
  std::vector<headless::FileSelectRecord> fileSelects_;

};

}  // namespace torix
