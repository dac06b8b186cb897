// The hardware info button: the request to the sensor, the dialog and the
// file, and how each failure is reported.
#include "calib/hw_info_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "calib_rig.h"
#include "protocol/commands.h"
#include "support/file_text.h"

namespace torix {
namespace {

using testing::CalibRig;
using testing::ReadText;

TEST(HwInfoFileButton, WritesTheSensorsFile) {
  CalibRig rig;
  rig.app.identity.firmwareInfoText = "TORIX-CAM.V4.02 17.03.2016 SIM";
  rig.app.params.set.power = 55;
  rig.app.calib.record.serialNo = 99;
  rig.app.transfer.state = TransferState::Running;
  const auto path = rig.dir / "HardwareInfoFile.ini";
  std::ofstream(path) << "older file";
  rig.ChooseFile(path.string());
  const size_t before = rig.Writes().size();

  ASSERT_TRUE(rig.ui.Click("CBTNGenerateHWInfoFile"));
  EXPECT_EQ(rig.app.transfer.state, TransferState::Idle);  // the left click ends a loop
  const auto sent = rig.Commands(before);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], std::make_pair(cmd::kHwInfoFileData, cmd::kHwInfoFileGuard));
  EXPECT_EQ(rig.Writes().back().size(), 8u);
  // The status line names the file the dialog chose.
  EXPECT_EQ(rig.Status(), "Transmission [HW-INFO-FILE] successful! Written to " + path.string());

  const FileSelectOptions& dialog = rig.ui.FileSelects().back().options;
  EXPECT_EQ(dialog.title, "Generate Hardware Info File");
  EXPECT_EQ(dialog.defaultName, "HardwareInfoFile.ini");
  EXPECT_EQ(dialog.filter, "*.ini");
  EXPECT_EQ(dialog.startDir, rig.dir.string());
  EXPECT_FALSE(dialog.fixedFilter);
  EXPECT_TRUE(dialog.save);
  EXPECT_TRUE(rig.ui.Confirms().empty());  // an existing file is replaced without asking

  // The block is the sensor's own: it starts with its hardware record and
  // firmware text.
  const auto hw = EncodeHardwareInfo(rig.sensor.Config().hardware);
  const auto& block = rig.app.calib.hwInfoBlock;
  EXPECT_TRUE(std::equal(hw.begin(), hw.end(), block.begin()));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data()) + hw.size()),
            rig.sensor.Config().firmwareInfo);
  EXPECT_EQ(ReadText(path), ComposeHwInfoIni("TORIX-CAM.V4.02 17.03.2016 SIM",
                                                    block, rig.app.params.set,
                                                    rig.app.calib.record).FormatText());
  EXPECT_NE(ReadText(path).find("Power = 55\r\n"), std::string::npos);
  EXPECT_NE(ReadText(path).find("SER-NO: = 99\r\n"), std::string::npos);
}

TEST(HwInfoFileButton, EachFailureIsReported) {
  const struct {
    const char* name;
    bool sensorSilent;
    size_t shortBlock;  // bytes of a reply in place of the sensor's own; 0: none
    int dialogResult;
    const char* file;  // inside the scratch directory
    const char* status;
    size_t dialogs;
  } cases[] = {
      {"no reply", true, 0, 2, "HardwareInfoFile.ini", "Transmission error [GENERATE HW-INFO-FILE]!", 0},
      {"block too short", true, kHwInfoBlockBytes - 1, 2, "HardwareInfoFile.ini",
       "Transmission error [GENERATE HW-INFO-FILE]!", 0},
      // Success is said only once the file is there.
      {"dialog cancelled", false, 0, 0, "", "Hardware info file not written - no file chosen!", 1},
      {"the settings file chosen", false, 0, 1, "LineView.ini",
       "LineView.ini is the program's settings file - choose another file!", 1},
      {"folder missing", false, 0, 2, "missing/HardwareInfoFile.ini",
       "Hardware info file could not be written!", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CalibRig rig;
    rig.app.settingsFiles = {(rig.dir / "LineView.ini").string()};
    if (c.sensorSilent) rig.sensor.Config().scriptedFaults = {sim::Fault::NoReply};
    if (c.shortBlock > 0) {
      const std::vector<uint8_t> block(c.shortBlock, 0x5A);
      rig.ReplyLater(1, MakeFrame(cmd::kHwInfoFileData, cmd::kHwInfoFileGuard, block.data(),
                                  static_cast<uint16_t>(block.size())));
    }
    rig.ui.QueueFileSelect(c.dialogResult, (rig.dir / c.file).string());
    rig.ui.Click("CBTNGenerateHWInfoFile");
    EXPECT_EQ(rig.Status(), c.status);
    EXPECT_EQ(rig.ui.FileSelects().size(), c.dialogs);
    size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(rig.dir)) {
      files += entry.is_regular_file() ? 1 : 0;
    }
    EXPECT_EQ(files, 0u);
  }
}

}  // namespace
}  // namespace torix
