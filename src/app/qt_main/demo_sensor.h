// --demo: a simulated sensor inside the program, on a free loopback port.
#pragma once

#include <memory>
#include <string>

#include "app/program.h"

namespace torix::sim {
class SimServer;
}

namespace torix {

class DemoSensor {
 public:
  DemoSensor();
  ~DemoSensor();
  // Starts the sensor; false with a reason when it cannot listen.
  bool Start(std::string* error);
  // Points the link and the connection tab at the sensor for this run; the
  // settings are written to LineView-demo.ini, never over LineView.ini.
  StartOptions Options() const;

 private:
  std::unique_ptr<sim::SimServer> server_;
};

}  // namespace torix
