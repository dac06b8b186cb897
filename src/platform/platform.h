// The boundary between the feature code and the outside world, in two
// ports: the system side (clock and waits, the event loop, serial port, TCP
// client, files and places) in system_port.h, and the view side (panels,
// controls, lists, text boxes, pop-ups, graphs, strip charts) in view_port.h.
// `Platform` is both, for the faces; the core takes `SystemPort` only.
// The Qt adapter's core part (platform/qt, QtSystem) is the system side of
// the window and of torix-cli; the window draws the view with Qt widgets,
// torix-cli and the tests keep it in memory (platform/windowless). The
// headless adapter (tests/support/headless) runs tests on a virtual clock.
#pragma once

#include "platform/system_port.h"
#include "platform/view_port.h"

namespace torix {

// Both ports: what the feature code works with.
class Platform : public virtual SystemPort, public virtual ViewPort {
 public:
  ~Platform() override = default;
};

}  // namespace torix
