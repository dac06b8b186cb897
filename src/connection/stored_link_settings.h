// The link's part of the settings file "LineView.ini": how the sensor was
// reached last and which device each COM number opens. The window reads the
// rest of the file; torix-cli reads only this.
#pragma once

#include <string>

#include "platform/ini_file.h"

namespace torix {

struct LinkSession;
class SystemPort;

inline constexpr const char* kSettingsFile = "LineView.ini";

// The program directory joined with "LineView.ini".
std::string SettingsPathFor(const std::string& programDir);

// Where the settings go while the settings file could not be read: beside it,
// "LineView.ini.new".
std::string SettingsAsidePath(const std::string& path);

// The stored link into `session` (defaults when the file is missing or
// unreadable) and the serial device of each COM number into `system`.
// Returns the text the window shows under kUnreadableTitle for a file that
// is there but cannot be read; empty otherwise.
inline constexpr const char* kUnreadableTitle = "ATTENTION!";
std::string ReadStoredLink(const std::string& path, LinkSession& session, SystemPort& system);

// The pieces ReadStoredLink is made of, for the window's reader of the
// whole file.
void ApplyDefaultLink(LinkSession& session);
void TakeStoredLink(const IniText& ini, LinkSession& session);
void ReadSerialDevices(SystemPort& system, const IniText& ini);
// Why a settings file that is there could not be taken; empty when it is
// simply missing (a first start) or was read after all.
std::string UnreadableSettingsReason(const std::string& path);
// The text said once at start-up about such a file.
std::string UnreadableSettingsText(const std::string& path, const std::string& reason);

}  // namespace torix
