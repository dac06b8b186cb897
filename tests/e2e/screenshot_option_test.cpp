// The program's --screenshot option takes its picture and ends, whatever the
// stored link does: an address where nobody answers, or a sensor that takes
// the connection and then never replies.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/quiet_listener.h"

namespace torix {
namespace {

namespace fs = std::filesystem;

TEST(ScreenshotOption, PicturesAndEndsWhateverTheLinkDoes) {
  using Kind = testing::QuietListener::Kind;
  for (const Kind kind : {Kind::Silent, Kind::Mute}) {
    SCOPED_TRACE(kind == Kind::Silent ? "silent address" : "mute sensor");
    testing::QuietListener sensor(kind);
    ASSERT_NE(sensor.Port(), 0u);
    // The program with its layout in a folder of its own, where it keeps its
    // settings.
    const fs::path dir = fs::temp_directory_path() /
                         ("torix-screenshot-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path bin = std::getenv("TORIX_BIN_DIR");
    for (const char* file : {"TORIX-LineView", "TORIX-LineViewV40.uir", "logo_brand2.bmp"}) {
      fs::copy_file(bin / file, dir / file);
    }
    std::ofstream(dir / "LineView.ini", std::ios::binary)
        << "[CONNECTION]\r\nCOMM TYPE = 1\r\nIP ADDRESS = \"127.0.0.1\"\r\nPORT NUMBER = \""
        << sensor.Port() << "\"\r\n";

    const fs::path shot = dir / "shot.png";
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(("QT_QPA_PLATFORM=offscreen timeout 30 '" +
                                    (dir / "TORIX-LineView").string() + "' --screenshot '" +
                                    shot.string() + "' >'" + (dir / "run.log").string() +
                                    "' 2>&1")
                                       .c_str());
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // It ended by itself (the guard would end it with 124 after 30 s),
    // normally after the connect's 4 s or the echo's 2 s.
    EXPECT_EQ(status, 0) << "see " << dir / "run.log" << "; took " << took << " s";
    EXPECT_GT(fs::exists(shot) ? fs::file_size(shot) : 0, 1000u);
    if (status == 0) fs::remove_all(dir);
  }
}

}  // namespace
}  // namespace torix
