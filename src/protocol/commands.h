// Command codes of the sensor protocol and constants both ends agree on.
#pragma once

#include <cstdint>

namespace torix::cmd {

constexpr uint8_t kErrorReply = 0x00;
constexpr uint8_t kWriteRam = 0x01;
constexpr uint8_t kReadRam = 0x02;
constexpr uint8_t kWriteEeprom = 0x03;
constexpr uint8_t kReadEeprom = 0x04;
constexpr uint8_t kEcho = 0x05;
constexpr uint8_t kTeach = 0x06;
constexpr uint8_t kFirmwareInfo = 0x07;
constexpr uint8_t kMeasurement = 0x08;
constexpr uint8_t kVideo = 0x09;
constexpr uint8_t kHardwareInfo = 0x0A;
constexpr uint8_t kResetOutputs = 0x0B;
constexpr uint8_t kCalibration = 0x0C;
constexpr uint8_t kThresholdToRam = 0x0D;
constexpr uint8_t kThresholdToEeprom = 0x0E;
constexpr uint8_t kTriggeredMeasurement = 0x12;
constexpr uint8_t kWriteCalibPage = 0x17;
constexpr uint8_t kReadCalibPage = 0x18;
constexpr uint8_t kXflashErasePage = 0xB4;
constexpr uint8_t kXflashWrite = 0xB6;
constexpr uint8_t kChangeBaud = 0xBE;
constexpr uint8_t kHwInfoFileData = 0xC2;

// Error reply parameters.
constexpr uint16_t kErrorInvalidCommand = 1;
constexpr uint16_t kErrorCommunication = 2;

// Parameter word of the calibration-page commands.
constexpr uint16_t kCalibPageAddress = 0x1100;
// The sensor hands out its hardware-information-file data only with this
// word, so a stray 0xC2 never dumps it.
constexpr uint16_t kHwInfoFileGuard = 0x5A3C;

// XFLASH: 16 pages of 512 bytes at 0x1000 + 0x100 * page.
constexpr uint16_t kXflashBase = 0x1000;
constexpr uint16_t kXflashLast = 0x1FFF;
constexpr int kXflashPages = 16;
constexpr int kXflashPageSize = 512;

// Baud rates by index; any other index means 115200.
constexpr int BaudRate(int index) {
  switch (index) {
    case 0: return 9600;
    case 1: return 19200;
    case 2: return 38400;
    case 3: return 57600;
    default: return 115200;
  }
}

}  // namespace torix::cmd
