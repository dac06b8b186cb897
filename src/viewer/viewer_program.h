// The recording viewer as the program starts it: alone with --view FILE (no
// sensor, no main window), or beside the main window for a record file
// dropped onto it or chosen on the recorder page.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "viewer/record_viewer.h"

class QWidget;

namespace torix {

struct SensorSession;

struct ViewerOptions {
  std::string file;
  std::string screenshot;                        // a picture of the window, then end
  std::string report;                            // the PDF report, no window shown
  std::optional<std::pair<double, double>> zoom;  // seconds, FROM:TO
  ViewerSettings settings;
  std::string logCategories;  // --log-categories LIST, checked
  bool help = false;
  bool version = false;
};

// Whether the command line asks for the viewer (--view anywhere in it).
bool WantsRecordViewer(const std::vector<std::string>& args);
// Fills *options, or gives the reason the command line is wrong.
std::optional<std::string> ParseViewerOptions(const std::vector<std::string>& args,
                                              ViewerOptions* options);
std::string ViewerUsageText();
// The viewer alone, until its window closes; the exit code.
int RunRecordViewerProgram(int argc, char** argv);

// The unit, setpoint and tolerances the main window shows now.
ViewerSettings SettingsFromProgram(const SensorSession& sensor);
// A new viewer window with the file.
RecordViewer* OpenRecordViewer(const QString& path, const ViewerSettings& settings);
// Files dropped onto `window` (or anything in it) go to `open`, one by one.
void AcceptRecordDrops(QWidget* window, std::function<void(const QString& path)> open);

}  // namespace torix
