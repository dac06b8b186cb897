// A timed record file as the recorder writes it, for the programs that read
// one back (torix-cli spc, the viewer's report): values in micrometres, one a
// second from 12:00:00 on 3 January 2027, 0.125 mm a pixel, both edges seen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "monitor/record_file.h"

namespace torix::testing {

inline std::string RecordText(const std::vector<uint32_t>& um) {
  RecordHeaderValues h;
  h.start = {2027, 1, 3, 12, 0, 0};
  h.intervalS = 1.0;
  h.sampleCount = static_cast<double>(um.size());
  h.umSlope = 125 * 16384;
  h.objectDistanceUm = 1000000;
  h.fieldSizeUm = 500000;
  std::string text = FormatRecordHeader(h);
  for (size_t i = 0; i < um.size(); ++i) {
    RecordSample s;
    s.time = {2027, 1, 3, 12, static_cast<int>(i / 60), static_cast<int>(i % 60)};
    s.measValue = static_cast<uint16_t>(um[i] / 125);
    s.leftEdge = 100;
    s.rightEdge = static_cast<uint16_t>(100 + s.measValue);
    s.edgeCount = 2;
    s.measValueUm = um[i];
    char out[kRecordLineCapacity];
    text += std::string(out, FormatRecordLine(s, out));
  }
  return text;
}

}  // namespace torix::testing
