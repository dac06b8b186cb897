// Who owns the link, and what the running loop must do for others.
#pragma once

#include <cstdint>

namespace torix {

enum TransferStateValue : int32_t {
  kTransferRunning = 0,
  kTransferIdle = 1,
  kTransferLinkFailed = -1,
  kTransferRecorderDone = 2,
};

struct TransferState {
  int32_t transferState = kTransferIdle;
  int32_t sendRequest = 0;
  int32_t getRequest = 0;
  int32_t teachRequest = 0;
  int32_t resetRequest = 0;
  int32_t calibStartRequest = 0;
  int32_t calibSaveRequest = 0;
  int32_t calibStopRequest = 0;
  // A loop or the recorder lost the sensor: the next Run or Video opens the
  // link again with the settings it had and identifies the sensor first.
  bool linkLost = false;
};

// A running loop ends at its next check once the state is idle.
inline void StopTransfer(TransferState& t) { t.transferState = kTransferIdle; }

}  // namespace torix
