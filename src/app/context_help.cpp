#include "app/context_help.h"

#include "app/app.h"
#include "app/dimming_cause.h"
#include "app/help_texts.h"
#include "app/params/unsent_edits.h"
#include "app/ui_handles.h"

namespace torix {
namespace {

// The control of TabConnection whose right edge the IP-address help lines up
// with: the port field sits right of the address field, so the pop-up does
// not cover what the user is typing.
constexpr const char* kIpHelpAnchor = "StringPortNumber";

bool IsTabPage(const std::string& page) {
  return page == "TabEvaluation" || page == "TabLight" || page == "TabTrigger" ||
         page == "TabRecorder" || page == "TabConnection";
}

}  // namespace

HelpPlacement PlaceHelp(App& app, const std::string& callback, const std::string& page,
                        const std::string& control) {
  Platform& ui = app.ui;
  const Rect c = ui.GetCtrlBoundingRect(control);
  if (callback == "CC_DROPopMode") {
    const Rect p = ui.GetPanelRect(app.panels.tabTrigger);
    return {p.top + c.top + 25, p.left + c.width + 5};
  }
  if (callback == "CC_STRINGipAddress") {
    const Rect r = ui.GetCtrlBoundingRect(kIpHelpAnchor);
    return {r.top + c.top + 25, r.left + r.width + 5};
  }
  if (IsTabPage(page)) {
    const Rect t = ui.GetCtrlBoundingRect(kMainTab);
    return {t.top + c.top + 25, t.left + t.width + 5};
  }
  if (callback == "CC_BTNSend") return {c.top - 25, c.left + c.width + 15};
  if (callback == "CC_BTNGet") return {c.top - 45, c.left + c.width + 15};
  if (callback == "CC_NEDITEdgeLeft") return {c.top, c.left + c.width - 25};
  if (callback == "CC_NEDITEdgeRight") return {c.top, c.left - c.width - 200};
  return {c.top + 25, c.left + c.width + 5};
}

namespace {

void ShowHelpPopup(App& app, const CallbackArgs& args, const std::string& callback,
                   const std::string& page, std::string_view text) {
  const HelpPlacement wanted = PlaceHelp(app, callback, page, args.control);
  // The rules put the pop-up beside the control; near the window's or the
  // screen's right or bottom edge that would cut its text off.
  const Rect popup = app.ui.GetPanelRect(app.panels.helpPanel);
  const Rect shown = VisibleWindowArea(app.ui.GetPanelRect(app.panels.mainPanel), app.ui.ScreenRects());
  const HelpPlacement at = KeepInside(wanted, popup.height, popup.width, shown);
  app.ui.SetPanelPos(app.panels.helpPanel, at.top, at.left);
  app.ui.DisplayPanel(app.panels.helpPanel);
  app.ui.SetCtrlText("helpTextBox", std::string(text));
}

}  // namespace

void ShowContextHelp(App& app, const CallbackArgs& args) {
  const std::string callback = app.ui.CtrlCallbackName(args.control);
  const HelpEntry* entry = FindHelp(callback);
  if (entry == nullptr) return;
  std::string text = std::string(entry->text) + ParameterHelpNote(app.sensor, args.control);
  // Then why the control cannot be changed now, when a setting dims it.
  if (const std::string cause = DimmingCause(app.ui, args.control); !cause.empty()) {
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += "\nDimmed while " + cause + ".";
  }
  ShowHelpPopup(app, args, callback, std::string(entry->page), text);}

void ShowHelpText(App& app, const CallbackArgs& args, const std::string& page, std::string_view text) {
  ShowHelpPopup(app, args, std::string(), page, text);
}

bool ShowHelpOnRightClick(App& app, const CallbackArgs& args) {
  if (args.event != Event::RightClick) return false;
  ShowContextHelp(app, args);
  return true;
}

int CC_PANELpopup(App& app, const CallbackArgs& args) {
  switch (args.event) {
    case Event::LeftButtonDown:
    case Event::RightClick:
    case Event::LostFocus:
    case Event::Close:
      app.ui.HidePanel(app.panels.helpPanel);
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace torix
