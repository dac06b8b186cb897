#include "monitor/transfer_loop.h"

#include <algorithm>

#include "monitor/binary_view.h"
#include "monitor/link_loss.h"
#include "monitor/measurement_statistics.h"
#include "monitor/pending_requests.h"
#include "monitor/roll_history.h"
#include "params/threshold_curve.h"
#include "platform/area_log.h"
#include "protocol/commands.h"
#include "session/sensor_session.h"

namespace torix {
namespace {

constexpr const char* kRs232Timeout = "Timeout RS232-Line!";
constexpr const char* kTcpTimeout = "Timeout TCP-Server-error!";

// A dead link: the face shows the cycle before it first, as it would have
// been, then the loss and the loop's time-out text.
void LoopLinkFailure(SensorSession& sensor, const char* text, const std::string& what) {
  MonitorObserver& view = *sensor.observers.monitor;
  TORIX_LOG(Loop) << "link lost: " << what;
  view.FlushCycle();
  ReportLinkLoss(sensor, what);
  view.LoopLinkFailed(text);
  sensor.transfer.state = TransferState::LinkFailed;
}

// The face shows the cycle when a screen frame is due (or the loop is
// about to serve a request or end), then the loop serves the requests.
void ShowAndServe(SensorSession& sensor, LoopView::Loop loop) {
  MonitorObserver& view = *sensor.observers.monitor;
  view.CycleTaken(loop);
  if (ServePendingRequests(sensor)) view.RequestsServed();
}

// Only the bytes the reply carried; the rest of the profile is 0.
void CopyVideoSamples(SensorSession& sensor) {
  const uint8_t* payload = sensor.session.Payload();
  const size_t carried = std::min<size_t>(sensor.session.lastHeader.length / 2, kVideoSamples);
  VideoTable& samples = sensor.params.videoSamples;
  sensor.params.videoSamplesReceived = carried;
  for (size_t i = 0; i < kVideoSamples; ++i) {
    samples[i] = i < carried ? ReadU16(payload + 2 * i) : 0;
  }
}

// Closing the window (or disconnecting) cuts the wait short: that is no
// link failure, the loop just ends.
bool EndedByAbort(SensorSession& sensor) {
  if (sensor.session.abortRequested != 1) return false;
  sensor.transfer.state = TransferState::Idle;
  return true;
}

void TakeMeasurementFrame(SensorSession& sensor) {
  sensor.measurement =
      DecodeMeasurementFrame(sensor.session.Payload(), sensor.session.lastHeader.length);
}

// Appends this cycle's group to the roll history (every cycle).
void AddRollCycle(SensorSession& sensor) {
  const ParameterState& p = sensor.params;
  const RollScale scale{sensor.identity.hw.pixelCount, p.mmPerPixel, p.fieldSizeMm,
                        sensor.identity.mmDecimals};
  const bool zoom = sensor.observers.monitor->RollZoomed();
  MonitorState& m = sensor.monitor;
  m.rollCycle = ComputeRollCycle(sensor.measurement, p.set, scale, p.mmMode == 1, zoom);
  PushRollGroup(m.rollHistory, m.rollCycle.group);
  m.rollTimeBases.Add(m.rollCycle.pixels);
}

const char* LoopName(LoopView::Loop loop) {
  return loop == LoopView::Loop::Video ? "video loop" : "measurement loop";
}

// One line a loop: how long it ran and why it ended.
void LogLoopEnd(const SensorSession& sensor, LoopView::Loop loop, uint64_t cycles) {
  const char* why = sensor.transfer.state == TransferState::LinkFailed ? "link lost"
                    : sensor.session.abortRequested == 1               ? "aborted"
                                                                       : "stopped";
  TORIX_LOG(Loop) << LoopName(loop) << " ended after " << cycles << " cycles: " << why;
}

}  // namespace

void RunMeasurementTransfer(SensorSession& sensor) {
  MonitorObserver& view = *sensor.observers.monitor;
  view.LoopStarting(LoopView::Loop::Measurement);
  TORIX_LOG(Loop) << "measurement loop started";
  uint64_t cycles = 0;
  StartStatistics(sensor);
  // What the loops send and fetch goes to RAM.
  sensor.params.paraTarget = kTargetRam;

  TransferRecord& t = sensor.transfer;
  t.state = TransferState::Running;
  sensor.monitor.view = LoopView{};
  do {
    if (!sensor.link.RequestAtLeast(cmd::kMeasurement, kMeasurementFrameSize)) {
      if (EndedByAbort(sensor)) break;
      LoopLinkFailure(sensor, ByTransport(sensor, kRs232Timeout, kTcpTimeout),
                      DescribeLinkLoss(sensor));
      break;
    }
    TakeMeasurementFrame(sensor);
    ++cycles;
    AddRollCycle(sensor);
    AddToStatistics(sensor);
    ShowAndServe(sensor, LoopView::Loop::Measurement);
    if (sensor.session.abortRequested == 1) {
      t.state = TransferState::Idle;
      break;
    }
  } while (t.state == TransferState::Running);
  view.FlushCycle();
  ShowStatistics(sensor);  // the last cycles' values stay in view after Stop
  LogLoopEnd(sensor, LoopView::Loop::Measurement, cycles);
  EndTransfer(sensor);
}

void RunVideoTransfer(SensorSession& sensor) {
  MonitorObserver& view = *sensor.observers.monitor;
  view.LoopStarting(LoopView::Loop::Video);
  TORIX_LOG(Loop) << "video loop started";
  uint64_t cycles = 0;

  TransferRecord& t = sensor.transfer;
  t.state = TransferState::Running;
  sensor.monitor.view = LoopView{};
  do {
    // A TCP user is never told of an RS-232 time-out. A lost sensor is shown
    // alike whichever of the two exchanges found it.
    if (!FetchMeasurementFrame(sensor)) {
      if (EndedByAbort(sensor)) break;
      LoopLinkFailure(sensor, ByTransport(sensor, kRs232Timeout, kTcpTimeout),
                      sensor.monitor.linkLossText);
      break;
    }
    if (!FetchVideoProfile(sensor)) {
      if (EndedByAbort(sensor)) break;
      LoopLinkFailure(sensor, ByTransport(sensor, kRs232Timeout, kTcpTimeout),
                      DescribeLinkLoss(sensor));
      break;
    }
    BinariseVideoCycle(sensor);
    ++cycles;
    ShowAndServe(sensor, LoopView::Loop::Video);
    sensor.system.ProcessSystemEvents();
  } while (t.state == TransferState::Running);
  view.FlushCycle();
  LogLoopEnd(sensor, LoopView::Loop::Video, cycles);
  EndTransfer(sensor);
}

LinkResult FetchMeasurementFrame(SensorSession& sensor) {
  const LinkResult fetched = sensor.link.RequestAtLeast(cmd::kMeasurement, kMeasurementFrameSize);
  if (!fetched) {
    // Kept before the text below replaces the exchange's own.
    sensor.monitor.linkLossText = DescribeLinkLoss(sensor);
    sensor.session.statusText = ByTransport(sensor, kRs232Timeout, "TCP-Server-error!");
    sensor.transfer.state = TransferState::Idle;
    return fetched;
  }
  sensor.session.statusText = "Transmission successful - Line Ok!";
  TakeMeasurementFrame(sensor);
  return fetched;
}

LinkResult FetchVideoProfile(SensorSession& sensor) {
  const LinkResult fetched = sensor.link.Request(cmd::kVideo, kVideoProfile);
  if (fetched) CopyVideoSamples(sensor);
  return fetched;
}

void BinariseVideoCycle(SensorSession& sensor) {
  const SampleTable* threshold = sensor.observers.monitor->BinaryViewThreshold();
  if (threshold == nullptr) return;
  BinariseSamples(sensor.params.videoSamples, *threshold, sensor.identity.videoFullScale);
}

void EndTransfer(SensorSession& sensor) {
  sensor.observers.monitor->TransferEnded();
  TransferRecord& t = sensor.transfer;
  if (t.state == TransferState::Running) t.state = TransferState::Idle;
}

}  // namespace torix
