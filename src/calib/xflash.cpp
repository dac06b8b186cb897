// Placeholder body until the calibration module lands.
#include "calib/xflash.h"

#include "app/app.h"

namespace torix {

int32_t XflashReadCalibPage(App&, uint8_t*, uint16_t) { return -1; }

}  // namespace torix
