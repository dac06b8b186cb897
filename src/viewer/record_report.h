// The one-page PDF report of a recording as the viewer shows it: who
// measured with which sensor set-up, the statistics, the gauge study, the
// plots and the control chart with what violated its rules, and a line to
// sign.
#pragma once

#include <string>

namespace torix {

class RecordViewer;

// Writes the report of the viewer's shown stretch to pdfPath, whole or not
// at all. Empty on success, else why not.
std::string WriteRecordReport(RecordViewer& viewer, const std::string& pdfPath);

}  // namespace torix
