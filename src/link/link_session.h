// The one connection record of the program: transport settings, open state,
// the frame buffers and the last message of the link.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "link/link_result.h"
#include "protocol/frame.h"

namespace torix {

enum TransportKind : uint16_t { kRs232 = 0, kTcp = 1 };

// Reply time-out; also the serial port's own read/write time-out.
constexpr double kReplyTimeoutS = 1.5;
// TCP reads and writes; header and payload waits on TCP use the same 2.0 s.
constexpr int kTcpTimeoutMs = 2000;
constexpr double kTcpWaitS = kReplyTimeoutS + 0.5;
constexpr int kTcpConnectTimeoutMs = 2 * kTcpTimeoutMs;
// A wait sleeps until its deadline plus this much, so that the pass that
// wakes at the deadline finds the time-out already passed.
constexpr double kDeadlineMarginS = 0.0005;

struct LinkSession {
  uint16_t transportKind = kRs232;
  uint16_t comPort = 1;
  uint16_t baudIndex = 4;
  int32_t serialOpen = 0;
  uint32_t tcpHandle = 0;
  int32_t tcpConnected = 0;
  uint32_t tcpPort = 5000;
  std::string tcpPortText = "5000";
  std::string serverAddress;
  uint32_t bytesAvailable = 0;
  std::array<uint8_t, kFrameBufferSize> transmitBuffer{};
  std::array<uint8_t, kFrameBufferSize> receiveBuffer{};
  FrameHeader lastHeader{};
  std::string statusText;
  bool abortRequested = false;
  // How the last exchange ended, for the messages that name a cause; the
  // other side had closed the conversation when lastDropped is set.
  // lastCause says it in words (empty after a good exchange), also for a
  // connect that failed.
  LinkError lastError = LinkError::None;
  bool lastDropped = false;
  std::string lastCause;

  const uint8_t* Payload() const { return receiveBuffer.data() + kHeaderSize; }
};

// A serial port or a TCP conversation is open.
inline bool LinkOpen(const LinkSession& s) { return s.serialOpen > 0 || s.tcpConnected > 0; }

}  // namespace torix
