// The serial ports of this computer by name, beside the COM number on
// TabConnection: choosing one makes the shown COM number open that device,
// so a USB adapter can be picked by what it is rather than by its device file.
#pragma once

#include <string>
#include <vector>

#include "app/callback_registry.h"
#include "platform/platform.h"

namespace torix {

struct App;
struct SensorSession;

inline constexpr const char* kSerialPortList = "DROPserialPort";
inline constexpr const char* kTextNoSerialPorts = "no serial ports found";

// The ports as last listed; item values index it.
struct SerialPortListState {
  std::vector<SerialPortInfo> ports;
  // The drop-down is hidden while the link is TCP: a TCP start leaves the
  // system's ports unlisted until the transport is chosen anew.
  bool listDue = false;
};

// "/dev/ttyUSB0 - FT232R USB UART (FTDI, 0403:6001)": the device first, so
// the list sorts and reads by what opens it.
std::string SerialPortLabel(const SerialPortInfo& port);

// Looks the ports up again and shows the device of the COM number in the
// field (an entry of its own when the system does not list it).
void RefreshSerialPortList(App& app);
// The entry of a device the system does not list: as it is when the file is
// there, "(in use)" while the link has it open, "(not found)" otherwise.
std::string UnlistedDeviceLabel(SensorSession& sensor, Platform& ui, const std::string& device);
// A device the user may type in: a path of this system's devices.
bool IsDevicePath(const std::string& text);
// Lists the ports a TCP start left unlisted; nothing when they are listed.
void ListSerialPortsIfDue(App& app);

// Refreshes as the list is opened (mouse or keyboard); a choice, or a
// device path typed into the field and Enter, sets the COM number's device.
int CC_DROPserialPort(App& app, const CallbackArgs& args);

}  // namespace torix
