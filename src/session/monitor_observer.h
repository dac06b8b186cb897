// What the live loops and the recorder tell whoever shows them, and the two
// things they ask of it. The loops run inside a button's callback on the
// window; the face says how it shows the cycle (zoomed roll graph, binary
// video view), since the user may change that while the loop runs. A face
// that shows nothing keeps the do-nothing defaults: nothing is zoomed or
// binarised.
#pragma once

#include <cstdint>
#include <string>

#include "platform/system_port.h"
#include "records/monitor_state.h"
#include "records/parameter_state.h"
#include "records/recorder_state.h"

namespace torix {

class MonitorObserver {
 public:
  virtual ~MonitorObserver() = default;

  // ---- the measurement and video loops --------------------------------------
  // A loop takes the link: its graph comes to the front, and what would
  // start a second owner of the link is dimmed.
  virtual void LoopStarting(LoopView::Loop loop) { (void)loop; }
  // The roll graph is zoomed to the window around the setpoint.
  virtual bool RollZoomed() { return false; }
  // The threshold the video profile is binarised against, or none when the
  // profile is shown as it came.
  virtual const SampleTable* BinaryViewThreshold() { return nullptr; }
  // A cycle's records are new (measurement, roll history, profile).
  virtual void CycleTaken(LoopView::Loop loop) { (void)loop; }
  // Between two cycles the loop served requests other features left for it
  // (transfer's request flags); the last one's answer is the status.
  virtual void RequestsServed() {}
  // A cycle that waits to be shown goes on show now: the loop fails or ends.
  virtual void FlushCycle() {}
  // The loop lost the sensor; `text` is the loop's time-out message.
  virtual void LoopLinkFailed(const char* text) { (void)text; }
  // Both loops end here, and Stop when no loop runs; transferState still
  // says how (running or idle: stopped, link failed).
  virtual void TransferEnded() {}
  // The statistics of the values since Run: shown afresh, then each new text.
  virtual void StatisticsStarted() {}
  virtual void StatisticsShown(const char* line) { (void)line; }
  // The read-outs may show an old frame (the sensor was lost), or fresh again.
  virtual void ReadoutsStale(bool stale) { (void)stale; }
  // "HH:MM:SS what happened\n" for the connection log.
  virtual void LinkLossLogged(const std::string& line) { (void)line; }
  // A lost sensor was not found again: the link did not open or the sensor
  // was not identified (the status says why).
  virtual void ReconnectFailed() {}
  // A lost sensor is found again and identified: what needs it is usable.
  virtual void SensorFoundAgain() {}

  // ---- the recorder --------------------------------------------------------------
  // The recording cannot start; `text` says why (also the status message).
  virtual void RecordingRefused(const char* text) { (void)text; }
  virtual void RecordingStarted(const SystemPort::DateTime& start) { (void)start; }
  // What the recorder is doing now: asking, waiting for a trigger, writing.
  virtual void RecorderActivity(const char* text) { (void)text; }
  // A sample's frame is in the measurement record.
  virtual void SampleTaken() {}
  // The sample reached the file; `count` samples have so far.
  virtual void SampleRecorded(int count) { (void)count; }
  // The trigger lamp flashes for a moment per triggered sample.
  virtual void TriggerLamp(bool on) { (void)on; }
  virtual void ElapsedTime(int32_t seconds) { (void)seconds; }
  virtual void RecordingEnded(RecordingOutcome outcome) { (void)outcome; }
};

// The face that shows nothing of the loops and the recorder.
inline MonitorObserver& QuietMonitorObserver() {
  static MonitorObserver quiet;
  return quiet;
}

}  // namespace torix
