// Moving the parameter set between the PC and the sensor's RAM or EEPROM.
#pragma once

#include <cstdint>

namespace torix {

struct App;

enum ParaTarget : int32_t { kTargetRam = 1, kTargetEeprom = 2, kTargetFile = 3 };

void SendParaFrame(App& app, int32_t target);
void ReceiveParaFrame(App& app, int32_t target);
// 1 (or more): red link messages, sensor buttons dimmed; 0: undone.
void ShowLinkFault(App& app, int32_t on);

}  // namespace torix
