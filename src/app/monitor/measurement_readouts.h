// The measurement read-outs on the window: values, verdict, lamps, the
// analog output and the position bar, written from a frame's evaluation.
#pragma once

#include "protocol/measurement_frame.h"

namespace torix {

struct App;
class Platform;
struct SensorSession;
class CallbackRegistry;

// Every read-out from sensor.measurement; called for every recorded sample.
void EvaluateMeasurementFrame(SensorSession& sensor, Platform& ui);
// Every read-out from `frame`; the loops show their newest frame with it.
void EvaluateMeasurementFrame(SensorSession& sensor, Platform& ui, const MeasurementFrame& frame);

// CC_DECOmaxmin1: a left double-click shows or hides the analog-output group.
void RegisterMeasurementDisplayCallbacks(App& app, CallbackRegistry& registry);

}  // namespace torix
