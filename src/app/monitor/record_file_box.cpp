#include "app/monitor/record_file_box.h"

#include "app/app.h"
#include "app/context_help.h"

namespace torix {

void BindRecordFileBox(App& app, std::function<void(const std::string& path)> openViewer) {
  app.ui.SetCtrlCallback(kRecordFileBox, [&app, openViewer](const CallbackArgs& args) {
    if (args.event == Event::RightClick) {
      ShowHelpText(app, args, "TabRecorder", kRecordFileBoxHelp);
    } else if (args.event == Event::RightDoubleClick) {
      // The first click of the two has opened the help: the viewer replaces it.
      app.ui.HidePanel(app.panels.helpPanel);
      // The file the box shows, which is what the user pointed at.
      openViewer(app.ui.GetCtrlText(kRecordFileBox));
    }
    return 0;
  });
}

}  // namespace torix
