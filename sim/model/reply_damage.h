// How an injected fault spoils a correct reply frame on its way to the PC.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/model/sensor_config.h"

namespace torix::sim {

// Changes `frame` (header + payload) as the fault says; faults that do not
// touch the bytes (None, NoReply, DelayedReply, ...) leave it as it is.
void DamageReply(std::vector<uint8_t>& frame, Fault fault);

}  // namespace torix::sim
