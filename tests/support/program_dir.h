// A folder of its own for one run of the real program in a test: the layout
// and the logo from the build, and a LineView.ini that points the link at a
// TCP port on this machine.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace torix::testing {

// Named by the test and the process, so two builds' runs never share it.
inline std::filesystem::path MakeProgramDir(const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path bin = std::getenv("TORIX_BIN_DIR");
  for (const char* file : {"TORIX-LineViewV40.uir", "logo_brand2.bmp"}) {
    fs::copy_file(bin / file, dir / file);
  }
  return dir;
}

inline void StoreTcpConnection(const std::filesystem::path& dir, uint16_t port) {
  std::ofstream(dir / "LineView.ini", std::ios::binary)
      << "[CONNECTION]\r\nCOMM TYPE = 1\r\nIP ADDRESS = \"127.0.0.1\"\r\nPORT NUMBER = \"" << port
      << "\"\r\n";
}

}  // namespace torix::testing
