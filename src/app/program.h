// Program start, the main window's own callbacks and shutdown.
#pragma once

#include <functional>
#include <string>

#include "app/callback_registry.h"
#include "platform/platform.h"

namespace torix {

struct App;

struct StartOptions {
  // Runs after the settings file has been read and before the link is
  // opened; the demo mode points the link at the built-in sensor here.
  std::function<void(App&)> beforeConnect;
  // Opens a record file in the recording viewer; the recorder page's
  // record-file box offers it when given.
  std::function<void(const std::string& path)> openRecording;
};

// Loads mainPanel and helpPanel from the layout beside the program and
// fetches the tab-page handles; false when a panel cannot be loaded.
bool LoadWindowPanels(App& app);

// Everything up to showing the window. 0, or -1 when a panel cannot be
// loaded or the layout names a callback that does not exist.
int StartUp(App& app, CallbackRegistry& registry, const StartOptions& options);
// Releases the link and discards the panels after the event loop ended.
void Shutdown(App& app);
// StartUp, event loop, Shutdown: 0 after a normal close, -1 on a failed start.
int RunProgram(App& app, const StartOptions& options);

// Every callback of the program, by the names the layout gives them.
void RegisterAllCallbacks(App& app, CallbackRegistry& registry);
// Binds the callbacks the layout names; false (with the first missing name)
// when one does not exist.
bool BindCallbacks(App& app, const CallbackRegistry& registry, std::string* missing);

int CC_PANEL(App& app, const CallbackArgs& args);
int CC_TABmain(App& app, const CallbackArgs& args);

}  // namespace torix
