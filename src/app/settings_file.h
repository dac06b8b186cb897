// The settings file "LineView.ini" beside the program: how the sensor is
// reached, the recent IP addresses, the window placement, the display unit
// and the serial device of each COM number.
#pragma once

#include <string>

#include "connection/stored_link_settings.h"

namespace torix {

struct App;

// The most IP addresses the connection tab remembers.
inline constexpr int kMaxIpAddresses = 10;

// Start-up: takes what the file holds (defaults when it is missing or
// unreadable) into LinkSession, the IP-address list, the window placement,
// the unit switch and the serial device table, then writes the connection
// values into the controls of TabConnection. A file that is there but cannot
// be read is reported in a pop-up and kept: later writes go to
// SettingsAsidePath.
void ReadSettingsFile(App& app, const std::string& path);

// Takes the connection controls into LinkSession and replaces the file with
// every value (or writes them beside a file that could not be read at
// start-up). A write that fails leaves the previous file as it was.
FileResult WriteSettingsFile(App& app, const std::string& path);

}  // namespace torix
