#include "connection/stored_link_settings.h"

#include <cctype>
#include <filesystem>

#include "connection/link_settings_keys.h"
#include "link/link_session.h"
#include "platform/file_access.h"
#include "platform/system_port.h"

namespace torix {
namespace {

// Buffer sizes the values are read with (terminating zero included).
constexpr size_t kConnectionTextSize = 260;
constexpr size_t kDeviceTextSize = 1024;

constexpr uint16_t kDefaultComPort = 1;
constexpr uint16_t kDefaultBaudIndex = 4;  // 115200 baud
constexpr const char* kDefaultTcpPort = "5000";

// Takes an integer only when it is there, an integer and within [low, high].
void TakeInRange(const IniText& ini, std::string_view tag, int32_t low, int32_t high,
                 uint16_t* field) {
  const Result<int32_t, IniValueError> value = ini.GetInt(kConnection, tag);
  if (value && value.value() >= low && value.value() <= high) {
    *field = static_cast<uint16_t>(value.value());
  }
}

// "COM<n>" with n a COM number the program can open; 0 for anything else.
int ComNumberOfTag(std::string_view tag) {
  if (tag.size() <= kComPrefix.size() || tag.size() > kComPrefix.size() + 3) return 0;
  for (size_t i = 0; i < kComPrefix.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(tag[i])) != kComPrefix[i]) return 0;
  }
  int number = 0;
  for (char c : tag.substr(kComPrefix.size())) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + (c - '0');
  }
  return number <= kHighestComPort ? number : 0;
}

}  // namespace

void ApplyDefaultLink(LinkSession& session) {
  session.transportKind = kRs232;
  session.comPort = kDefaultComPort;
  session.baudIndex = kDefaultBaudIndex;
  session.tcpPortText = kDefaultTcpPort;
  session.serverAddress.clear();
}

void ReadSerialDevices(SystemPort& system, const IniText& ini) {
  for (const std::string& tag : ini.ItemTags(kSerialDevices)) {
    const int port = ComNumberOfTag(tag);
    if (port <= 0) continue;
    const std::string device = ini.GetString(kSerialDevices, tag, kDeviceTextSize - 1).value();
    if (!device.empty()) system.SetComPortDevice(port, device);
  }
}

// Why a settings file that is there could not be taken; empty when it is
// simply missing (a first start) or was read after all.
std::string UnreadableSettingsReason(const std::string& path) {
  switch (ReadSmallFile(path).error()) {
    case FileError::TooLarge:
      return "is larger than 1 MB";
    case FileError::NotRegular:
      return "is not a regular file";
    case FileError::None:
    case FileError::Missing:
      break;
    default:
      return "cannot be read";
  }
  return {};
}

// Said once, at start-up: the stored connection and the serial device table
// are not in use, and closing the window will not overwrite them.
std::string UnreadableSettingsText(const std::string& path, const std::string& reason) {
  return "The settings file\n" + path + "\n" + reason +
         ": the stored settings are not used.\n"
         "The file is left as it is; settings saved in this run "
         "go to\n" +
         SettingsAsidePath(path);
}

// The stored link, each value only when the file holds a good one.
void TakeStoredLink(const IniText& ini, LinkSession& s) {
  TakeInRange(ini, kCommType, kRs232, kTcp, &s.transportKind);
  TakeInRange(ini, kRs232Port, 1, 255, &s.comPort);
  TakeInRange(ini, kRs232Baudrate, 0, 4, &s.baudIndex);
  // A missing address leaves the field empty, not as it was before.
  s.serverAddress = ini.GetString(kConnection, kIpAddress, kConnectionTextSize - 1).value();
  const auto port = ini.GetString(kConnection, kPortNumber, kConnectionTextSize - 1);
  s.tcpPortText = port ? port.value() : kDefaultTcpPort;
}

std::string SettingsPathFor(const std::string& programDir) {
  return (std::filesystem::path(programDir) / kSettingsFile).string();
}

std::string SettingsAsidePath(const std::string& path) { return path + ".new"; }

std::string ReadStoredLink(const std::string& path, LinkSession& session, SystemPort& system) {
  IniText ini;
  if (!ini.ReadFromFile(path)) {
    ApplyDefaultLink(session);
    const std::string reason = UnreadableSettingsReason(path);
    return reason.empty() ? std::string() : UnreadableSettingsText(path, reason);
  }
  TakeStoredLink(ini, session);
  ReadSerialDevices(system, ini);
  return {};
}

}  // namespace torix
