// The seam between a sensor's session and the broker: what the sensor side
// calls as it connects, loses, identifies and measures its sensor. One feed
// per configured sensor; all calls on the event loop's thread.
#pragma once

#include <string>

#include "gateway/fleet_records.h"
#include "gateway/gateway_records.h"
#include "gateway/worker_heartbeat.h"

namespace torix::gateway {

class SensorFeed {
 public:
  virtual ~SensorFeed() = default;
  // Connected and identified: status online, identity retained.
  virtual void SensorOnline(const IdentityRecord& identity) = 0;
  // Not connected (lost, refused, not yet reachable), with the reason.
  virtual void SensorOffline(const std::string& reason) = 0;
  // Turned away at identification and not tried again.
  virtual void SensorRefused(const std::string& reason) { SensorOffline(reason); }
  // Every measurement frame taken, in order.
  virtual void FrameTaken(const MeasurementRecord& frame) = 0;
  // A video profile taken on request or on the video interval.
  virtual void VideoTaken(const VideoRecord& video) = 0;
  // The sensor compared with its reference set.
  virtual void GuardChecked(const GuardRecord& guard) { (void)guard; }
  // A run rule of the control chart fired on a live value.
  virtual void AlarmRaised(const AlarmRecord& alarm) { (void)alarm; }
  // The broker is there but has not yet taken what it was sent: more now
  // would only wait in the queue and age. The sensor side holds back (and
  // takes no more frames meanwhile) instead; while the broker is away the
  // queue takes everything, as it should.
  virtual bool Congested() const { return false; }
};

// What drives one sensor's feed. Created and ended on the event loop's thread.
class SensorSide {
 public:
  // Waits for the sensor's work to end (RequestStop first keeps that short).
  virtual ~SensorSide() = default;
  // One video profile, soon.
  virtual void RequestVideo() = 0;
  // Sends the setpoint and tolerances to the sensor's RAM after the next
  // frame; the newest request wins.
  virtual void RequestSetpointWrite(const SetpointWrite&) {}
  // Asks the work to end and returns at once; the feed gets no call after it.
  virtual void RequestStop() = 0;
  // The work's progress, watched by the gateway; none: not watched.
  virtual const WorkerHeartbeat* Heartbeat() const { return nullptr; }
  // True once the work has ended after RequestStop, so destroying it does
  // not wait.
  virtual bool Ended() const { return true; }
};

}  // namespace torix::gateway
