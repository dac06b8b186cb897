// The parameter rig with the parameter controls' own callbacks bound too:
// limits, couplings, threshold store, Teach and Reset.
#pragma once

#include <string>
#include <vector>

#include "params/parameter_controls.h"
#include "tests/behaviour/para_rig.h"

namespace torix::testing {

struct ControlsRig : ParaRig {
  ControlsRig() {
    RegisterParameterControlCallbacks(app, registry);
    for (const ControlSpec& c : ControlTable()) {
      if (const Callback* cb = registry.Find(std::string(c.callback))) {
        ui.SetCtrlCallback(std::string(c.name), *cb);
      }
    }
  }
  // The user sets a control; the window reports it with `event`.
  void Enter(const std::string& control, double value, Event event) {
    ui.SetCtrlDouble(control, value);
    ui.Fire(control, event);
  }
  int Shown(const std::string& control) { return ui.GetCtrlInt(control); }
  const std::vector<headless::PlotRecord>& VideoPlots() { return ui.Graph("GRAPHVideo").plots; }
};

}  // namespace torix::testing
