// torix-cli runs without the window: it links none of the window's
// libraries and carries the layout it needs, so it runs from a folder that
// holds nothing but itself, without a display.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/window_files.h"
#include "sim/server/sim_server.h"

namespace torix {
namespace {

namespace fs = std::filesystem;

fs::path CliProgram() { return fs::path(std::getenv("TORIX_BIN_DIR")) / "torix-cli"; }

// What a shell command prints on stdout and stderr, and its exit code last.
std::string Shell(const std::string& command) {
  std::string text;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>&1; echo exit=$?").c_str(), "r"),
                                             pclose);
  if (!pipe) return "popen failed";
  std::array<char, 4096> buffer{};
  while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe.get()) != nullptr) {
    text += buffer.data();
  }
  return text;
}

TEST(CliWindowless, LinksNoWindowLibrary) {
  const std::string libraries = Shell("ldd " + CliProgram().string());
  ASSERT_NE(libraries.find("libQt6Core.so"), std::string::npos) << libraries;
  for (const char* window : {"Qt6Widgets", "Qt6Gui", "QCustomPlot", "Qt6UiTools", "Qt6OpenGL",
                             "Qt6PrintSupport"}) {
    EXPECT_EQ(libraries.find(window), std::string::npos) << window << " in\n" << libraries;
  }
}

TEST(CliWindowless, IdentifiesFromAFolderWithoutTheLayout) {
  sim::SimServerOptions options;
  options.log = [](const std::string&) {};
  sim::SimServer sensor(sim::SensorConfig{}, options);
  ASSERT_TRUE(sensor.Start()) << sensor.Error();
  const fs::path dir = fs::temp_directory_path() / ("torix-cli-alone-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(CliProgram(), dir / "torix-cli");
  ASSERT_FALSE(fs::exists(dir / kLayoutFile));

  // No display and no Qt platform named: a tool that needed either would fail here.
  const std::string out = Shell("cd " + dir.string() + " && env -u DISPLAY -u QT_QPA_PLATFORM " +
                              "-u WAYLAND_DISPLAY ./torix-cli --tcp 127.0.0.1:" +
                              std::to_string(sensor.Port()) + " identify");
  EXPECT_NE(out.find("firmware: TORIX-CAM.V4.02 17.03.2016 SIM\n"), std::string::npos) << out;
  EXPECT_NE(out.find("pixel_count: 1024\n"), std::string::npos) << out;
  EXPECT_EQ(out.substr(out.rfind("exit=")), "exit=0\n") << out;
  sensor.Stop();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace torix
