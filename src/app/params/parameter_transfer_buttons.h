// The window's Send and Get buttons, their storage-place choice, and the
// link fault they show.
#pragma once

#include <cstdint>

namespace torix {

struct App;
class Platform;
class CallbackRegistry;

// The window's link fault: 1 (or more): red link messages, sensor buttons
// dimmed; 0: undone.
void ShowLinkFault(Platform& ui, int32_t on);

// CC_BTNSend, CC_BTNGet and the target radio buttons CC_RBTRam,
// CC_RBTEeprom, CC_RBTFile.
void RegisterParameterTransferCallbacks(App& app, CallbackRegistry& registry);

}  // namespace torix
