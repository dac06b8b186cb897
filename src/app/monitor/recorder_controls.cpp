// The recorder's settings, file choice, header and buttons.
#include <cmath>
#include <filesystem>

#include "app/app.h"
#include "app/context_help.h"
#include "app/monitor/recorder.h"
#include "monitor/record_file.h"
#include "params/own_settings_file.h"
#include "platform/file_access.h"

namespace torix {
namespace {

constexpr const char* kSamples = "NUMsample";
constexpr const char* kInterval = "NUMinctime";
constexpr const char* kPathBox = "recordPathBox";
constexpr const char* kStartButton = "CBTNStartRecord";
constexpr const char* kStatus = "recorderStatus";
constexpr const char* kLamp = "in0Lamp";
constexpr uint32_t kRed = 0xFF0000;
constexpr double kLongestInterval = 3600.0;

void SetDimmed(Platform& ui, const char* control, bool dimmed) {
  ui.SetCtrlAttr(control, Attr::Dimmed, dimmed ? 1 : 0);
}

// Send, Get and Reset too: the recorder serves no requests, and an exchange
// of theirs would take the frames a triggered recording waits for.
void DimOtherOwners(Platform& ui, bool dimmed) {
  for (const char* c : {"BTNRun", "BTNVideo", "ButtonTeach", kStartButton, "BTNSend", "BTNGet",
                        "ButtonReset"}) {
    SetDimmed(ui, c, dimmed);
  }
}

// Whole seconds of a product that may be out of range on a test platform
// without limits on its numeric controls.
int32_t TruncatedSeconds(double seconds) {
  if (!(seconds > 0.0)) return 0;
  if (seconds >= 2147483647.0) return 2147483647;
  return static_cast<int32_t>(seconds);
}

void ShowExpectedDuration(App& app) {
  ShowElapsedTime(app, TruncatedSeconds(app.ui.GetCtrlInt(kSamples) * app.ui.GetCtrlDouble(kInterval)));
}

// The folder the record file goes to unless the user chooses another.
std::string RecordDir(App& app) {
  return app.settings.recordDir.empty() ? app.ui.ProgramDir() : app.settings.recordDir;
}

void ShowPath(App& app) { app.ui.SetCtrlText(kPathBox, app.recorder.recordFilePath); }

bool FileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

int CC_PICBTNrecfile(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args)) return 0;
  if (args.event == Event::Commit) ChooseRecordFile(app);
  return 0;
}

int CC_CBTNStartRecord(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args)) return 0;
  // The recording shows how it ended.
  if (args.event == Event::Commit && !RefusedWithoutLink(app)) (void)RunRecordingAsShown(app);
  return 0;
}

int CC_PICBTNStopRecord(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args)) return 0;
  if (args.event == Event::Commit) StopRecording(app);
  return 0;
}

int CC_NUMsample(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args)) return 0;
  if (args.event != Event::ValueChanged) return 0;
  if (app.ui.GetCtrlInt(kSamples) < kMaxRecordSamples) ShowExpectedDuration(app);
  return 0;
}

int CC_NUMinctime(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args)) return 0;
  if (args.event != Event::ValueChanged) return 0;
  Platform& ui = app.ui;
  const double interval = ui.GetCtrlDouble(kInterval);
  if (interval < kLongestInterval) ShowExpectedDuration(app);
  if (interval == kServiceInterval) {
    ui.SetCtrlAttr("WriteXFLASH", Attr::Visible, 1);
    SetDimmed(ui, "WriteXFLASH", false);
    SetDimmed(ui, "NUMslope", false);
  }
  return 0;
}

}  // namespace

void ShowRecorderDefaults(App& app) {
  Platform& ui = app.ui;
  app.recorder.recordFilePath =
      (std::filesystem::path(RecordDir(app)) / kRecordFileDefaultName).string();
  ShowPath(app);
  ui.SetCtrlText("startDateDisplay", FormatRecordDate(ui.Now()));
}

void ShowElapsedTime(App& app, int32_t seconds) {
  Platform& ui = app.ui;
  int32_t rest = seconds < 0 ? 0 : seconds;
  ui.SetCtrlInt("elapsedDays", rest / 86400);
  rest %= 86400;
  ui.SetCtrlInt("elapsedHours", rest / 3600);
  rest %= 3600;
  ui.SetCtrlInt("elapsedMinutes", rest / 60);
  ui.SetCtrlInt("elapsedSeconds", rest % 60);
}

