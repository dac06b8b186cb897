/*
 * Lists serial devices by reading the device directory, and merges such a list into one obtained
 * elsewhere. The plain ttyUSB and ttyACM nodes come first and the by-id links after them, each
 * group sorted by path. A directory that cannot be opened adds no entries instead of throwing.
 */
#include "platform/serial_device_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace torix {
namespace {

namespace fs = std::filesystem;

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

std::vector<SerialPortInfo> SerialDeviceFiles(const std::string& devDir) {
  std::vector<SerialPortInfo> found;
  std::error_code error;
  for (const fs::directory_entry& e : fs::directory_iterator(devDir, error)) {
    const std::string name = e.path().filename().string();
    if (StartsWith(name, "ttyUSB") || StartsWith(name, "ttyACM")) {
      found.push_back({e.path().string(), "", "", ""});
    }
  }
  std::vector<SerialPortInfo> byId;
  for (const fs::directory_entry& e : fs::directory_iterator(fs::path(devDir) / "serial" / "by-id", error)) {
    SerialPortInfo port{e.path().string(), "", "", ""};
    // A link that cannot be resolved stays listed, just without a description.
    const fs::path target = fs::canonical(e.path(), error);
    if (!error) port.description = "-> " + target.string();
    error.clear();
    byId.push_back(std::move(port));
  }
  const auto byPath = [](const SerialPortInfo& a, const SerialPortInfo& b) { return a.device < b.device; };
  std::sort(found.begin(), found.end(), byPath);
  std::sort(byId.begin(), byId.end(), byPath);
  found.insert(found.end(), byId.begin(), byId.end());
  return found;
}

// Only the device path counts as identity, so a by-id link and the ttyUSB0 it points to both stay.
void AddMissingPorts(std::vector<SerialPortInfo>& listed, const std::vector<SerialPortInfo>& found) {
  for (const SerialPortInfo& f : found) {
    const bool known = std::any_of(listed.begin(), listed.end(),
                                   [&](const SerialPortInfo& l) { return l.device == f.device; });
    if (!known) listed.push_back(f);
  }
}

}  // namespace torix
