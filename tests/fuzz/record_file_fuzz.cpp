// The record file reader over any text: every sample it keeps is whole, the
// times ascend, and whatever it leaves out is named.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "recording/record_reader.h"

using namespace torix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Recording r = ParseRecordText(text);
  const RecordSamples& s = r.samples;
  if (!r.isRecord && (r.problem.empty() || s.size() != 0)) std::abort();
  const size_t n = s.size();
  if (s.timeS.size() != n || s.clockS.size() != n || s.mm.size() != n || s.leftEdge.size() != n ||
      s.rightEdge.size() != n || s.edges.size() != n || s.lineNumber.size() != n) {
    std::abort();
  }
  for (size_t i = 0; i < n; ++i) {
    if (!std::isfinite(s.mm[i]) || s.mm[i] < 0.0 || !std::isfinite(s.timeS[i])) std::abort();
    if (i > 0 && (s.timeS[i] < s.timeS[i - 1] || s.lineNumber[i] <= s.lineNumber[i - 1])) std::abort();
  }
  if ((r.lastLineCut || r.skippedLines > 0) && r.notes.empty()) std::abort();
  return 0;
}
