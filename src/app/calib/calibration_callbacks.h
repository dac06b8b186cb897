// The callbacks of the calibration tabs: the calibration file and the XFLASH
// service controls, the hardware description drop-downs and the calibration
// procedure.
#pragma once

namespace torix {

struct App;
class Platform;
struct SensorSession;
struct CallbackArgs;
class CallbackRegistry;

// The service mode shows the XFLASH controls and lets the TabCalibData fields
// be edited; Send and Get rest meanwhile.
void SetServiceMode(SensorSession& sensor, Platform& ui, bool on);

int CC_PICBTNcalibfile(App& app, const CallbackArgs& args);
int CC_WriteXFLASH(App& app, const CallbackArgs& args);
int CC_ReadXFLASH(App& app, const CallbackArgs& args);
int CC_RBTHeader(App& app, const CallbackArgs& args);
int CC_RBTLookup(App& app, const CallbackArgs& args);
int CC_TEXTcalibration(App& app, const CallbackArgs& args);
int CC_DROPhwchange(App& app, const CallbackArgs& args);

int CC_CheckActivateCalib(App& app, const CallbackArgs& args);
int CC_ButtonAcceptCalib(App& app, const CallbackArgs& args);
int CC_ButtonRefreshCalib(App& app, const CallbackArgs& args);
int CC_ButtonDiscardCalib(App& app, const CallbackArgs& args);
int CC_ButtonGetFactorySettings(App& app, const CallbackArgs& args);
int CC_NUMslope(App& app, const CallbackArgs& args);

void RegisterCalibrationCallbacks(App& app, CallbackRegistry& registry);

}  // namespace torix
