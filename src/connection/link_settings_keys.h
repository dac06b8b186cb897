// The settings file's sections and keys for the stored link and the serial
// device table, shared by its reader here and the window's writer.
#pragma once

#include <string_view>

namespace torix {

constexpr std::string_view kConnection = "CONNECTION";
constexpr std::string_view kCommType = "COMM TYPE";
constexpr std::string_view kRs232Port = "RS232 PORT";
constexpr std::string_view kRs232Baudrate = "RS232 BAUDRATE";
constexpr std::string_view kIpAddress = "IP ADDRESS";
constexpr std::string_view kPortNumber = "PORT NUMBER";

// Which device each COM number opens, where it differs from the platform's
// own choice (a USB adapter, a pseudo-terminal of the simulator).
constexpr std::string_view kSerialDevices = "SERIAL DEVICES";
constexpr std::string_view kComPrefix = "COM";
constexpr int kHighestComPort = 256;  // the largest number the COM-port field takes

}  // namespace torix
