// Finding a lost sensor again when the user asks for live values: Run or
// Video opens the link anew with the settings it had, identifies the sensor
// and only then starts its loop. Nothing reconnects on its own.
#pragma once

#include "connection/identification.h"

namespace torix {

struct SensorSession;

// True when the next loop must open the link first: a loop or the recorder
// lost the sensor, or the sensor closed the network connection meanwhile.
bool NeedsReconnect(const SensorSession& sensor);

// Re-opens the link with its stored transport, port, baud rate or address,
// then identifies the sensor. Unless the sensor is identified, the face shows
// the reason as a failure; a link that did not open, or a run that is ending
// (`closing`) once it is open, identifies nothing.
Identification ReconnectLostSensor(SensorSession& sensor, const bool& closing);

}  // namespace torix
