// Placeholder bodies until the parameter module lands.
#include "params/parameter_transfer.h"

#include "app/app.h"

namespace torix {

void SendParaFrame(App&, int32_t) {}
void ReceiveParaFrame(App&, int32_t) {}
void ShowLinkFault(App&, int32_t) {}

}  // namespace torix
