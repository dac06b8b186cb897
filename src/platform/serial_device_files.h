// Serial devices found as files: USB adapters (ttyUSB*, ttyACM*) and the
// stable names the system gives them under serial/by-id, which name the
// adapter and survive re-plugging into another socket.
#pragma once

#include <string>
#include <vector>

#include "platform/system_port.h"

namespace torix {

// The devices under `devDir` ("/dev"), sorted by path; a by-id name is
// described by the device it leads to ("-> /dev/ttyUSB0").
std::vector<SerialPortInfo> SerialDeviceFiles(const std::string& devDir);
// `listed` with the devices of `found` it lacks added behind it.
void AddMissingPorts(std::vector<SerialPortInfo>& listed, const std::vector<SerialPortInfo>& found);

}  // namespace torix
