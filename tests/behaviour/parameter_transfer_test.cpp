/*
 * Presses the Send and Get buttons against a simulated sensor or a file and follows the parameter
 * set on its way. Send reads the controls into the set and passes it to the target chosen by the
 * radios; Get brings a set in, repairs it and then shows it. A failed or refused step must leave
 * the set or the controls as they were, so many checks compare against a snapshot or a value
 * planted beforehand. While a transfer loop runs, presses for the sensor only raise requests that
 * the loop serves later, whereas file steps act at once.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "app/params/parameter_transfer_buttons.h"
#include "params/parameter_file.h"
#include "params/parameter_transfer.h"
#include "protocol/commands.h"
#include "tests/behaviour/para_rig.h"
#include "tests/support/link_result_print.h"
#include "support/file_text.h"

namespace torix {
namespace {

using testing::ParaRig;
using testing::ReadText;

// Each row names the memory an exchange must reach and the one it must leave alone. Pointers to
// members let the same test body run for RAM and EEPROM.
struct SensorTarget {
  const char* radio;
  uint8_t sendCommand;
  uint8_t getCommand;
  ParameterSet sim::SensorConfig::*memory;
  ParameterSet sim::SensorConfig::*otherMemory;
};
constexpr SensorTarget kSensorTargets[] = {
    {"RBTRam", cmd::kWriteRam, cmd::kReadRam, &sim::SensorConfig::ram, &sim::SensorConfig::eeprom},
    {"RBTEeprom", cmd::kWriteEeprom, cmd::kReadEeprom, &sim::SensorConfig::eeprom,
     &sim::SensorConfig::ram},
};

TEST(ParameterTransfer, SendTakesTheControlsAndGetShowsTheRepairedSet) {
  for (const SensorTarget& t : kSensorTargets) {
    SCOPED_TRACE(t.radio);
    ParaRig rig;
    rig.ui.SetDefaultConfirm(1);  // the EEPROM write is confirmed
    rig.SetRadio(t.radio, 1);
    rig.ui.SetCtrlInt("SLIDEpower", 600);
    // 1.46 ms lies between two steps of the slider's resolution and goes out as 1500, so the field
    // counts microseconds; on the way back 2300 is shown as 2.3.
    rig.ui.SetCtrlDouble("SLIDEIntegrationTime", 1.46);

    // The status text belongs to the button going down and the exchange to the Commit, so the text
    // is already visible while the exchange blocks.
    rig.ui.Fire("BTNSend", Event::LeftButtonDown);
    EXPECT_EQ(rig.Status(), "Transmit parameter-frame ...");
    rig.ui.Fire("BTNSend", Event::Commit);
    EXPECT_EQ(rig.LastCommand(), t.sendCommand);
    EXPECT_EQ(rig.Writes().back().size(), kHeaderSize + kParameterSetSize);
    EXPECT_EQ(rig.Status(), "Transmission successful - Line Ok!");
    const sim::SensorConfig& sensor = rig.sensor.Config();
    EXPECT_EQ((sensor.*t.memory).power, 600);
    EXPECT_EQ((sensor.*t.memory).exposureTime, 1500);  // whole tenths of a millisecond
    // The other memory still holds its starting 1000, which shows that the radio alone decides
    // where the set goes.
    EXPECT_EQ((sensor.*t.otherMemory).power, 1000);

    ParameterSet& stored = rig.sensor.Config().*t.memory;
    // Two values are out of range and must be repaired before they are shown: evalEnd 0 becomes
    // 256 and evalMode 9 becomes 4. Power 400 and exposure 2300 are valid and arrive unchanged.
    stored.evalEnd = 0;
    stored.evalMode = 9;
    stored.ledSource = 1;
    stored.power = 400;
    stored.exposureTime = 2300;
    rig.ui.Fire("BTNGet", Event::LeftButtonDown);
    EXPECT_EQ(rig.Status(), "Waiting for parameter-frame ...");
    rig.ui.Fire("BTNGet", Event::Commit);
    EXPECT_EQ(rig.LastCommand(), t.getCommand);
    EXPECT_EQ(rig.Status(), "Parameter-frame received! - Line Ok!");
    EXPECT_EQ(rig.app.params.set.evalEnd, 256);
    EXPECT_EQ(rig.ui.GetCtrlInt("NEDITEdgeRight"), 256);
    EXPECT_EQ(rig.ui.GetCtrlInt("DROPevalmode"), 4);
    EXPECT_EQ(rig.ui.GetCtrlInt("SLIDEpower"), 400);
    EXPECT_DOUBLE_EQ(rig.ui.GetCtrlDouble("SLIDEIntegrationTime"), 2.3);
  }
}

TEST(ParameterTransfer, FailedExchangesLeaveSetAndControls) {
  ParaRig rig;
  // One fault is used up per exchange, in this order: the send gets no reply, the get receives a
  // payload with a wrong checksum.
  rig.sensor.Config().scriptedFaults = {sim::Fault::NoReply, sim::Fault::BadPayloadCrc};
  // 321 would turn up in the set if the damaged reply were accepted after all.
  rig.sensor.Config().ram.power = 321;
  rig.ui.SetCtrlInt("SLIDEpower", 600);

  rig.ui.Click("BTNSend");
  EXPECT_EQ(rig.Status(), "Transmission error [SEND]!");
  // The snapshot is taken after the send, because Send has by then moved the 600 from the slider
  // into the set even though the transmission failed. From here on the failed Get may not change a
  // byte.
  const auto afterSend = EncodeParameterSet(rig.app.params.set);
  rig.ui.Click("BTNGet");
  EXPECT_EQ(rig.Status(), "Timeout-RS-232...");
  EXPECT_EQ(EncodeParameterSet(rig.app.params.set), afterSend);
  EXPECT_EQ(rig.app.params.set.power, 600);
  EXPECT_EQ(rig.ui.GetCtrlInt("SLIDEpower"), 600);  // ParaToGui did not run
}

// With no link open the exchange goes by the chosen transport, and so does
// its failure text: a TCP user is never told of an RS-232 time-out.
TEST(ParameterTransfer, FailedGetNamesTheTransportOfTheLink) {
  const struct {
    uint16_t transport;
    const char* status;
    // The least time in seconds that the press must have waited, measured on the rig's own timer.
    // A Get that gave up at once would show the right text but miss this bound.
    double waited;
  } cases[] = {{kRs232, "Timeout-RS-232...", 1.5}, {kTcp, "Timeout TCP-Server-error!", 2.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.transport);
    ParaRig rig;
    ReleaseLink(rig.app);
    rig.app.session.transportKind = c.transport;
    const auto before = EncodeParameterSet(rig.app.params.set);
    const double start = rig.ui.Timer();
    rig.ui.Click("BTNGet");
    EXPECT_EQ(rig.Status(), c.status);
    EXPECT_GE(rig.ui.Timer() - start, c.waited);
    EXPECT_EQ(EncodeParameterSet(rig.app.params.set), before);
  }
}

// A reply with less than a whole set is a failed read: nothing of it is
// taken, nothing repaired, no success reported, no curve read after it.
TEST(ParameterTransfer, ShortReplyFailsAndChangesNothing) {
  // The lengths cover a reply that stops after a few fields, a longer one that is still too short,
  // and one with no payload at all.
  const struct {
    const char* radio;
    uint8_t command;
    uint16_t length;
  } cases[] = {{"RBTRam", cmd::kReadRam, 10}, {"RBTEeprom", cmd::kReadEeprom, 59},
               {"RBTRam", cmd::kReadRam, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.radio) + " " + std::to_string(c.length));
    ParaRig rig;
    rig.SetRadio(c.radio, 1);
    // Port 2 is made to open and is then used in place of the simulated sensor, so that the reply
    // can be built byte by byte.
    rig.ui.SetComOpenResult(2, 0);
    rig.app.session.comPort = 2;
    (void)OpenSerialLink(rig.app, 2, 4);
    rig.app.params.set.videoThdMode = 1;  // a taken set would read the AUTO curve next
    rig.ui.SetCtrlInt("SLIDEpower", 600);
    const auto before = EncodeParameterSet(rig.app.params.set);
    std::vector<uint8_t> payload(c.length, 0);
    // A complete power field of 1200 is planted in the short replies that have room for it. If the
    // reply were taken field by field, the set would no longer match its snapshot.
    if (c.length >= 2) WriteU16(payload.data(), 1200);  // power
    const auto reply = MakeFrame(c.command, 0, payload.data(), c.length);
    // The reply is delivered 0.01 s later, while the Get below is already waiting for it.
    // Capturing by reference is allowed because the reply outlives the Click that runs the
    // callback.
    rig.ui.Post([&] { rig.ui.FeedSerial(2, reply); }, 0.01);

    rig.ui.Click("BTNGet");
    EXPECT_EQ(rig.Status(), "Timeout-RS-232...");
    EXPECT_EQ(EncodeParameterSet(rig.app.params.set), before);
    EXPECT_EQ(rig.ui.GetCtrlInt("SLIDEpower"), 600);  // ParaToGui did not run
    ASSERT_EQ(rig.ui.Serial(2).writes.size(), 1u);    // no curve read followed
    // Byte 1 of a frame is its command, so the single write was the parameter read itself.
    EXPECT_EQ(rig.ui.Serial(2).writes[0][1], c.command);
  }
}

// A set that arrives in AUTO mode needs the curve that goes with it, so Get follows up with a
// curve read. A pending teach suppresses that second exchange.
TEST(ParameterTransfer, GetInAutoModeReadsTheStoredCurveUnlessATeachIsPending) {
  for (const bool teachPending : {false, true}) {
    SCOPED_TRACE(teachPending);
    ParaRig rig;
    rig.sensor.Config().ram.videoThdMode = 1;
    if (teachPending) rig.app.transfer.pending.Raise(PendingRequest::Teach);
    // Hidden first, so that its visibility later can only come from the Get.
    rig.ui.SetCtrlAttr("GRAPHVideo", Attr::Visible, 0);
    rig.ui.Click("BTNGet");
    if (teachPending) {
      EXPECT_EQ(rig.LastCommand(), cmd::kReadRam);
      EXPECT_EQ(rig.Status(), "Parameter-frame received! - Line Ok!");
      // No curve was read, so the table is still all zeros.
      EXPECT_EQ(rig.app.params.autoThdCurve, SampleTable{});
      continue;
    }
    EXPECT_EQ(rig.LastCommand(), cmd::kVideo);
    EXPECT_EQ(rig.Writes().back()[2], 1);  // parameter word 1: the stored curve
    // The text of the curve read has replaced that of the parameter frame, as it was the later of
    // the two exchanges.
    EXPECT_EQ(rig.Status(), "Transmission successful  - Line Ok!");
    const auto curve = rig.sensor.StoredCurve(false);
    EXPECT_EQ(rig.app.params.autoThdCurve, curve);
    // The preview starts level with the stored curve until the slider scales it.
    EXPECT_EQ(rig.app.params.scaledThdCurve, curve);
    EXPECT_TRUE(rig.Visible("GRAPHVideo"));
    EXPECT_FALSE(rig.Visible("GRAPHRaw"));
    // The redraw of ParaToGui shows that curve as the threshold.
    const auto& plots = rig.ui.Graph("GRAPHVideo").plots;
    // Only the profile and one threshold are drawn here. The curve must be in place before the
    // redraw, otherwise plot 1 would still show the old table.
    ASSERT_EQ(plots.size(), 2u);
    EXPECT_EQ(plots[1].y[100], curve[100]);
  }
}

// ---------------------------------------------------------------- file target

struct SaveCase {
  const char* name;
  // The rows use 0 for a cancelled dialog, 1 for an existing file and 2 for a new name. Only 1
  // leads to the overwrite question.
  int dialogResult;
  const char* file;  // "" for a cancelled dialog
  bool fileExists;
  int confirm;
  const char* status;
  bool written;
};

TEST(ParameterTransfer, SendToFile) {
  const SaveCase cases[] = {
      {"cancelled", 0, "", false, 0, "Parameter saving to file failed!", false},
      {"new file", 2, "new.ini", false, 0, "Parameter saved to file!", true},
      {"overwrite declined", 1, "old.ini", true, 0, "Parameter not saved to file!", false},
      {"overwrite accepted", 1, "old.ini", true, 1, "Parameter saved to file!", true},
      {"unwritable", 2, "no-such-dir/para.ini", false, 0, "Parameter saving to file failed!",
       false},
  };
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    ParaRig rig;
    rig.SetRadio("RBTFile", 1);
    rig.ui.SetCtrlInt("SLIDEpower", 600);
    const std::string path = *c.file ? rig.File(c.file) : "";
    // The temporary stream is closed at the end of the statement, so the old content is on disk
    // before Send is pressed.
    if (c.fileExists) std::ofstream(path) << "old";
    rig.ui.QueueFileSelect(c.dialogResult, path);
    // An answer is queued in every row, but the count of Confirms below shows that it is asked for
    // only when the file exists.
    rig.ui.QueueConfirm(c.confirm);

    rig.ui.Click("BTNSend");
    EXPECT_EQ(rig.Status(), c.status);
    EXPECT_TRUE(rig.Writes().empty());  // the sensor is not involved
    ASSERT_EQ(rig.ui.FileSelects().size(), 1u);
    const FileSelectOptions& o = rig.ui.FileSelects()[0].options;
    EXPECT_EQ(o.title, "TORIX-CAM-Series Parameter-File");
    EXPECT_EQ(o.defaultName, "TORIX-CAMpara.ini");
    EXPECT_EQ(o.filter, "*.ini");
    EXPECT_EQ(o.startDir, rig.dir.string());
    EXPECT_TRUE(o.save);
    EXPECT_EQ(rig.ui.Confirms().size(), c.dialogResult == 1 ? 1u : 0u);
    if (c.dialogResult == 1) {
      EXPECT_EQ(rig.ui.Confirms()[0].title, "ATTENTION!");
      EXPECT_EQ(rig.ui.Confirms()[0].text, "Parameter-File already exists - overwrite ?");
    }
    if (c.written) {
      // Lines end in CR LF in the saved file, so the search text has to include both characters.
      EXPECT_NE(ReadText(path).find("Power = 600\r\n"), std::string::npos);
    } else if (c.fileExists) {
      EXPECT_EQ(ReadText(path), "old");
    }
  }
}

// A saved file says which sensor it came from, when, and from which
// program; the lines are comments to the reader.
TEST(ParameterTransfer, ASavedFileNamesItsSensorAndReadsBack) {
  ParaRig rig;
  rig.app.identity.firmwareInfoText = "TORIX-CAM.V4.02 17.03.2016 SIM";
  rig.app.identity.hw.serialNumber = 1234;
  // A fixed clock makes the time stamp in the header predictable, including its padding: 9, 5 and
  // 7 become 09:05:07.
  rig.ui.SetRunningNow({2026, 12, 24, 9, 5, 7});
  rig.SetRadio("RBTFile", 1);
  rig.ui.SetCtrlInt("SLIDEpower", 600);
  const std::string path = rig.File("backup.ini");
  rig.ui.QueueFileSelect(2, path);
  rig.ui.Click("BTNSend");
  const std::string text = ReadText(path);
  // rfind with position 0 can match only at the very start, so a result of 0 means the file begins
  // with exactly this text.
  EXPECT_EQ(text.rfind("; sensor: serial number 1234, firmware TORIX-CAM.V4.02 17.03.2016 SIM, "
                       "type 356121\r\n"
                       "; written 2026-12-24 09:05:07 by TORIX-LineView V4.0 (Build: V4.0.0  17/Mar/2016)\r\n"
                       "[PARA]\r\nPower = 600\r\n",
                       0),
            0u)
      << text;
  ParameterSet read;
  // 1 is neither the default nor the saved value, so the 600 below must have come from the file in
  // spite of the comment lines above its section.
  read.power = 1;
  ASSERT_TRUE(ReadParaFile(read, path).ok());
  EXPECT_EQ(read.power, 600);
}

// Saving a parameter file over the settings file would lose both: the
// window writes its settings over it when it closes.
TEST(ParameterTransfer, TheSettingsFileIsNoParameterFile) {
  for (const char* button : {"BTNSend", "BTNGet"}) {
    SCOPED_TRACE(button);
    ParaRig rig;
    const std::string settings = rig.File("LineView.ini");
    // Binary mode keeps the CR LF pairs as written, so the comparison at the end is made byte for
    // byte.
    std::ofstream(settings, std::ios::binary) << "[CONNECTION]\r\nCOMM TYPE = 1\r\n";
    rig.app.settingsFiles = {settings};
    rig.SetRadio("RBTFile", 1);
    rig.ui.QueueFileSelect(1, settings);
    // A yes is ready, yet it may not be used: the refusal has to come before the overwrite
    // question, as the empty Confirms list shows.
    rig.ui.QueueConfirm(1);
    rig.ui.Click(button);
    ASSERT_EQ(rig.ui.Messages().size(), 1u);
    EXPECT_EQ(rig.ui.Messages()[0].text, "LineView.ini is the program's settings file - choose another file!");
    EXPECT_TRUE(rig.ui.Confirms().empty());
    EXPECT_EQ(rig.Status(), std::string(button) == "BTNSend" ? "Parameter saving to file failed!"
                                                              : "Parameter not read from file!");
    EXPECT_EQ(ReadText(settings), "[CONNECTION]\r\nCOMM TYPE = 1\r\n");
  }
}

TEST(ParameterTransfer, GetFromFile) {
  struct Case {
    const char* name;
    int dialogResult;
    const char* file;
    // The row with the NUL passes its length of 35 (7 + 10 + 3 + 15 bytes), because a string made
    // from the bare literal would end at the NUL. The literal is split after \0 so that the two
    // zeros following it are not read as part of the same octal escape.
    std::optional<std::string> content;  // none: no such file
    const char* status;
    // 1200 is repaired to 1000, which is also the starting value, so in that row the status and
    // the slider tell whether the file was loaded. In the failed rows the 1000 shows that Get did
    // not take the unsent 700 into the set.
    uint16_t power;  // in the set afterwards
  } const cases[] = {
      {"cancelled", 0, "", std::nullopt, "Parameter not read from file!", 1000},
      {"read and repaired", 1, "para.ini", "[PARA]\nPower = 1200\nLED-Source = 1\n",
       "Parameter read from file!", 1000},
      {"read", 1, "para.ini", "[PARA]\nPower = 300\nLED-Source = 1\n", "Parameter read from file!",
       300},
      {"unreadable", 1, "missing.ini", std::nullopt, "Parameter not read from file!", 1000},
      {"no parameter in it", 1, "notes.ini", "just some text\n", "Parameter not read from file!",
       1000},
      // The byte would otherwise end the value early: 3 of a damaged 300 sent on.
      {"a NUL byte in a value", 1, "damaged.ini",
       std::string("[PARA]\nPower = 3\0" "00\nLED-Source = 1\n", 35), "Parameter not read from file!",
       1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParaRig rig;
    rig.SetRadio("RBTFile", 1);
    rig.ui.SetCtrlInt("SLIDEpower", 700);  // an edit not sent
    const std::string path = *c.file ? rig.File(c.file) : "";
    // Binary output writes the NUL byte and the line ends exactly as the row gives them.
    if (c.content) std::ofstream(path, std::ios::binary) << *c.content;
    rig.ui.QueueFileSelect(c.dialogResult, path);

    rig.ui.Click("BTNGet");
    EXPECT_EQ(rig.Status(), c.status);
    EXPECT_EQ(rig.ui.FileSelects().at(0).options.buttonLabel, "Load");
    EXPECT_FALSE(rig.ui.FileSelects().at(0).options.save);
    EXPECT_EQ(rig.app.params.set.power, c.power);
    // The controls show a loaded set; otherwise the edit stays.
    const bool loaded = std::string(c.status) == "Parameter read from file!";
    EXPECT_EQ(rig.ui.GetCtrlInt("SLIDEpower"), loaded ? c.power : 700);
    EXPECT_TRUE(rig.Writes().empty());
  }
}

// ---------------------------------------------------------------- the EEPROM write

// Commands the program sent, in order.
std::vector<uint8_t> Commands(ParaRig& rig) {
  std::vector<uint8_t> commands;
  // Byte 1 of each frame carries the command.
  for (const auto& w : rig.Writes()) commands.push_back(w[1]);
  return commands;
}

// An EEPROM send has three steps: read what the sensor holds, show the differences, and write
// after a yes. The list of commands proves both the order and that a no stops after the read.
TEST(ParameterTransfer, EepromSendShowsTheChangingFieldsAndWritesOnlyOnYes) {
  for (const int answer : {0, 1}) {
    SCOPED_TRACE(answer);
    ParaRig rig;
    rig.SetRadio("RBTEeprom", 1);
    rig.sensor.Config().eeprom.teachValue = 300;  // the controls show 512
    rig.ui.SetCtrlInt("SLIDEpower", 600);
    rig.ui.QueueConfirm(answer);
    rig.ui.Click("BTNSend");

    ASSERT_EQ(rig.ui.Confirms().size(), 1u);
    EXPECT_EQ(rig.ui.Confirms()[0].title, "ATTENTION!");
    const std::string& question = rig.ui.Confirms()[0].text;
    EXPECT_NE(question.find("in the sensor -> to be written"), std::string::npos) << question;
    // Each changed field has its own line with old and new value. Power differs through the slider
    // edit, Teach-Value through the 300 planted in the sensor.
    EXPECT_NE(question.find("Power: 1000 -> 600\nTeach-Value: 300 -> 512\n"), std::string::npos)
        << question;
    EXPECT_EQ(question.find("Polarity"), std::string::npos);  // unchanged fields stay out

    const std::vector<uint8_t> sent = Commands(rig);
    if (answer == 0) {
      EXPECT_EQ(sent, std::vector<uint8_t>{cmd::kReadEeprom});
      EXPECT_EQ(rig.Status(), "Parameter not sent to EEPROM!");
      EXPECT_EQ(rig.sensor.Config().eeprom.power, 1000);
    } else {
      EXPECT_EQ(sent, (std::vector<uint8_t>{cmd::kReadEeprom, cmd::kWriteEeprom}));
      EXPECT_EQ(rig.Status(), "Transmission successful - Line Ok!");
      EXPECT_EQ(rig.sensor.Config().eeprom.power, 600);
    }
    // The read for the question never reaches the program's set or controls.
    EXPECT_EQ(rig.app.params.set.teachValue, 512);
    EXPECT_EQ(rig.ui.GetCtrlInt("SLIDEpower"), 600);
  }
}

TEST(ParameterTransfer, EepromSendSendsNothingWhenNothingChangesOrTheReadFails) {
  ParaRig rig;
  rig.SetRadio("RBTEeprom", 1);
  rig.ui.SetDefaultConfirm(1);
  // The set is taken from the controls first, so that the copy in the sensor matches what Send
  // will read from them, including any rounding on the way.
  ParaFromGui(rig.app);
  rig.sensor.Config().eeprom = rig.app.params.set;  // what the controls show
  rig.ui.Click("BTNSend");
  EXPECT_TRUE(rig.ui.Confirms().empty());
  EXPECT_EQ(Commands(rig), std::vector<uint8_t>{cmd::kReadEeprom});
  EXPECT_EQ(rig.Status(), "Parameter unchanged in EEPROM - nothing sent!");

  // Without knowing what the EEPROM holds, nothing is written blindly.
  rig.ui.SetCtrlInt("SLIDEpower", 600);
  // The fault is armed only now, so it hits the read of the second press and not that of the
  // first.
  rig.sensor.Config().scriptedFaults = {sim::Fault::NoReply};
  rig.ui.Click("BTNSend");
  EXPECT_TRUE(rig.ui.Confirms().empty());
  // The list covers both presses: one read that found no difference and one that failed, with no
  // write after either.
  EXPECT_EQ(Commands(rig), (std::vector<uint8_t>{cmd::kReadEeprom, cmd::kReadEeprom}));
  EXPECT_EQ(rig.Status(), "Transmission error [SEND]!");
  EXPECT_EQ(rig.sensor.Config().eeprom.power, 1000);
}

// ---------------------------------------------------------------- while a loop owns the link

// (After a loop that lost the link nothing would serve them: the buttons
// then act at once, see the lost-sensor tests.)
TEST(ParameterTransfer, RequestsAreRaisedWhileALoopRunsAndClearedByAnIdlePress) {
  {
    ParaRig rig;
    rig.SetRadio("RBTEeprom", 1);
    // No loop really runs here. The state is set by hand and the test plays the loop's part by
    // calling SendParaFrame itself.
    rig.app.transfer.state = TransferState::Running;
    rig.ui.SetCtrlInt("SLIDEpower", 600);
    rig.ui.Click("BTNSend");
    rig.ui.Click("BTNGet");
    EXPECT_TRUE(rig.Writes().empty());
    EXPECT_TRUE(rig.app.transfer.pending.Raised(PendingRequest::Send));
    EXPECT_TRUE(rig.app.transfer.pending.Raised(PendingRequest::Get));
    EXPECT_EQ(rig.app.params.set.power, 600);  // read now, sent by the loop

    // The loop serves the send with the target chosen when it gets there.
    EXPECT_TRUE(SendParaFrame(rig.app, rig.app.params.paraTarget).ok());
    EXPECT_EQ(rig.LastCommand(), cmd::kWriteEeprom);

    // The Get request is still raised at this point, since nobody has served it. A press with the
    // transfer idle runs directly and must clear its request, or a later loop would repeat it.
    rig.app.transfer.state = TransferState::Idle;
    rig.ui.Click("BTNSend");
    rig.ui.Click("BTNGet");
    EXPECT_FALSE(rig.app.transfer.pending.Raised(PendingRequest::Send));
    EXPECT_FALSE(rig.app.transfer.pending.Raised(PendingRequest::Get));
  }
}

TEST(ParameterTransfer, FileStepsRunAtOnceWhileALoopRuns) {
  ParaRig rig;
  rig.SetRadio("RBTFile", 1);
  rig.app.transfer.state = TransferState::Running;
  const std::string path = rig.File("p.ini");
  rig.ui.SetCtrlInt("SLIDEpower", 600);
  rig.ui.QueueFileSelect(2, path);
  rig.ui.Click("BTNSend");
  EXPECT_EQ(rig.Status(), "Parameter saved to file!");
  // A saved file leaves nothing for the loop to do, so no request is raised.
  EXPECT_FALSE(rig.app.transfer.pending.Raised(PendingRequest::Send));

  std::ofstream(path, std::ios::trunc) << "[PARA]\nPower = 300\nLED-Source = 1\n";
  rig.ui.QueueFileSelect(1, path);
  rig.ui.Click("BTNGet");
  EXPECT_EQ(rig.app.params.set.power, 300);         // loaded at once
  EXPECT_EQ(rig.ui.GetCtrlInt("SLIDEpower"), 600);  // shown at the loop's next cycle
  // Get differs from Send here: the set is loaded but the controls still show the old value, so
  // the request stays raised until the loop's ReceiveParaFrame refreshes them.
  EXPECT_TRUE(rig.app.transfer.pending.Raised(PendingRequest::Get));
  EXPECT_TRUE(ReceiveParaFrame(rig.app, rig.app.params.paraTarget).ok());
  EXPECT_EQ(rig.ui.GetCtrlInt("SLIDEpower"), 300);
  EXPECT_EQ(rig.Status(), "Parameter read from file!");
  EXPECT_TRUE(rig.Writes().empty());
}

TEST(ParameterTransfer, NoSecondExchangeWhileOneWaitsForItsReply) {
  ParaRig rig;
  // The reply takes 0.5 s and the callback below runs after 0.1 s, so its presses fall into the
  // middle of the wait.
  rig.sensor.Config().scriptedFaults = {sim::Fault::DelayedReply};
  rig.sensor.Config().delayedReplyS = 0.5;
  rig.sensor.Config().ram.power = 321;
  std::vector<std::string> seen;
  LinkError nested = LinkError::None;
  rig.ui.Post(
      [&] {
        rig.ui.Click("BTNSend");
        seen.push_back(rig.Status());
        rig.ui.Click("BTNGet");
        seen.push_back(rig.Status());
        // Any other feature that tries the link meanwhile is refused too.
        rig.app.link.BuildFrame(cmd::kEcho, 0);
        nested = rig.app.link.ExchangeFrame(kHeaderSize).error();
      },
      0.1);

  rig.ui.Click("BTNGet");
  EXPECT_EQ(seen, (std::vector<std::string>{"Link busy - parameter-frame not sent!",
                                            "Link busy - parameter-frame not received!"}));
  EXPECT_EQ(nested, LinkError::Busy);
  // One write in total means that none of the three nested attempts reached the sensor.
  ASSERT_EQ(rig.Writes().size(), 1u);
  EXPECT_EQ(rig.LastCommand(), cmd::kReadRam);
  EXPECT_EQ(rig.Status(), "Parameter-frame received! - Line Ok!");
  EXPECT_EQ(rig.app.params.set.power, 321);
  // A press refused as busy is dropped, unlike one made during a loop. A request left behind would
  // start an exchange later that the user was told had not happened.
  EXPECT_FALSE(rig.app.transfer.pending.Raised(PendingRequest::Send));
  EXPECT_FALSE(rig.app.transfer.pending.Raised(PendingRequest::Get));
  EXPECT_FALSE(rig.app.link.Busy());
}

// ---------------------------------------------------------------- target radios, link fault

TEST(ParameterTransfer, TargetRadiosActAsOneGroupFallingBackToRam) {
  // Steps are applied in order, and a value of 0 stands for unchecking a radio. Since one target
  // must always be chosen, unchecking any of them selects RAM, even when it was RAM itself that
  // was unchecked.
  struct Step {
    const char* radio;
    int value;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    int32_t target;
    int ram, eeprom, file;
  } const cases[] = {
      {"eeprom", {{"RBTEeprom", 1}}, kTargetEeprom, 0, 1, 0},
      {"eeprom unchecked", {{"RBTEeprom", 1}, {"RBTEeprom", 0}}, kTargetRam, 1, 0, 0},
      {"file", {{"RBTFile", 1}}, kTargetFile, 0, 0, 1},
      {"file unchecked", {{"RBTFile", 1}, {"RBTFile", 0}}, kTargetRam, 1, 0, 0},
      {"ram after file", {{"RBTFile", 1}, {"RBTRam", 1}}, kTargetRam, 1, 0, 0},
      {"ram unchecked", {{"RBTRam", 0}}, kTargetRam, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParaRig rig;
    for (const Step& s : c.steps) rig.SetRadio(s.radio, s.value);
    EXPECT_EQ(rig.app.params.paraTarget, c.target);
    EXPECT_EQ(rig.ui.GetCtrlInt("RBTRam"), c.ram);
    EXPECT_EQ(rig.ui.GetCtrlInt("RBTEeprom"), c.eeprom);
    EXPECT_EQ(rig.ui.GetCtrlInt("RBTFile"), c.file);
  }
}

TEST(ParameterTransfer, LinkFaultColoursTheTextsAndDimsTheSensorButtons) {
  ParaRig rig;
  // The order matters on the shared rig: 0 after 1 proves that the fault display is taken back,
  // and 2 proves that any value other than 0 counts as a fault, not just 1.
  for (const int32_t on : {1, 0, 2}) {
    SCOPED_TRACE(on);
    ShowLinkFault(rig.app, on);
    // Red for a fault, black otherwise; held as a double to match the attribute it is compared
    // with.
    const double colour = on ? 0xFF0000 : 0x000000;
    EXPECT_EQ(rig.ui.GetCtrlAttr("statusLine", Attr::TextColor), colour);
    EXPECT_EQ(rig.ui.GetCtrlAttr("connectionLog", Attr::TextColor), colour);
    for (const char* b :
         {"BTNSend", "BTNGet", "BTNVideo", "BTNRun", "ButtonReset", "ButtonTeach"}) {
      EXPECT_EQ(rig.Dimmed(b), on != 0) << b;
    }
  }
}

}  // namespace
}  // namespace torix
