// The permanent write: what the sensor's EEPROM holds is read first, and the
// user sees and confirms every field that would change before it is sent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/link_result.h"
#include "params/parameter_file.h"
#include "protocol/parameter_set.h"

namespace torix {

struct SensorSession;

inline constexpr const char* kTextEepromDeclined = "Parameter not sent to EEPROM!";
inline constexpr const char* kTextEepromUnchanged = "Parameter unchanged in EEPROM - nothing sent!";

// Reads the set the sensor's RAM or EEPROM holds into *held; the program's
// set and the controls stay as they are. A reply with less than a whole set
// fails with ShortReply.
LinkResult ReadHeldParaSet(SensorSession& sensor, int32_t target, ParameterSet* held);
// One line per change: "name: in the sensor -> to be written".
std::string DescribeParaChanges(const std::vector<ParaChange>& changes);
// Send with the EEPROM target: reads the EEPROM set, asks with the list of
// changing fields and sends the program's set only on yes. Nothing is sent
// when nothing changes, the user declines or the read fails; the status
// says which. Done with true: sent (SendParaFrame reports); done with false:
// nothing sent; failed: the link failed.
Result<bool> SendParaToEeprom(SensorSession& sensor);
// What Send does for a sensor target: RAM at once, EEPROM confirmed; a set
// never read from the sensor is not sent (done with false).
Result<bool> SendParaToTarget(SensorSession& sensor, int32_t target);

}  // namespace torix
