// The window's title and the layout file its panels are loaded from; kept
// apart from App so that what needs only these does not rebuild with it.
#pragma once

namespace torix {

inline constexpr const char* kWindowTitle = "TORIX-CAM-Series CONTROL-PANEL";
inline constexpr const char* kLayoutFile = "TORIX-LineViewV40.uir";

}  // namespace torix
