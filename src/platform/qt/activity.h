// Counts deliveries to the program (TCP and serial data, user-interface
// callbacks), so event processing can tell whether the last pass brought the
// program anything new.
#pragma once

#include <cstdint>

namespace torix {

struct Activity {
  uint64_t count = 0;
  void Note() { ++count; }
};

}  // namespace torix
