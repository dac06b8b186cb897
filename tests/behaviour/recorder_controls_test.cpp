// The recorder's settings, file choice and stop button outside a recording.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "behaviour/recorder_rig.h"
#include "support/odd_targets.h"

namespace torix::testing {
namespace {

// Plays the user on the recorder page: sets a control's value, fires its event by hand and reads
// back what the window shows and what path and state the program keeps. File dialogs and questions
// are answered from queues that have to be filled before the click that uses them. Steps within a
// test build on each other, as the dialog, question and message lists keep growing and the
// displays hold their last value. Apart from one start click that proves a chosen file usable, no
// recording runs.
const char* const kRecorderControls[] = {"NUMinctime", "NUMsample", "CBTNStartRecord",
                                         "PICBTNrecfile", "StopRecordButton"};

// Mode 1 takes away only the interval, and from mode 2 on the other recorder controls go too. One
// rig runs through the modes in rising order, so the dimming of one case is the starting point of
// the next.
TEST(RecorderControls, OutputModeDimsWhatCannotBeUsed) {
  struct Case {
    int mode;
    bool intervalDimmed;
    bool restDimmed;
  } cases[] = {{0, false, false}, {1, true, false}, {2, true, true}, {3, true, true}, {4, true, true}};
  RecorderRig rig;
  for (const Case& c : cases) {
    rig.ui.SetCtrlInt("DROPrs232mode", c.mode);
    ASSERT_TRUE(rig.ui.Fire("DROPrs232mode", Event::ValueChanged));
    EXPECT_EQ(rig.Dimmed("NUMinctime"), c.intervalDimmed) << "mode " << c.mode;
    for (const char* control : kRecorderControls) {
      // The interval has its own column, since mode 1 dims it alone.
      if (std::string(control) == "NUMinctime") continue;
      EXPECT_EQ(rig.Dimmed(control), c.restDimmed) << control << ", mode " << c.mode;
    }
    // The mode selector must stay usable in every mode, or the user could not get back out.
    EXPECT_FALSE(rig.Dimmed("DROPrs232mode"));
  }
}

TEST(RecorderControls, ExpectedDurationAndServiceInterval) {
  RecorderRig rig;
  // The product of samples and interval is split into days, hours, minutes and seconds. 100 × 1000
  // s = 100000 s, which is 86400 + 3 × 3600 + 46 × 60 + 40, so 1 day, 3:46:40. The last case,
  // 31999 × 3599.9 = 115193200.1 s, gives 1333 days, 6:06:40.
  struct Case {
    int samples;
    double interval;
    const char* changed;
    int days, hours, minutes, seconds;
  } cases[] = {
      {100, 1000.0, "NUMsample", 1, 3, 46, 40},
      {3, 0.5, "NUMinctime", 0, 0, 0, 1},        // 1.5 s, truncated
      {31999, 3599.9, "NUMinctime", 1333, 6, 6, 40},  // both largest values that still show it
  };
  for (const Case& c : cases) {
    rig.ui.SetCtrlInt("NUMsample", c.samples);
    rig.ui.SetCtrlDouble("NUMinctime", c.interval);
    // The event comes from a different control in different cases, so both the sample count and
    // the interval must trigger the calculation.
    rig.ui.Fire(c.changed, Event::ValueChanged);
    EXPECT_EQ(rig.ui.GetCtrlInt("elapsedDays"), c.days) << c.samples << " x " << c.interval;
    EXPECT_EQ(rig.ui.GetCtrlInt("elapsedHours"), c.hours);
    EXPECT_EQ(rig.ui.GetCtrlInt("elapsedMinutes"), c.minutes);
    EXPECT_EQ(rig.ui.GetCtrlInt("elapsedSeconds"), c.seconds);
  }
  // At or beyond the limits the display keeps what it showed.
  rig.ui.SetCtrlInt("NUMsample", 32000);
  rig.ui.Fire("NUMsample", Event::ValueChanged);
  rig.ui.SetCtrlDouble("NUMinctime", 3600.0);
  rig.ui.Fire("NUMinctime", Event::ValueChanged);
  // 1333 is left over from the last case above, so that case has to stay last.
  EXPECT_EQ(rig.ui.GetCtrlInt("elapsedDays"), 1333);

  // Puts the controls into the locked state first, so that the checks below can only pass through
  // what the interval handler does.
  rig.ui.SetCtrlAttr("WriteXFLASH", Attr::Visible, 0);
  rig.ui.SetCtrlAttr("WriteXFLASH", Attr::Dimmed, 1);
  rig.ui.SetCtrlAttr("NUMslope", Attr::Dimmed, 1);
  rig.ui.SetCtrlDouble("NUMinctime", 5172.9);
  rig.ui.Fire("NUMinctime", Event::ValueChanged);
  EXPECT_FALSE(rig.Visible("WriteXFLASH"));
  // The switch lies exactly here: 5172.9 leaves the control hidden, 5173.0 shows it and lifts the
  // dimming of both controls.
  rig.ui.SetCtrlDouble("NUMinctime", 5173.0);
  rig.ui.Fire("NUMinctime", Event::ValueChanged);
  EXPECT_TRUE(rig.Visible("WriteXFLASH"));
  EXPECT_FALSE(rig.Dimmed("WriteXFLASH"));
  EXPECT_FALSE(rig.Dimmed("NUMslope"));
}

TEST(RecorderControls, FileChoice) {
  RecorderRig rig;
  const std::string start = (rig.dir / "RECORD.DAT").string();
  EXPECT_EQ(rig.RecordPath(), start);
  EXPECT_EQ(rig.ui.GetCtrlText("recordPathBox"), start);

  // Cancelled: nothing changes.
  rig.ui.QueueFileSelect(0, "");
  rig.ui.Click("PICBTNrecfile");
  ASSERT_EQ(rig.ui.FileSelects().size(), 1u);
  const FileSelectOptions& o = rig.ui.FileSelects()[0].options;
  EXPECT_EQ(o.title, "TORIX-Series Recorder-File:");
  EXPECT_EQ(o.defaultName, "RECORD.DAT");
  EXPECT_EQ(o.filter, "*.dat");
  EXPECT_EQ(o.startDir, rig.dir.string());
  EXPECT_TRUE(o.save);
  EXPECT_TRUE(o.enforceExtension);
  EXPECT_TRUE(o.allowMakeDir);
  EXPECT_EQ(rig.RecordPath(), start);

  // A new name.
  const std::string fresh = (rig.dir / "line3.dat").string();
  rig.ui.QueueFileSelect(2, fresh);
  rig.ui.Click("PICBTNrecfile");
  EXPECT_EQ(rig.RecordPath(), fresh);
  EXPECT_EQ(rig.ui.GetCtrlText("recordPathBox"), fresh);
  // A name reported as new must not lead to an overwrite question.
  EXPECT_TRUE(rig.ui.Confirms().empty());

  // An existing file, overwrite declined: path and box stay as they were.
  const std::string existing = (rig.dir / "old.dat").string();
  { std::ofstream(existing) << "keep"; }
  rig.ui.QueueFileSelect(1, existing);
  // Answers the coming overwrite question with no. The count of one below is the base for the
  // later count of two.
  rig.ui.QueueConfirm(0);
  rig.ui.Click("PICBTNrecfile");
  ASSERT_EQ(rig.ui.Confirms().size(), 1u);
  EXPECT_EQ(rig.ui.Confirms()[0].title, "ATTENTION!");
  EXPECT_EQ(rig.ui.Confirms()[0].text, "Output-File already exist! - Overwrite ?");
  EXPECT_EQ(rig.RecordPath(), fresh);
  EXPECT_EQ(rig.ui.GetCtrlText("recordPathBox"), fresh);
  EXPECT_TRUE(std::filesystem::exists(existing));

  // Accepted: the old file goes at once, and Start has nothing to ask.
  rig.ui.QueueFileSelect(1, existing);
  rig.ui.QueueConfirm(1);
  rig.ui.Click("PICBTNrecfile");
  EXPECT_EQ(rig.RecordPath(), existing);
  EXPECT_EQ(rig.ui.GetCtrlText("recordPathBox"), existing);
  EXPECT_FALSE(std::filesystem::exists(existing));
  rig.ui.Click("CBTNStartRecord");
  // Still two questions, both from the file choices: the old file is already gone, so the start
  // finds nothing to overwrite.
  EXPECT_EQ(rig.ui.Confirms().size(), 2u);
  EXPECT_EQ(rig.DataLines().size(), 3u);
}

// The dialog may hand back a folder, a FIFO or a device: each is refused with
// a message and left alone. A link to a file loses its file and stays a link.
TEST(RecorderControls, FileChoiceDeletesOnlyARegularFile) {
  RecorderRig rig;
  // Every question would be answered yes, so a refusal cannot come from the user. The empty list
  // of questions further down shows that none was even asked.
  rig.ui.SetDefaultConfirm(1);
  const std::string before = rig.RecordPath();
  const std::vector<OddTarget> targets = MakeOddTargets(rig.dir);
  for (const OddTarget& target : targets) {
    rig.ui.QueueFileSelect(1, target.path.string());
    rig.ui.Click("PICBTNrecfile");
    EXPECT_TRUE(target.Unchanged()) << target.path;
    EXPECT_EQ(rig.RecordPath(), before) << target.path;
  }
  EXPECT_TRUE(rig.ui.Confirms().empty());
  // One message for each target. It also makes sure that there is a first message to look at.
  ASSERT_EQ(rig.ui.Messages().size(), targets.size());
  EXPECT_EQ(rig.ui.Messages()[0].title, "ATTENTION!");
  EXPECT_EQ(rig.ui.Messages()[0].text, kTextRecordFileNotRegular);

  const std::filesystem::path real = rig.dir / "real.dat";
  const std::filesystem::path link = rig.dir / "link.dat";
  { std::ofstream(real) << "old"; }
  std::filesystem::create_symlink(real, link);
  rig.ui.QueueFileSelect(1, link.string());
  rig.ui.Click("PICBTNrecfile");
  EXPECT_EQ(rig.RecordPath(), link.string());
  // is_symlink looks at the link itself, so it holds although the target is gone. exists() would
  // follow the link and say no.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_FALSE(std::filesystem::exists(real));
}

TEST(RecorderControls, StopButtonOutsideARecordingGivesTheButtonsBack) {
  RecorderRig rig;
  for (const char* c : {"BTNVideo", "BTNRun", "ButtonTeach", "CBTNStartRecord"}) {
    rig.ui.SetCtrlAttr(c, Attr::Dimmed, 1);
  }
  // Dimmed buttons together with a failed link imitate what a broken recording leaves behind; the
  // stop click has to clear both.
  rig.app.transfer.state = TransferState::LinkFailed;
  rig.ui.Click("StopRecordButton");
  EXPECT_EQ(rig.app.transfer.state, TransferState::Idle);
  for (const char* c : {"BTNVideo", "BTNRun", "ButtonTeach", "CBTNStartRecord"}) {
    EXPECT_FALSE(rig.Dimmed(c)) << c;
  }
}

TEST(RecorderControls, RightClickShowsHelp) {
  RecorderRig rig;
  for (const char* c : {"DROPrs232mode", "NUMsample", "NUMinctime"}) {
    // Emptied before each click, so that the help of the previous control cannot pass for this
    // one's.
    rig.ui.SetCtrlText("helpTextBox", "");
    rig.ui.Fire(c, Event::RightClick);
    EXPECT_FALSE(rig.ui.GetCtrlText("helpTextBox").empty()) << c;
  }
}

}  // namespace
}  // namespace torix::testing
