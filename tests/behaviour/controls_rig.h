// The parameter rig with helpers for the parameter controls: limits,
// couplings, threshold store, Teach and Reset.
#pragma once

#include <string>
#include <vector>

#include "tests/behaviour/para_rig.h"

namespace torix::testing {

struct ControlsRig : ParaRig {
  // The user sets a control; the window reports it with `event`.
  void Enter(const std::string& control, double value, Event event) {
    ui.SetCtrlDouble(control, value);
    ui.Fire(control, event);
  }
  int Shown(const std::string& control) { return ui.GetCtrlInt(control); }
  const std::vector<headless::PlotRecord>& VideoPlots() { return ui.Graph("GRAPHVideo").plots; }
};

}  // namespace torix::testing
