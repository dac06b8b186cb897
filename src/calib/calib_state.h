// Calibration record of XFLASH page 1 and the calibration procedure's values.
// (Filled in by the calibration module.)
#pragma once

namespace torix {

struct CalibState {};

}  // namespace torix
