// The program's name and version as it writes them into the files it makes.
#pragma once

namespace torix {

inline constexpr const char* kProgramVersion = "V4.0";
inline constexpr const char* kBuildText = "Build: V4.0.0  17/Mar/2016";
inline constexpr const char* kProductName = "TORIX-LineView";

}  // namespace torix
