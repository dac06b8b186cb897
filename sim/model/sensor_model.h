// A believable sensor as a pure protocol responder: request bytes in, reply
// bytes out, no I/O. Time is passed in by the caller (real or virtual
// seconds), so the same model serves the in-process test transports, the
// torix-sim server and the demo mode.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/model/sensor_config.h"

namespace torix::sim {

class SensorModel {
 public:
  explicit SensorModel(SensorConfig config = {});
  ~SensorModel();
  SensorModel(const SensorModel&) = delete;
  SensorModel& operator=(const SensorModel&) = delete;

  // Bytes from the PC; complete requests are answered (after the configured
  // latency). Partial frames are kept until the rest arrives; garbage before a
  // sync byte is skipped.
  void Receive(const uint8_t* data, size_t count, double nowS);
  // Moves the model's clock: triggered 0x12 frames, the moving object.
  void Advance(double nowS);
  // Reply bytes due at nowS (removed from the model's output queue).
  std::vector<uint8_t> TakeOutput(double nowS);
  // Earliest time more output becomes due; +infinity when none is queued.
  double NextOutputTime() const;
  // True once after a fault asked the transport to drop the connection.
  bool TakeDropRequest();
  // Baud index the serial line runs at now (changes after a 0xBE reply went out).
  int BaudIndex() const;
  // Clears partial input and pending output (a new TCP connection, a port flush).
  void ResetLink();

  // Several PCs at once (one per TCP connection): each link has a receiver of
  // its own and gets back the replies to its own requests; the sensor behind
  // them is one. Unasked frames go to the link that spoke last. Link 0 is the
  // one Receive, TakeOutput and ResetLink serve. A partial request is dropped
  // when the next bytes of its link come after a gap (100 ms, or 20 bytes at
  // the baud rate when that is longer), so a stalled sender recovers.
  void ReceiveOn(int link, const uint8_t* data, size_t count, double nowS);
  std::vector<uint8_t> TakeOutputOf(int link, double nowS);
  // Clears the link's partial input and pending output; any link but 0 is
  // forgotten (its connection closed).
  void ResetLinkOf(int link);

  SensorConfig& Config();
  const SensorConfig& Config() const;
  // One line per request, for --verbose.
  void SetLogger(std::function<void(const std::string&)> logger);

  // EEPROM and XFLASH survive between runs of torix-sim (--state FILE).
  // Loading also boots RAM and the baud rate from the loaded EEPROM, as a
  // sensor does at power-on. A missing or damaged file changes nothing.
  bool SaveState(const std::string& path) const;
  bool LoadState(const std::string& path);
  // True once after EEPROM, the stored EEPROM curve or XFLASH changed, so a
  // server knows when to save.
  bool TakePersistentChange();

  // Inspection for tests and tools (the live RAM/EEPROM sets are Config().ram
  // and Config().eeprom).
  std::array<uint8_t, 512> XflashPage(int page) const;  // page 0..15
  std::array<int16_t, 256> StoredCurve(bool eeprom) const;  // AUTO threshold curves
  bool CalibrationActive() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace torix::sim
