// The calibration file reader (header and lookup section) over any text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "calib/calib_file.h"

using namespace torix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CalibrationRecord previous;
  CalibFileContent content;
  if (ParseCalibFile(text, previous, &content)) {
    // Only a size the sensor has pages for reaches the record.
    if (content.record.xfSize != 1024 && content.record.xfSize != 2048) std::abort();
    // A lookup section is taken whole or not at all.
    if (content.lookupWords != 0 && content.lookupWords != content.record.xfSize) std::abort();
    if (size_t{content.lookupWords} * 2 > content.lookupTable.size()) std::abort();
  }
  return 0;
}
