// Panel and tab-page handles, fetched once at start-up.
#pragma once

namespace torix {

// Pages of the main tab control, by index.
enum MainTabPage { kTabEvaluation = 0, kTabLight, kTabTrigger, kTabCalibration, kTabRecorder,
                   kTabConnection };

inline constexpr const char* kMainTab = "TABmain";
inline constexpr const char* kCalibTab = "TABcalib";

struct UiHandles {
  int mainPanel = 0;
  int helpPanel = 0;
  int tabEvaluation = 0;
  int tabLight = 0;
  int tabTrigger = 0;
  int tabCalibration = 0;
  int tabRecorder = 0;
  int tabConnection = 0;
  int tabCalibAdjust = 0;
  int tabCalibData = 0;
};

}  // namespace torix
