// The comment lines that open a file the program writes about one sensor
// (a parameter file, a reference set), so that ten backups can be told apart
// when opened: which sensor, when, and by which program. Readers skip them.
#pragma once

#include <string>
#include <vector>

#include "link/hardware_info.h"
#include "platform/system_port.h"

namespace torix {

// "sensor: serial number 1234, firmware TORIX-CAM.V4.02 17.03.2016 SIM,
// type 356121" (or "sensor: not identified"), then "written 2027-01-03
// 13:41:21 by TORIX-LineView V4.0 (Build: ...)". For IniText::leadingComments.
std::vector<std::string> IdentityCommentLines(const IdentityState& identity,
                                              const SystemPort::DateTime& written);

// The short form, for a picture's title: "sensor serial number 1234", or
// "no sensor identified".
std::string SensorSerialText(const IdentityState& identity);

}  // namespace torix
