// Just enough JSON for torix-cli's machine-readable output.
#pragma once

#include <string>
#include <string_view>

namespace torix::cli {

// A JSON string literal, quotes included.
std::string JsonString(std::string_view text);

}  // namespace torix::cli
