// Panels, tab pages and controls of the loaded layout: handles, names,
// callbacks, and the translation of Qt's signals and input events into the
// program's events.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/control_table.h"
#include "platform/platform.h"
#include "platform/qt/anchor_layout.h"
#include "platform/qt/layout_loader.h"

class QWidget;

namespace torix {

class UiModel : public QObject {
 public:
  UiModel(std::span<const ControlSpec> controls, std::span<const std::string_view> panels);
  ~UiModel() override;

  // ---- loading (layout_loader.cpp)
  int Load(int parent, const std::string& layoutFile, int resourceId);

  // ---- pages built when first needed (ui_pages.cpp)
  // The pages of the main tab control are built when first shown, when one
  // of their controls is first looked up, or when the program has time.
  // Builds the page now if it is still to be built.
  void BuildPage(const std::string& page);
  // Builds one page still to be built; false when none is left.
  bool BuildNextPage();
  bool PagesPending() const { return !pendingPages_.empty(); }
  // The control lives on a page not built yet.
  bool IsPending(const std::string& control) const { return PendingPageOf(control) != nullptr; }
  // A write to a control whose page is not built yet waits for the page and
  // is made on it then, in order; true when the write was held. The write
  // is wrapped only when it is held: the loops write read-outs every
  // screen frame, long after every page is built.
  template <typename Write>
  bool HoldWrite(const std::string& control, Write&& write) {
    const std::string* page = PendingPageOf(control);
    if (page == nullptr) return false;
    Hold(*page, std::function<void()>(std::forward<Write>(write)));
    return true;
  }

  // What the program last wrote into a control, kept beside it: the live
  // loops write every read-out once a screen frame, and the same value
  // again must cost a comparison, not a property looked up by name.
  struct WriteMemo {
    std::optional<double> exact;        // a spin box's exact number ...
    double exactShown = 0.0;            // ... and the value the box showed then
    std::optional<double> shownNumber;  // a label's number, until another text replaces it
    QPointer<QWidget> buddy;            // the caption found for it once
  };
  struct Control {
    QWidget* widget = nullptr;
    WriteMemo* memo = nullptr;
  };

  // ---- lookups
  QWidget* Panel(int handle) const;
  // The control with its memo; both null when there is none.
  Control Find(const std::string& name);
  QWidget* Ctrl(const std::string& name) { return Find(name).widget; }
  QWidget* Ctrl(const std::string& name) const;
  // Handle of the panel or page that holds `widget` (0 when none).
  int OwnerPanel(const QWidget* widget) const;
  int PanelOfCtrl(const std::string& name) const;
  // Handle of page `index` of a tab control, registered on first use.
  int PageHandle(const std::string& tabControl, int index);
  // The top-level panel (window) `handle` belongs to.
  QWidget* RootOf(int handle) const;
  bool IsRootPanel(int handle) const;

  void Discard(int handle);
  void SetPanelCallback(int handle, Callback callback);
  void SetCtrlCallback(const std::string& name, Callback callback);
  // The callback name the layout gives a control ("" when none).
  std::string CallbackName(const std::string& name);
  // A control created at run time; false when the name is taken.
  bool AddRuntimeCtrl(const std::string& name, QWidget* widget);
  // The program moved or resized `widget`: anchored widgets keep that place.
  void NoteGeometry(QWidget* widget);
  // An event the user raised on a control outside the input events watched
  // here (the wheel over a graph): the callback's result, 0 when the control
  // has none or is dimmed.
  int RaiseUserEvent(const std::string& name, Event event, int data1 = 0);

  // Program-made changes raise no events: setters run inside a QuietScope.
  class QuietScope {
   public:
    explicit QuietScope(UiModel& model) : model_(model) { ++model_.quiet_; }
    ~QuietScope() { --model_.quiet_; }
    QuietScope(const QuietScope&) = delete;
    QuietScope& operator=(const QuietScope&) = delete;

   private:
    UiModel& model_;
  };

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct PanelEntry {
    QPointer<QWidget> widget;  // null for a page inside a page not built yet
    std::string name;
    bool root = false;  // a resource panel, not a tab page
    Callback callback;
    std::shared_ptr<AnchorLayout> anchors;
  };
  struct CtrlEntry {
    QPointer<QWidget> widget;
    Callback callback;
    WriteMemo memo;
  };
  // Where an input event goes: a control's or a panel's callback.
  struct Target {
    int panel = 0;
    std::string control;
    Callback callback;
  };

  int AddPanel(QWidget* widget, const std::string& name, bool root);
  void RegisterCtrl(const std::string& name, QWidget* widget);
  void Purge();
  void Watch(QWidget* widget);

  // ---- events (ui_events.cpp)
  void WireCtrl(const std::string& name, QWidget* widget);
  // The callback's result; 0 when no callback runs.
  int CtrlEvent(const std::string& name, Event event, int data1 = 0, int data2 = 0);
  // The control with a callback, or the panel with a callback, that an input
  // event on `widget` belongs to; `blocked` when it hit a dimmed control.
  std::optional<Target> Resolve(QWidget* widget, bool* blocked) const;
  std::optional<Target> ResolveCtrl(QWidget* widget) const;
  bool MouseEvent(QWidget* widget, QEvent* event);
  bool KeyEvent(QWidget* widget, QEvent* event);
  void FocusChanged(QWidget* old, QWidget* now);
  int Call(const Target& target, Event event, int data1 = 0, int data2 = 0);

  struct PendingPage {
    LayoutPage layout;
    std::vector<std::function<void()>> writes;
  };
  void TakePendingPages(std::vector<LayoutPage> pages);
  void Hold(const std::string& page, std::function<void()> write);
  // The page of a control still to be built; nullptr when it is built.
  const std::string* PendingPageOf(const std::string& control) const;
  const LayoutWidget* PendingWidget(const std::string& control) const;
  int PanelHandleByName(const std::string& name) const;
  void DropPendingPages();
  void ApplyTabStops(QWidget* root);

  LayoutCache layouts_;
  std::map<std::string, PendingPage> pendingPages_;            // by page name
  std::unordered_map<std::string, std::string> pendingCtrls_;  // widget name -> page
  std::map<std::string, Callback> pendingCallbacks_;
  std::vector<std::string> pageOrder_;  // the pages in the layout's order
  std::vector<std::string> tabStops_;   // the layout's Tab order
  std::span<const ControlSpec> table_;
  std::span<const std::string_view> panelNames_;
  std::map<int, PanelEntry> panels_;
  std::unordered_map<std::string, CtrlEntry> ctrls_;
  std::unordered_map<const QWidget*, int> panelByWidget_;
  std::unordered_map<const QWidget*, std::string> ctrlByWidget_;
  int nextHandle_ = 1;
  int quiet_ = 0;
  bool discarding_ = false;  // no focus events from widgets being deleted
  // The press (or key) being delivered: Qt hands an ignored event on to the
  // parent widgets (as a copy, for mouse events), and each of them must not
  // raise it again.
  struct InputStamp {
    int type = 0;
    quint64 timestamp = 0;
    double x = 0.0, y = 0.0;
    int detail = 0;  // button or key
    bool operator==(const InputStamp&) const = default;
  };
  std::optional<InputStamp> lastMouse_;
  std::optional<InputStamp> lastKey_;
};

}  // namespace torix
