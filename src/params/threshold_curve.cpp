/*
 * Fetches one curve from the sensor in a single exchange and unpacks its 16-bit samples into the
 * parameter state; after a failed exchange it returns before touching either curve.
 */
#include "params/threshold_curve.h"

#include "protocol/commands.h"
#include "session/sensor_session.h"

namespace torix {

LinkResult ReadVideoCurve(SensorSession& sensor, int which) {
  LinkSession& session = sensor.session;
  sensor.link.BuildFrame(cmd::kVideo, static_cast<uint16_t>(which));
  if (const LinkResult read = sensor.link.ExchangeFrame(kHeaderSize); !read) {
    session.statusText =
        session.transportKind == kTcp ? "TCP-Server-error!" : "Timeout RS232-Line!";
    sensor.transfer.state = TransferState::Idle;
    return read;
  }
  // The receive buffer was cleared before the exchange, so a short reply
  // leaves the missing samples 0.
  const uint8_t* payload = session.Payload();
  ParameterState& p = sensor.params;
  for (size_t i = 0; i < kVideoSamples; ++i) {
    const uint16_t word = ReadU16(payload + 2 * i);
    if (which == kVideoProfile) {
      p.videoSamples[i] = word;
    } else {
      // The word is read as signed here: 0xFFFF becomes -1 before it is stored.
      p.storedThdCurve[i] = static_cast<int16_t>(word);
    }
  }
  session.statusText = "Transmission successful  - Line Ok!";
  return {};
}

}  // namespace torix
