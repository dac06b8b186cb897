// Serial devices found as files under a device folder.
#include "platform/serial_device_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace torix {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Labels(const std::vector<SerialPortInfo>& ports) {
  std::vector<std::string> out;
  for (const SerialPortInfo& p : ports) out.push_back(p.device + "|" + p.description);
  return out;
}

TEST(SerialDeviceFiles, UsbAdaptersAndTheirStableNames) {
  fs::path dev = fs::path(::testing::TempDir()) / "serial_device_files";
  fs::remove_all(dev);
  fs::create_directories(dev / "serial" / "by-id");
  dev = fs::canonical(dev);  // the by-id links are described by their real target
  for (const char* name : {"ttyUSB1", "ttyUSB0", "ttyACM0", "ttyS0", "tty", "ttyUSBx.lock.d"}) {
    std::ofstream(dev / name) << "";
  }
  fs::create_symlink("../../ttyUSB0", dev / "serial" / "by-id" / "usb-FTDI_FT232R_A1B2-if00-port0");
  fs::create_symlink("../../gone", dev / "serial" / "by-id" / "usb-unplugged");
  const std::string d = dev.string();
  EXPECT_EQ(Labels(SerialDeviceFiles(d)),
            (std::vector<std::string>{
                d + "/ttyACM0|", d + "/ttyUSB0|", d + "/ttyUSB1|", d + "/ttyUSBx.lock.d|",
                d + "/serial/by-id/usb-FTDI_FT232R_A1B2-if00-port0|-> " + d + "/ttyUSB0",
                d + "/serial/by-id/usb-unplugged|"}));
  // No device folder at all: nothing, and no exception.
  EXPECT_TRUE(SerialDeviceFiles(d + "/missing").empty());

  std::vector<SerialPortInfo> listed = {{d + "/ttyUSB0", "FT232R USB UART", "FTDI", "0403:6001"}};
  AddMissingPorts(listed, SerialDeviceFiles(d));
  ASSERT_EQ(listed.size(), 6u);
  EXPECT_EQ(listed[0].description, "FT232R USB UART");  // the system's own entry stays first
  EXPECT_EQ(listed[1].device, d + "/ttyACM0");
  fs::remove_all(dev);
}

}  // namespace
}  // namespace torix
