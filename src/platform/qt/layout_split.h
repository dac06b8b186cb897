// Splitting the layout file so that the pages of the main tab control can be
// built when they are first needed: the panel without the pages' contents,
// and each page's contents as a layout file of its own.
#pragma once

#include <QByteArray>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace torix {

// A widget of a page not built yet, as the layout file describes it: enough
// to check it against the control table and to answer for it meanwhile.
struct LayoutWidget {
  std::string name;
  std::string className;
  bool checkable = false;
  bool editable = false;
  std::string callback;
  std::string owner;  // the nearest panel or page around it
};

struct LayoutPage {
  std::string name;
  // A layout file whose one top-level widget holds the page's contents.
  QByteArray contents;
  std::vector<LayoutWidget> widgets;  // in the file's order
  // The tab controls inside the page, with their pages' names in order.
  std::map<std::string, std::vector<std::string>> tabPages;
};

struct SplitLayout {
  QByteArray panel;  // the layout with the pages of `tabControl` left empty
  std::vector<LayoutPage> pages;
  // The layout's Tab order, left out of `panel`: it names widgets of the
  // pages too, so it is set anew as the pages are built.
  std::vector<std::string> tabStops;
  bool ok = false;   // false: the file is no well-formed layout; build it whole
};

// The pages of the tab control named `tabControl` keep their own properties
// in `panel`; the widgets inside them move to `pages`. `panelNames` are the
// names of panels and pages (for LayoutWidget::owner).
SplitLayout SplitTabPages(const QByteArray& layout, std::string_view tabControl,
                          std::span<const std::string_view> panelNames);

}  // namespace torix
