// The Debian package: built with cpack, unpacked into a temporary root with
// dpkg -x, and the program started from there. Skipped where the Debian
// tools are missing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace torix {
namespace {

namespace fs = std::filesystem;

bool Have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

int Shell(const std::string& command) { return std::system(command.c_str()); }

std::string Quote(const fs::path& path) { return "'" + path.string() + "'"; }

class PackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Have("dpkg-deb") || !Have("dpkg")) GTEST_SKIP() << "dpkg-deb is not installed";
    dir_ = fs::temp_directory_path() / ("torix-package-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "home");
  }
  void TearDown() override {
    if (dir_.empty()) return;
    Shell("chmod -R u+w " + Quote(dir_) + " 2>/dev/null");
    fs::remove_all(dir_);
  }

  fs::path dir_;
};

TEST_F(PackageTest, InstallsIntoAnEmptyRootAndStartsFromThere) {
  const fs::path build = TORIX_PACKAGE_BUILD_DIR;
  ASSERT_EQ(Shell(std::string(TORIX_CPACK) + " -G DEB --config " + Quote(build / "CPackConfig.cmake") +
                " -B " + Quote(dir_ / "out") + " >" + Quote(dir_ / "cpack.log") + " 2>&1"),
            0)
      << "see " << (dir_ / "cpack.log");
  fs::path deb;
  for (const auto& entry : fs::directory_iterator(dir_ / "out")) {
    if (entry.path().extension() == ".deb") deb = entry.path();
  }
  ASSERT_FALSE(deb.empty());
  const fs::path root = dir_ / "root";
  ASSERT_EQ(Shell("dpkg -x " + Quote(deb) + " " + Quote(root)), 0);

  for (const char* file : {
           "usr/bin/TORIX-LineView", "usr/bin/torix-sim", "usr/lib/torix-lineview/TORIX-LineView",
           "usr/lib/torix-lineview/TORIX-LineViewV40.uir", "usr/lib/torix-lineview/logo_brand2.bmp",
           "usr/share/applications/torix-lineview.desktop",
           "usr/share/icons/hicolor/scalable/apps/torix-lineview.svg",
           "usr/share/man/man1/TORIX-LineView.1.gz", "usr/share/man/man1/torix-sim.1.gz",
           "usr/bin/torix-cli", "usr/lib/torix-lineview/torix-cli",
           "usr/share/man/man1/torix-cli.1.gz", "usr/bin/torix-gateway",
           "usr/share/man/man1/torix-gateway.1.gz",
           "usr/share/doc/torix-lineview/examples/gateway.ini",
           "usr/lib/systemd/system/torix-gateway.service"}) {
    EXPECT_TRUE(fs::exists(root / file)) << file;
  }
  // Installed, not enabled: no link into a target's wants, no script that
  // would make one, and no configuration of the package's own in /etc.
  EXPECT_FALSE(fs::exists(root / "etc")) << "the package brings nothing for /etc";
  ASSERT_EQ(Shell("dpkg-deb -e " + Quote(deb) + " " + Quote(dir_ / "control")), 0);
  for (const char* script : {"postinst", "preinst", "conffiles"}) {
    EXPECT_FALSE(fs::exists(dir_ / "control" / script)) << script;
  }
  EXPECT_TRUE(fs::is_symlink(root / "usr/bin/TORIX-LineView"));
  EXPECT_TRUE(fs::is_symlink(root / "usr/bin/torix-cli"));

  // As installed: the program's folder is not the user's to write.
  Shell("chmod -R a-w " + Quote(root / "usr/lib/torix-lineview"));
  const fs::path shot = dir_ / "shot.png";
  const std::string env = "HOME=" + Quote(dir_ / "home") + " XDG_CONFIG_HOME= QT_QPA_PLATFORM=offscreen ";
  EXPECT_EQ(Shell(env + Quote(root / "usr/bin/TORIX-LineView") + " --demo --screenshot " + Quote(shot) +
                " >" + Quote(dir_ / "run.log") + " 2>&1"),
            0)
      << "see " << (dir_ / "run.log");
  EXPECT_GT(fs::exists(shot) ? fs::file_size(shot) : 0, 1000u);
  EXPECT_EQ(Shell(Quote(root / "usr/bin/torix-sim") + " --help >/dev/null"), 0);
  // The command-line tool finds the window's layout through its link and
  // gets as far as the connection (nobody listens on port 1).
  const fs::path cliErr = dir_ / "cli.err";
  EXPECT_EQ(Shell(env + Quote(root / "usr/bin/torix-cli") + " --tcp 127.0.0.1:1 identify 2>" +
                  Quote(cliErr)) >> 8,
            1);
  std::ifstream cliLog(cliErr);
  std::string cliLine;
  std::getline(cliLog, cliLine);
  EXPECT_EQ(cliLine, "torix-cli: FailedToConnect (127.0.0.1:1: connection refused)");
  // The gateway starts from where it is installed.
  EXPECT_EQ(Shell(Quote(root / "usr/bin/torix-gateway") + " --help >/dev/null"), 0);
}

}  // namespace
}  // namespace torix
