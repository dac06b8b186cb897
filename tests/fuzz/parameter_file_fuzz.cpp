// The parameter file reader over any text, and the set it gives through the
// repair the window applies; a set written must read back unchanged. What
// send would take instead of a value out of range must lie in range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "params/parameter_file.h"
#include "params/parameter_file_limits.h"
#include "params/parameter_repair.h"
#include "platform/ini_file.h"
#include "platform/windowless/compiled_layout.h"
#include "protocol/parameter_set.h"

using namespace torix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // A damaged file (a NUL byte in it) is refused whole and changes nothing.
  if (text.find('\0') != std::string_view::npos) {
    ParameterSet untouched;
    if (ParseParaFile(text, untouched).error() != FileError::BadContent ||
        EncodeParameterSet(untouched) != EncodeParameterSet(ParameterSet{})) {
      std::abort();
    }
  }
  IniText ini;
  ini.ParseText(text);
  ParameterSet set;
  GetParaIni(ini, set);

  IniText written;
  PutParaIni(written, set);
  IniText reread;
  reread.ParseText(written.FormatText());
  ParameterSet back;
  if (GetParaIni(reread, back) == 0 || EncodeParameterSet(back) != EncodeParameterSet(set)) {
    std::abort();
  }
  for (int pixels : {512, 1024, 2048}) {
    ParameterSet repaired = set;
    RepairParameterSet(repaired, pixels);
    const SensorLine line{pixels, 1, pixels, 1.4};
    for (const OutOfLimitValue& v :
         FindOutOfLimitValues(ini, ParameterSet{}, set, line, CompiledLayoutValues())) {
      if (!WithinLimit(v.windowValue, v.limit)) std::abort();
    }
  }
  return 0;
}
