// The permanent write: what the sensor's EEPROM holds is read first, and the
// user sees and confirms every field that would change before it is sent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "params/parameter_file.h"
#include "protocol/parameter_set.h"

namespace torix {

struct App;

inline constexpr const char* kTextEepromDeclined = "Parameter not sent to EEPROM!";
inline constexpr const char* kTextEepromUnchanged = "Parameter unchanged in EEPROM - nothing sent!";

// Reads the set the sensor's RAM or EEPROM holds into *held; the program's
// set and the controls stay as they are. 1, or -1 when the exchange failed
// or the reply held less than a whole set.
int32_t ReadHeldParaSet(App& app, int32_t target, ParameterSet* held);
// One line per change: "name: in the sensor -> to be written".
std::string DescribeParaChanges(const std::vector<ParaChange>& changes);
// Send with the EEPROM target: reads the EEPROM set, asks with the list of
// changing fields and sends the program's set only on yes. Nothing is sent
// when nothing changes, the user declines or the read fails; statusLine
// says which. 1 sent (SendParaFrame reports), 0 nothing sent, -1 link failure.
int32_t SendParaToEeprom(App& app);
// What Send does for a sensor target: RAM at once, EEPROM confirmed.
int32_t SendParaToTarget(App& app, int32_t target);

}  // namespace torix
