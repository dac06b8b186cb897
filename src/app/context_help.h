// The help pop-up a right click on a control opens.
#pragma once

#include <string>
#include <string_view>

#include "app/help_placement.h"
#include "platform/platform.h"

namespace torix {

struct App;

// Where the pop-up goes for a control by its rule, in mainPanel coordinates
// (before it is kept in view).
HelpPlacement PlaceHelp(App& app, const std::string& callback, const std::string& page,
                        const std::string& control);
// Places helpPanel beside the clicked control, wholly in view, and shows
// its help text.
// Controls without a help text are ignored.
void ShowContextHelp(App& app, const CallbackArgs& args);
// A help text the table does not hold, for a control whose callback the
// program binds itself; placed like the texts of `page`.
void ShowHelpText(App& app, const CallbackArgs& args, const std::string& page, std::string_view text);
// Shows the help when the event is a right click; true when it was one.
bool ShowHelpOnRightClick(App& app, const CallbackArgs& args);
// Hides the pop-up on a left click, a right click, a loss of focus or a close.
int CC_PANELpopup(App& app, const CallbackArgs& args);

}  // namespace torix
