// The parameter controls' own callbacks: limits and couplings applied the
// moment the user touches a control. They change the controls, not the
// parameter set (the evaluation window excepted); Send takes the controls
// over with ParaFromGui.
#pragma once

namespace torix {

struct App;
class Platform;
struct SensorSession;
class CallbackRegistry;

// Every callback of the parameter controls on TabEvaluation, TabLight and
// TabTrigger, the evaluation window on mainPanel, the output mode on
// TabRecorder, the threshold store on TabLight, and the Teach and output
// Reset buttons.
void RegisterParameterControlCallbacks(App& app, CallbackRegistry& registry);

// The parts of it by page, for the registration above.
void RegisterLightControlCallbacks(App& app, CallbackRegistry& registry);
void RegisterThresholdStoreCallbacks(App& app, CallbackRegistry& registry);
void RegisterTeachResetCallbacks(App& app, CallbackRegistry& registry);

// After start-up and after a connect: the controls show the set and its
// couplings, the stored AUTO threshold curve is read and drawn when the set
// asks for it and the sensor is there, and the recorder follows the output
// mode.
void ShowParameterDependentControls(SensorSession& sensor, Platform& ui);

}  // namespace torix