void ChooseRecordFile(App& app) {
  Platform& ui = app.ui;
  FileSelectOptions options;
  options.startDir = RecordDir(app);
  options.defaultName = kRecordFileDefaultName;
  options.filter = "*.dat";
  options.title = "TORIX-Series Recorder-File:";
  options.buttonLabel = "OK";
  options.save = true;
  options.enforceExtension = true;
  options.allowMakeDir = true;
  std::string path;
  const int chosen = ui.FileSelectPopup(options, &path);
  if (chosen <= 0) return;
  // A folder, FIFO or device is neither asked about nor deleted.
  if (CheckWriteTarget(path).error() == FileError::NotRegular) {
    ui.MessagePopup("ATTENTION!", kTextRecordFileNotRegular);
    return;
  }
  if (IsOwnSettingsFile(app, path)) {
    ui.MessagePopup("ATTENTION!", OwnSettingsFileText(path));
    return;
  }
  if (chosen == 1 || FileExists(path)) {
    // Declined: the recording keeps going where the path box says, so the
    // box never names a file other than the one that will be written.
    if (!ui.ConfirmPopup("ATTENTION!", "Output-File already exist! - Overwrite ?")) return;
    // Through a link: the file goes, the link stays for the new one.
    (void)RemoveRegularFile(path);  // what stays there is replaced at the first sample
  }
  app.recorder.recordFilePath = path;
  ShowPath(app);
}

void StopRecording(App& app) {
  Platform& ui = app.ui;
  // A recording or loop still running gives the buttons back itself when it
  // ends; enabling Run or Video before that would let one start a second
  // exchange inside the running one's wait.
  const bool linkOwned = app.transfer.state == TransferState::Running;
  StopTransfer(app.transfer);
  if (linkOwned) return;
  for (const char* c : {"BTNVideo", "BTNRun", "ButtonTeach", kStartButton}) SetDimmed(ui, c, false);
}

RecordingOutcome RunRecordingAsShown(App& app) {
  Platform& ui = app.ui;
  RecorderState& r = app.recorder;
  r.mode = static_cast<uint16_t>(ui.GetCtrlInt("DROPrs232mode"));
  r.intervalS = ui.GetCtrlDouble(kInterval);
  r.sampleCount = ui.GetCtrlInt(kSamples);
  return RunRecording(app);
}

// A start that cannot go ahead says why in the recorder's own status field,
// where the user pressed Start and where no loop writes over it.
void ShowRecordingRefused(App& app, const char* text) {
  app.ui.SetCtrlText(kStatus, text);
  app.ui.SetCtrlAttr(kStatus, Attr::TextColor, kRed);
}

void ShowRecordingStart(App& app, const Platform::DateTime& start) {
  Platform& ui = app.ui;
  DimOtherOwners(ui, true);
  for (const char* c : {"startDateDisplay", "startTimeDisplay", "sampleCounter", "elapsedDays",
                        "elapsedHours", "elapsedMinutes", "elapsedSeconds"}) {
    SetDimmed(ui, c, false);
  }
  ui.SetCtrlText("startDateDisplay", FormatRecordDate(start));
  ui.SetCtrlText("startTimeDisplay", FormatRecordTime(start));
  ui.SetCtrlInt("sampleCounter", 0);
  ui.SetCtrlAttr(kStatus, Attr::TextColor, kRecorderBlue);
}

void ShowRecordingEnd(App& app, RecordingOutcome outcome) {
  using Outcome = RecordingOutcome;
  Platform& ui = app.ui;
  DimOtherOwners(ui, false);
  ui.SetCtrlInt(kLamp, 0);
  struct Texts {
    const char* status;
    uint32_t colour;
  };
  Texts texts{};
  switch (outcome) {
    case Outcome::NotStarted:
      return;  // a refused start has said why already
    case Outcome::Completed:
      texts = {kTextRecorderCompleted, kRecorderBlue};
      break;
    case Outcome::Stopped:
      texts = {kTextRecorderStopped, kRed};
      break;
    case Outcome::LinkFailed:
      texts = {kTextRecorderTimeout, kRed};
      break;
    case Outcome::FileFailed:
      texts = {kTextRecorderFileError, kRed};
      break;
  }
  ui.SetCtrlText(kStatus, texts.status);
  ui.SetCtrlAttr(kStatus, Attr::TextColor, texts.colour);
}

void RegisterRecorderCallbacks(App& app, CallbackRegistry& registry) {
  using Fn = int (*)(App&, const CallbackArgs&);
  const std::pair<const char*, Fn> callbacks[] = {
      {"CC_PICBTNrecfile", CC_PICBTNrecfile},       {"CC_CBTNStartRecord", CC_CBTNStartRecord},
      {"CC_PICBTNStopRecord", CC_PICBTNStopRecord}, {"CC_NUMsample", CC_NUMsample},
      {"CC_NUMinctime", CC_NUMinctime},
  };
  for (const auto& entry : callbacks) {
    const Fn fn = entry.second;  // a structured binding cannot be captured before clang 16
    registry.Add(entry.first, [&app, fn](const CallbackArgs& a) { return fn(app, a); });
  }
}

}  // namespace torix
