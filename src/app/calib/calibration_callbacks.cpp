/*
 * Ties the callback names of the calibration controls to the functions that handle them.
 * Registration walks a table of name and function pairs and adds each to the registry as a closure
 * over the App, which must therefore outlive the registry's entries.
 */
#include "app/calib/calibration_callbacks.h"

#include <utility>

#include "app/app.h"
#include "app/callback_registry.h"

namespace torix {

void RegisterCalibrationCallbacks(App& app, CallbackRegistry& registry) {
  using Fn = int (*)(App&, const CallbackArgs&);
  // The registry assigns by name, so a repeated name would silently replace the earlier handler.
  const std::pair<const char*, Fn> callbacks[] = {
      {"CC_PICBTNcalibfile", CC_PICBTNcalibfile},
      {"CC_WriteXFLASH", CC_WriteXFLASH},
      {"CC_ReadXFLASH", CC_ReadXFLASH},
      {"CC_RBTHeader", CC_RBTHeader},
      {"CC_RBTLookup", CC_RBTLookup},
      {"CC_TEXTcalibration", CC_TEXTcalibration},
      {"CC_DROPhwchange", CC_DROPhwchange},
      {"CC_CheckActivateCalib", CC_CheckActivateCalib},
      {"CC_ButtonAcceptCalib", CC_ButtonAcceptCalib},
      {"CC_ButtonRefreshCalib", CC_ButtonRefreshCalib},
      {"CC_ButtonDiscardCalib", CC_ButtonDiscardCalib},
      {"CC_ButtonGetFactorySettings", CC_ButtonGetFactorySettings},
      {"CC_NUMslope", CC_NUMslope},
  };
  for (const auto& entry : callbacks) {
    const Fn fn = entry.second;  // a structured binding cannot be captured before clang 16
    registry.Add(entry.first, [&app, fn](const CallbackArgs& args) { return fn(app, args); });
  }
}

}  // namespace torix
