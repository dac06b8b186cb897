// The window's layout as built into the program: the windowless view takes
// its controls' ranges, decimals, items and start values from it, so
// torix-cli reads no layout file at run time and still holds the values the
// window would.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/layout_values.h"

namespace torix {

// The layout file's text as it was when the program was built.
std::string_view CompiledLayoutXml();

// Its control values, read once on first use.
const std::map<std::string, LayoutValues>& CompiledLayoutValues();

}  // namespace torix
