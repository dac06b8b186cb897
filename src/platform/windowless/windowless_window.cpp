// The in-memory window: panels, tab pages and controls built from the
// control table, attributes, text boxes, pictures and user events.
#include <cmath>
#include <filesystem>
#include <string_view>

#include "platform/control_table.h"
#include "platform/windowless/windowless_view.h"

namespace torix {

using windowless::ControlState;
using windowless::PanelState;

namespace {

// Which pages each tab control holds, in page order; the layout file says
// the same to the real window.
struct TabLayout {
  std::string_view tabControl;
  std::vector<std::string_view> pages;
};
// The static is built on the first call and shared afterwards. Its string_views point at literals,
// so they stay valid for the whole run. A page's position in its list becomes its tabIndex.
const std::vector<TabLayout>& TabLayouts() {
  static const std::vector<TabLayout> layouts = {
      {"TABmain",
       {"TabEvaluation", "TabLight", "TabTrigger", "TabCalibration", "TabRecorder",
        "TabConnection"}},
      {"TABcalib", {"TabCalibAdjust", "TabCalibData"}},
  };
  return layouts;
}

// The value of an attribute nobody has set. GetCtrlAttribute and Fire both fall back on it, so a
// control left untouched reads as visible and not dimmed, and can receive events.
double DefaultAttr(Attr attr) {
  switch (attr) {
    case Attr::Visible: return 1.0;
    case Attr::TextBgColor: return 0xFFFFFF;
    default: return 0.0;
  }
}

// Lines as a text box shows them; a final line break opens no new line.
std::vector<std::string> SplitLines(const std::string& text) {
  // Empty text gives no lines, and "a\n\nb" gives "a", "" and "b". For "a\n" the start moves to 2,
  // the size of the text, so the loop ends after one line.
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace

// ---------------------------------------------------------------- layout

WindowlessView::WindowlessView() { BuildWindow(); }
WindowlessView::~WindowlessView() = default;

// The order matters: tab pages and controls find their panel through PanelHandle, so panels_ has
// to be filled first.
void WindowlessView::BuildWindow() {
  for (std::string_view name : PanelNames()) {
    PanelState p;
    p.name = std::string(name);
    // Taken before the push, so the first panel gets 1 and 0 stays free to mean an unknown panel.
    p.handle = static_cast<int>(panels_.size()) + 1;
    panels_.push_back(std::move(p));
  }
  for (const TabLayout& tab : TabLayouts()) {
    for (size_t i = 0; i < tab.pages.size(); ++i) {
      // A page name that is not among the panels gives handle 0, which FindPanel refuses, so that
      // entry is skipped.
      if (PanelState* page = FindPanel(PanelHandle(std::string(tab.pages[i])))) {
        page->tabControl = std::string(tab.tabControl);
        page->tabIndex = static_cast<int>(i);
        // SyncTabPages later changes a page's loaded flag but not this one.
        page->visible = true;
      }
    }
  }
  for (const ControlSpec& entry : ControlTable()) {
    ControlState c;
    c.name = std::string(entry.name);
    c.kind = entry.kind;
    c.panel = PanelHandle(std::string(entry.panel));
    c.callbackName = std::string(entry.callback);
    // Needs the name and kind set above: it looks the control up by name and picks what to fill in
    // by kind.
    ApplyLayoutValues(c);
    // std::move is just a cast here, so c.name is still whole when it serves as the key. A name
    // listed twice keeps its last entry.
    controls_[c.name] = std::move(c);
  }
}

int WindowlessView::PanelHandle(const std::string& name) const {
  for (const PanelState& p : panels_) {
    if (p.name == name) return p.handle;
  }
  return 0;
}

// Valid handles run from 1 to the number of panels. The pointer leads into a vector, so adding a
// panel while holding one can leave it dangling.
PanelState* WindowlessView::FindPanel(int handle) {
  if (handle < 1 || handle > static_cast<int>(panels_.size())) return nullptr;
  return &panels_[static_cast<size_t>(handle - 1)];
}

const PanelState& WindowlessView::Panel(int handle) const {
  static const PanelState kNone;
  if (handle < 1 || handle > static_cast<int>(panels_.size())) return kNone;
  return panels_[static_cast<size_t>(handle - 1)];
}

// A miss is noted in unknownControls_, which is why this is not const. Pointers into the map stay
// good when other controls are added.
ControlState* WindowlessView::Find(const std::string& control) {
  auto it = controls_.find(control);
  if (it != controls_.end()) return &it->second;
  unknownControls_.insert(control);
  return nullptr;
}

// Looks in the map directly rather than through Find, so inspecting an unknown name leaves
// UnknownControls as it was.
const ControlState& WindowlessView::Control(const std::string& control) const {
  static const ControlState kNone;
  auto it = controls_.find(control);
  return it != controls_.end() ? it->second : kNone;
}

// ---------------------------------------------------------------- panels

int WindowlessView::LoadPanel(int parent, const std::string& layoutFile, int resourceId) {
  // Checked before anything is changed, so a forced failure leaves the panel as it was.
  auto failure = loadPanelFailure_.find(resourceId);
  if (failure != loadPanelFailure_.end()) return failure->second;
  // Resource ids count the top panels in layout order (1 = mainPanel).
  PanelState* p = FindPanel(resourceId);
  // The resource id doubles as a panel handle here, and 1 and 2 are the ones accepted. Panels
  // further on, such as tab pages, become loaded through SyncTabPages instead.
  if (p == nullptr || resourceId > 2) return -1;
  p->loaded = true;
  p->parent = parent;
  p->layoutFile = layoutFile;
  p->visible = false;
  // Has to follow the loaded flag set above: the pages on this panel take their own flag from it,
  // and until then GetPanelHandleFromTabPage returns -1 for them.
  SyncTabPages();
  return p->handle;
}

// Code 0 removes the entry instead of storing it, because LoadPanel returns whatever is stored for
// the id and would otherwise hand back 0.
void WindowlessView::SetLoadPanelFailure(int resourceId, int code) {
  if (code == 0) {
    loadPanelFailure_.erase(resourceId);
  } else {
    loadPanelFailure_[resourceId] = code;
  }
}

// A page that exists but is not loaded gives -1, the same as an unknown tab control or index.
int WindowlessView::GetPanelHandleFromTabPage(const std::string& tabControl, int index) {
  for (const PanelState& p : panels_) {
    if (p.tabControl == tabControl && p.tabIndex == index && p.loaded) return p.handle;
  }
  return -1;
}

void WindowlessView::DisplayPanel(int panel) {
  if (PanelState* p = FindPanel(panel)) p->visible = true;
}

void WindowlessView::HidePanel(int panel) {
  if (PanelState* p = FindPanel(panel)) p->visible = false;
}

// The record stays in panels_, so the handles of the other panels do not shift and the same
// resource id can be loaded again.
void WindowlessView::DiscardPanel(int panel) {
  PanelState* p = FindPanel(panel);
  if (p == nullptr) return;
  p->loaded = false;
  p->visible = false;
  SyncTabPages();
}

void WindowlessView::SyncTabPages() {
  // Tab pages come and go with the panel (or page) holding their tab
  // control; nested pages follow on a later round.
  for (bool changed = true; changed;) {
    // Rounds repeat until one changes nothing. If a nested page comes before the page that holds
    // it, round one loads the outer page, round two the nested one, and round three finds nothing
    // left to do.
    changed = false;
    for (PanelState& page : panels_) {
      if (page.tabControl.empty()) continue;
      const int holder = PanelOfCtrl(page.tabControl);
      // The holder is -1 for an unknown tab control and 0 for one whose panel name was not found;
      // both count as not loaded.
      const bool loaded = holder > 0 && Panel(holder).loaded;
      if (page.loaded != loaded) {
        page.loaded = loaded;
        changed = true;
      }
    }
  }
}

bool WindowlessView::IsPanelVisible(int panel) {
  const PanelState* p = FindPanel(panel);
  return p != nullptr && p->visible;
}

void WindowlessView::SetActivePanel(int panel) { activePanel_ = panel; }

// An unknown name leaves the active control as it was and is recorded by Find.
void WindowlessView::SetActiveCtrl(const std::string& control) {
  if (Find(control)) activeCtrl_ = control;
}

// Switching the page from code raises no TabChanged event; Fire writes the same map when the user
// switches it.
void WindowlessView::SetActiveTabPage(const std::string& tabControl, int index) {
  if (Find(tabControl)) activeTabPage_[tabControl] = index;
}

// A tab control whose page was never set is on page 0; -1 means there is no such control.
int WindowlessView::GetActiveTabPage(const std::string& tabControl) {
  if (!Find(tabControl)) return -1;
  auto it = activeTabPage_.find(tabControl);
  return it != activeTabPage_.end() ? it->second : 0;
}

void WindowlessView::SetPanelPos(int panel, int top, int left) {
  if (PanelState* p = FindPanel(panel)) {
    p->rect.top = top;
    p->rect.left = left;
  }
}

void WindowlessView::SetPanelSize(int panel, int height, int width) {
  if (PanelState* p = FindPanel(panel)) {
    p->rect.height = height;
    p->rect.width = width;
  }
}

void WindowlessView::SetPanelRect(int panel, const Rect& rect) {
  if (PanelState* p = FindPanel(panel)) p->rect = rect;
}

Rect WindowlessView::GetPanelRect(int panel) {
  const PanelState* p = FindPanel(panel);
  return p ? p->rect : Rect{};
}

bool WindowlessView::IsPanelMaximized(int panel) {
  const PanelState* p = FindPanel(panel);
  return p != nullptr && p->maximized;
}

void WindowlessView::SetPanelMaximized(int panel, bool maximized) {
  if (PanelState* p = FindPanel(panel)) p->maximized = maximized;
}

void WindowlessView::SetPanelTitle(int panel, const std::string& title) {
  if (PanelState* p = FindPanel(panel)) p->title = title;
}

Rect WindowlessView::ScreenRect() { return screen_; }

void WindowlessView::SetPanelCallback(int panel, Callback callback) {
  if (PanelState* p = FindPanel(panel)) p->callback = std::move(callback);
}

int WindowlessView::PanelOfCtrl(const std::string& control) {
  const ControlState* c = Find(control);
  return c ? c->panel : -1;
}

// Avoids Find on purpose of its effect: asking whether a control exists does not list it as
// unknown.
bool WindowlessView::HasCtrl(const std::string& control) { return controls_.count(control) > 0; }

// ---------------------------------------------------------------- attributes

void WindowlessView::SetCtrlAttribute(const std::string& control, Attr attr, double value) {
  ControlState* c = Find(control);
  if (c == nullptr) return;
  // On a control with an active range this takes the limits and the precision, and may clamp the
  // value too. On other controls those attributes fall through and are stored like the rest.
  if (SetRangeAttr(*c, attr, value)) return;
  // Positions and sizes are whole numbers, so 12.6 is stored as 13; attributes in the default case
  // keep the exact value.
  const int v = static_cast<int>(std::lround(value));
  switch (attr) {
    case Attr::Top: c->rect.top = v; break;
    case Attr::Left: c->rect.left = v; break;
    case Attr::Width: c->rect.width = v; break;
    case Attr::Height: c->rect.height = v; break;
    default: c->attrs[attr] = value; break;
  }
}

void WindowlessView::SetCtrlAttributeText(const std::string& control, Attr attr,
                                       const std::string& value) {
  if (ControlState* c = Find(control)) c->attrTexts[attr] = value;
}

double WindowlessView::GetCtrlAttribute(const std::string& control, Attr attr) {
  const ControlState* c = Find(control);
  if (c == nullptr) return 0.0;
  switch (attr) {
    case Attr::Top: return c->rect.top;
    case Attr::Left: return c->rect.left;
    case Attr::Width: return c->rect.width;
    case Attr::Height: return c->rect.height;
    default: break;
  }
  // Asked before attrs, since limits and precision of a ranged control live in its range.
  // RangeAttr fills in the number just when it returns true.
  if (double ranged = 0.0; RangeAttr(*c, attr, &ranged)) return ranged;
  auto it = c->attrs.find(attr);
  return it != c->attrs.end() ? it->second : DefaultAttr(attr);
}

std::string WindowlessView::GetCtrlAttributeText(const std::string& control, Attr attr) {
  const ControlState* c = Find(control);
  if (c == nullptr) return {};
  auto it = c->attrTexts.find(attr);
  return it != c->attrTexts.end() ? it->second : std::string();
}

Rect WindowlessView::GetCtrlBoundingRect(const std::string& control) {
  const ControlState* c = Find(control);
  return c ? c->rect : Rect{};
}

void WindowlessView::SetCtrlRect(const std::string& control, const Rect& rect) {
  if (ControlState* c = Find(control)) c->rect = rect;
}

void WindowlessView::SetCtrlCallback(const std::string& control, Callback callback) {
  if (ControlState* c = Find(control)) c->callback = std::move(callback);
}

std::string WindowlessView::CtrlCallbackName(const std::string& control) {
  const ControlState* c = Find(control);
  return c ? c->callbackName : std::string();
}

// Changes the name that CtrlCallbackName reports; the function Fire calls is the one bound with
// SetCtrlCallback.
void WindowlessView::SetCtrlCallbackName(const std::string& control, const std::string& name) {
  if (ControlState* c = Find(control)) c->callbackName = name;
}

// ---------------------------------------------------------------- text boxes

void WindowlessView::AppendTextBox(const std::string& control, const std::string& text) {
  // No line break is added: "a" then "b" makes the single line "ab", while "a\n" then "b" makes
  // two lines.
  if (ControlState* c = Find(control)) c->text += text;
}

void WindowlessView::ReplaceTextBoxLine(const std::string& control, int line,
                                          const std::string& text) {
  ControlState* c = Find(control);
  if (c == nullptr) return;
  std::vector<std::string> lines = SplitLines(c->text);
  if (line < 0 || line >= static_cast<int>(lines.size())) return;
  lines[static_cast<size_t>(line)] = text;
  const bool closed = !c->text.empty() && c->text.back() == '\n';
  std::string joined;
  for (size_t i = 0; i < lines.size(); ++i) {
    joined += lines[i];
    if (i + 1 < lines.size() || closed) joined += '\n';
  }
  c->text = joined;
}

int WindowlessView::TextBoxLineCount(const std::string& control) {
  const ControlState* c = Find(control);
  return c ? static_cast<int>(SplitLines(c->text).size()) : 0;
}

// An empty result can be an empty line or an index out of range; TextBoxLineCount tells them
// apart.
std::string WindowlessView::GetTextBoxLine(const std::string& control, int line) {
  const std::vector<std::string> lines = TextBoxLines(control);
  if (line < 0 || line >= static_cast<int>(lines.size())) return {};
  return lines[static_cast<size_t>(line)];
}

std::vector<std::string> WindowlessView::TextBoxLines(const std::string& control) {
  const ControlState* c = Find(control);
  return c ? SplitLines(c->text) : std::vector<std::string>{};
}

// ---------------------------------------------------------------- pictures, cursor

int WindowlessView::DisplayImageFile(const std::string& control, const std::string& path) {
  ControlState* c = Find(control);
  if (c == nullptr) return -1;
  std::filesystem::path file(path);
  if (file.is_relative()) file = std::filesystem::path(pictureDir_) / file;
  std::error_code error;
  // The error_code form reports a failed lookup as false instead of throwing. A folder is refused
  // as well, and the picture shown before is cleared.
  if (!std::filesystem::is_regular_file(file, error)) {
    c->imagePath.clear();
    return -1;
  }
  // Keeps the path as the caller gave it, without the picture folder in front.
  c->imagePath = path;
  return 0;
}

int WindowlessView::NewTextCtrl(int panel, const std::string& name, const std::string& text,
                                  int top, int left, const TextCtrlStyle& style) {
  if (FindPanel(panel) == nullptr) return -1;
  // Names from the control table count as taken too. Using count rather than Find keeps a new name
  // out of the unknown controls.
  if (controls_.count(name) > 0) return -2;
  ControlState c;
  c.name = name;
  c.kind = ControlKind::TextMessage;
  c.panel = panel;
  c.text = text;
  c.rect.top = top;
  c.rect.left = left;
  c.pointSize = style.pointSize;
  // Stored where SetCtrlAttribute and SetCtrlAttributeText put them, so the usual getters read the
  // style back.
  c.attrs[Attr::TextColor] = style.textColor;
  c.attrs[Attr::TextBgColor] = style.bgColor;
  c.attrTexts[Attr::Tooltip] = style.tooltip;
  c.runTime = true;
  controls_[name] = std::move(c);
  return 1;
}

void WindowlessView::SetWaitCursor(bool on) {
  waitCursor_ = on;
  // Repeated calls with the same value are recorded as well.
  waitCursorHistory_.push_back(on);
}

// ---------------------------------------------------------------- user events

bool WindowlessView::Fire(const std::string& control, Event event, int data1, int data2) {
  const ControlState* c = Find(control);
  if (c == nullptr) return false;
  // Reads with the same default as GetCtrlAttribute, so a control without a Visible entry passes
  // the check below.
  const auto attr = [c](Attr a) {
    auto it = c->attrs.find(a);
    return it != c->attrs.end() ? it->second : DefaultAttr(a);
  };
  // The user cannot reach a hidden control, nor a dimmed one except to ask
  // for its help with a right click.
  if (attr(Attr::Visible) == 0.0) return false;
  if (attr(Attr::Dimmed) != 0.0 && event != Event::RightClick) return false;
  // Done before the callback runs, so GetActiveTabPage called inside it already gives the new
  // page. The page changes even when no callback is bound and the result is false.
  if (event == Event::TabChanged) activeTabPage_[control] = data1;
  if (!c->callback) return false;
  // A copy: the callback may bind another callback to its own control.
  const Callback callback = c->callback;
  callback(CallbackArgs{c->panel, control, event, data1, data2});
  return true;
}

// Unlike Fire, this does not look at visibility, so a hidden panel's callback runs too. The
// control name it receives is empty.
bool WindowlessView::FirePanel(int panel, Event event, int data1, int data2) {
  const PanelState* p = FindPanel(panel);
  if (p == nullptr || !p->callback) return false;
  // Copied so that the callback can replace the panel's callback while it is running.
  const Callback callback = p->callback;
  callback(CallbackArgs{panel, std::string(), event, data1, data2});
  return true;
}

bool WindowlessView::Click(const std::string& control) {
  const bool pressed = Fire(control, Event::LeftButtonDown);
  // Kept as a separate call, because joining the two with || would skip the commit after a
  // delivered press. Fire checks the control afresh, so one that the press hides or dims gets no
  // commit, yet the click still returns true.
  const bool committed = Fire(control, Event::Commit);
  return pressed || committed;
}

}  // namespace torix
