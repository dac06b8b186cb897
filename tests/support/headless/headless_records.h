// Plain records the headless platform keeps: what a test can inspect (and,
// for the transports, change) after the code under test has run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/tcp_inbox_transport.h"
#include "platform/windowless/view_records.h"

namespace torix::sim {
class SensorModel;
}

namespace torix::headless {

// ---------------------------------------------------------------- serial
struct SerialPortState {
  sim::SensorModel* sensor = nullptr;
  // What opening this port gives; 0 opens it. Ports without a
  // sensor use HeadlessPlatform::SetMissingPortResult unless this is set.
  int openResult = 0;
  bool openResultSet = false;
  bool open = false;
  int baud = 0;
  int inQueueSize = 0;
  int outQueueSize = 0;
  double timeoutS = 10.0;  // until the open sets the read time-out
  int ctsMode = 0;
  std::deque<uint8_t> input;  // bytes the driver holds for a read
  int outQueueLen = 0;        // bytes "still to send"; a test may set it
  int statusBits = 0;         // pending com_status bits, cleared by reading them
  std::vector<uint8_t> written;              // every byte written
  std::vector<std::vector<uint8_t>> writes;  // the same, one entry per write
  int inFlushes = 0;
  int outFlushes = 0;
  int opens = 0;
  int closes = 0;
};

// ---------------------------------------------------------------- tcp
struct TcpEndpointState {
  sim::SensorModel* sensor = nullptr;
  int connectResult = 0;  // 0 accepts; a negative tcp_error refuses at once
};

struct TcpConversation {
  std::string address;
  unsigned port = 0;
  TcpCallback callback;
  bool open = true;             // false after a drop or a disconnect
  bool closedByServer = false;  // the sensor (or a test) dropped it
  std::deque<uint8_t> input;    // received, not yet read
  bool dataReadyPending = false;
  bool disconnectPending = false;
  std::vector<uint8_t> written;
  std::vector<std::vector<uint8_t>> writes;
};

// ---------------------------------------------------------------- dialogs
struct PopupRecord {
  std::string title;
  std::string text;
};

struct FileSelectRecord {
  FileSelectOptions options;
  int result = 0;
  std::string path;
};

// The window's records are those of the windowless view.
using windowless::AxisState;
using windowless::ControlState;
using windowless::GraphCursor;
using windowless::GraphOp;
using windowless::GraphState;
using windowless::ListItem;
using windowless::NumericRange;
using windowless::PanelState;
using windowless::PlotRecord;
using windowless::StripChartState;

}  // namespace torix::headless
