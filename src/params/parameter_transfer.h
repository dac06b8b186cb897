// Moving the parameter set between the PC and the sensor's RAM or EEPROM, or
// a parameter file.
#pragma once

#include <cstdint>

#include "link/link_result.h"
#include "records/parameter_state.h"

namespace torix {

struct SensorSession;

// A parameter read that failed or brought less than a whole set, by the
// transport of the link.
inline constexpr const char* kTextGetFailedRs232 = "Timeout-RS-232...";
inline constexpr const char* kTextGetFailedTcp = "Timeout TCP-Server-error!";

// Sending, or documenting, a set that was never read from the sensor on the
// link is refused with this text until a Get has succeeded.
inline constexpr const char* kTextParaNotRead =
    "Parameter not read from the sensor - press Get first!";
// True, with kTextParaNotRead as the status, while sensorSetRead is false.
bool RefusedUntilParaRead(SensorSession& sensor);

// Command 3 for EEPROM, otherwise 1; the status reports the outcome.
LinkResult SendParaFrame(SensorSession& sensor, int32_t target);
// RAM (command 2) or EEPROM (command 4): fetch the set, read the stored AUTO
// threshold curve when the set asks for it, then repair the set and tell the
// face it has arrived. FILE: only the last two, for the set already loaded;
// the status is left to the caller.
// Fails when the set, or the stored curve it asks for, could not be read (a
// set once read is taken either way); a reply shorter than a whole set fails
// with ShortReply.
LinkResult ReceiveParaFrame(SensorSession& sensor, int32_t target);
}  // namespace torix
