// The record-file box on the recorder page opens the file it shows in the
// recording viewer on a right double click, and explains that on a right
// click.
#pragma once

#include <functional>
#include <string>

namespace torix {

struct App;

inline constexpr const char* kRecordFileBox = "recordPathBox";
inline constexpr const char* kRecordFileBoxHelp =
    "RECORD-FILE:\nThe file the recorder writes.\n"
    "A right double-click here opens it in the\nrecording viewer: the values over time,\n"
    "their histogram, statistics, Cp/Cpk and\na gauge study. A record file dropped\n"
    "onto the window opens there too.";

// The box has no callback in the layout; the program gives it one when it
// has a viewer to open.
void BindRecordFileBox(App& app, std::function<void(const std::string& path)> openViewer);

}  // namespace torix
