// The live loops and the recorder on the window: the controls their old
// code wrote, written at the same moments.
#pragma once

#include <cstdint>

#include "session/monitor_observer.h"

namespace torix {

struct App;
struct SensorSession;
class Platform;
class CallbackRegistry;

class MonitorWindow final : public MonitorObserver {
 public:
  explicit MonitorWindow(App& app) : app_(app) {}

  void LoopStarting(LoopView::Loop loop) override;
  bool RollZoomed() override;
  const SampleTable* BinaryViewThreshold() override;
  void CycleTaken(LoopView::Loop loop) override;
  void RequestsServed() override;
  void FlushCycle() override;
  void LoopLinkFailed(const char* text) override;
  void TransferEnded() override;
  void StatisticsStarted() override;
  void StatisticsShown(const char* line) override;
  void ReadoutsStale(bool stale) override;
  void LinkLossLogged(const std::string& line) override;
  void ReconnectFailed() override;
  void SensorFoundAgain() override;

  void RecordingRefused(const char* text) override;
  void RecordingStarted(const SystemPort::DateTime& start) override;
  void RecorderActivity(const char* text) override;
  void SampleTaken() override;
  void SampleRecorded(int count) override;
  void TriggerLamp(bool on) override;
  void ElapsedTime(int32_t seconds) override;
  void RecordingEnded(RecordingOutcome outcome) override;

 private:
  App& app_;
};

// RAM radio on, the others off: what the loops send and fetch goes to RAM.
void SelectRamTarget(SensorSession& sensor, Platform& ui);
// The video graph takes the roll graph's place: the statistics go with it.
void HideStatistics(Platform& ui);

// CC_BTNRun, CC_BTNStop, CC_BTNVideo, CC_DECOrunstop, CC_GRAPHRaw,
// CC_TOGGButtonZoom, CC_DECOmaxmin1.
void RegisterMonitorCallbacks(App& app, CallbackRegistry& registry);

}  // namespace torix
