// The documentation's pictures taken by the program itself: --press clicks a
// button once the window is up, --explore and --right-click act on a
// control, and --screenshot saves the window, then ends the program.
#pragma once

#include "app/app.h"
#include "app/qt_main/window_options.h"
#include "platform/qt/qt_platform.h"

namespace torix {

class WindowAutomation {
 public:
  // Both live until the program ends; the options as well.
  WindowAutomation(App& app, QtPlatform& platform, const WindowOptions& options);

  // Schedules what the options ask for on the event loop that is about to run.
  void Start();

 private:
  void PressButton();
  void WhenReady();
  void TakePicture();

  App& app_;
  QtPlatform& platform_;
  const WindowOptions& options_;
  double started_;
};

}  // namespace torix
