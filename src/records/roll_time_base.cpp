/*
 * Keeps three rings of low/high points and turns one into chart values. Add puts each cycle
 * straight into all three rings, so none is derived from another. Fill only reads, unrolling the
 * chosen ring into the caller's buffer.
 */
#include "records/roll_time_base.h"

#include <limits>

namespace torix {

void RollTimeBases::Add(const Group& group) {
  for (size_t r = 0; r < rings_.size(); ++r) {
    Ring& ring = rings_[r];
    // A full point is left only when the next cycle arrives: at 10 cycles a point, the 11th opens
    // the next slot, replacing the oldest after a wrap.
    if (ring.points[ring.newest].cycles == kRollCyclesPerPoint[r + 1]) {
      ring.newest = (ring.newest + 1) % ring.points.size();
      ring.points[ring.newest].cycles = 0;
    }
    Point& p = ring.points[ring.newest];
    for (size_t t = 0; t < kRollTraces; ++t) {
      const double v = group[t];
      if (p.cycles == 0) {
        p.low[t] = p.high[t] = v;
        p.highCameLast[t] = false;
      } else if (v < p.low[t]) {
        p.low[t] = v;
        // Values 5, 7, 3 end with low 3, high 7 and this flag false, so Fill draws 7, then 3.
        p.highCameLast[t] = false;
      } else if (v > p.high[t]) {
        p.high[t] = v;
        p.highCameLast[t] = true;
      }
    }
    ++p.cycles;
  }
}

void RollTimeBases::Fill(int timeBase, double scale, std::vector<double>& out) const {
  if (timeBase < 1 || timeBase > kRollLongestTimeBase || out.size() < kRollLongScreenValues) return;
  const Ring& ring = rings_[static_cast<size_t>(timeBase - 1)];
  const size_t n = ring.points.size();
  double* value = out.data();
  for (size_t i = 0; i < n; ++i) {
    const Point& p = ring.points[(ring.newest + 1 + i) % n];  // oldest first
    for (size_t vertex = 0; vertex < kRollVerticesPerPoint; ++vertex) {
      for (size_t t = 0; t < kRollTraces; ++t) {
        if (p.cycles == 0) {
          *value++ = std::numeric_limits<double>::quiet_NaN();
          continue;
        }
        // First the extreme that came first, then the one that came last.
        const bool high = (vertex == 1) == p.highCameLast[t];
        *value++ = (high ? p.high[t] : p.low[t]) * scale;
      }
    }
  }
}

}  // namespace torix
