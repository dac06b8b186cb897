// Where settings and records go: beside a program that can write its own
// folder, in the user's folders for an installed one.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/app.h"
#include "app/program.h"
#include "support/headless/headless_platform.h"

namespace torix {
namespace {

namespace fs = std::filesystem;

class StoragePlacesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() /
           ("torix-places-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(root / "program");
    ui.SetProgramDir((root / "program").string());
    // Neither user folder exists yet, as on a first run after installing.
    ui.SetUserDirs((root / "home/.config/TORIX-LineView").string(),
                   (root / "home/Documents").string());
  }
  void TearDown() override { fs::remove_all(root); }

  static void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  void StartAndClose() {
    ASSERT_EQ(StartUp(app, registry, {}), 0);
    ui.PostFirePanel(app.panels.mainPanel, Event::Close);
    ui.RunUserInterface();
    Shutdown(app);
  }

  fs::path root;
  HeadlessPlatform ui;
  App app{ui};
  CallbackRegistry registry;
};

TEST_F(StoragePlacesTest, AWritableProgramFolderKeepsEverythingBesideTheProgram) {
  Write(root / "program/LineView.ini", "[CONNECTION]\r\nRS232 PORT = 7\r\n");
  StartAndClose();
  EXPECT_EQ(app.session.comPort, 7);
  EXPECT_EQ(ui.GetCtrlText("recordPathBox"), (root / "program/RECORD.DAT").string());
  EXPECT_TRUE(fs::exists(root / "program/LineView.ini"));
  EXPECT_FALSE(fs::exists(root / "home"));
}

TEST_F(StoragePlacesTest, AnInstalledProgramUsesTheUserConfigurationAndDocumentsFolders) {
  ui.SetProgramDirWritable(false);
  // A file left beside the program is not the user's: it is not read.
  Write(root / "program/LineView.ini", "[CONNECTION]\r\nRS232 PORT = 7\r\n");
  StartAndClose();
  EXPECT_EQ(app.session.comPort, 1);
  EXPECT_EQ(ui.GetCtrlText("recordPathBox"), (root / "home/Documents/RECORD.DAT").string());
  // The first close makes the configuration folder and stores the settings there.
  const fs::path stored = root / "home/.config/TORIX-LineView/LineView.ini";
  ASSERT_TRUE(fs::exists(stored));

  HeadlessPlatform again;
  again.SetProgramDir((root / "program").string());
  again.SetProgramDirWritable(false);
  again.SetUserDirs(stored.parent_path().string(), (root / "home/Documents").string());
  Write(stored, "[CONNECTION]\r\nRS232 PORT = 9\r\n");
  App second{again};
  CallbackRegistry secondRegistry;
  ASSERT_EQ(StartUp(second, secondRegistry, {}), 0);
  EXPECT_EQ(second.session.comPort, 9);
  Shutdown(second);
}

TEST_F(StoragePlacesTest, WithoutUserFoldersTheProgramFolderIsStillTheAnswer) {
  ui.SetProgramDirWritable(false);
  ui.SetUserDirs("", "");
  ASSERT_EQ(StartUp(app, registry, {}), 0);
  EXPECT_EQ(app.settings.path, (root / "program/LineView.ini").string());
  EXPECT_EQ(ui.GetCtrlText("recordPathBox"), (root / "program/RECORD.DAT").string());
  Shutdown(app);
}

}  // namespace
}  // namespace torix
