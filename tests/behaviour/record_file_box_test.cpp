// The recorder page's record-file box: a right click explains it, a right
// double click opens the file it shows in the recording viewer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/monitor/record_file_box.h"
#include "app/program.h"
#include "support/headless/headless_platform.h"

namespace torix {
namespace {

namespace fs = std::filesystem;

TEST(RecordFileBox, RightDoubleClickOpensTheFileTheBoxShows) {
  const fs::path dir = fs::temp_directory_path() / ("torix-record-box-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  HeadlessPlatform ui;
  ui.SetProgramDir(dir.string());
  App app{ui};
  CallbackRegistry registry;
  std::vector<std::string> opened;
  StartOptions options;
  options.openRecording = [&](const std::string& path) { opened.push_back(path); };
  ASSERT_EQ(StartUp(app, registry, options), 0);
  const std::string shown = (dir / "RECORD.DAT").string();
  ASSERT_EQ(ui.GetCtrlText(kRecordFileBox), shown);

  // The two clicks of a double click: the first one's help goes, the viewer comes.
  ASSERT_TRUE(ui.Fire(kRecordFileBox, Event::RightClick));
  EXPECT_TRUE(ui.IsPanelVisible(app.panels.helpPanel));
  EXPECT_EQ(ui.GetCtrlText("helpTextBox"), kRecordFileBoxHelp);
  EXPECT_TRUE(opened.empty());
  ASSERT_TRUE(ui.Fire(kRecordFileBox, Event::RightDoubleClick));
  EXPECT_FALSE(ui.IsPanelVisible(app.panels.helpPanel));
  EXPECT_EQ(opened, std::vector<std::string>{shown});
  // A left click is the box's own.
  ui.Fire(kRecordFileBox, Event::LeftDoubleClick);
  EXPECT_EQ(opened.size(), 1u);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace torix
