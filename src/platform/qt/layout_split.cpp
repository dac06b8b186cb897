#include "platform/qt/layout_split.h"


namespace torix {
namespace {

// The scan of the file: Designer's XML, read as tags and text. A full XML
// reader costs more than a third of building the panel without the pages.
struct Tag {
  std::string_view name;  // without the slash of an end tag
  std::string_view attributes;
  bool end = false;
  bool empty = false;  // <tag/>
  size_t begin = 0;    // where '<' is
  size_t after = 0;    // just past '>'
};

// The next tag at or after `at`; false at the end or on a broken tag.
// Comments, declarations and processing instructions are stepped over.
bool NextTag(std::string_view text, size_t at, Tag* tag) {
  for (;;) {
    const size_t open = text.find('<', at);
    if (open == std::string_view::npos) return false;
    if (text.substr(open, 4) == "<!--") {
      const size_t close = text.find("-->", open + 4);
      if (close == std::string_view::npos) return false;
      at = close + 3;
      continue;
    }
    const size_t close = text.find('>', open);
    if (close == std::string_view::npos) return false;
    if (text[open + 1] == '?' || text[open + 1] == '!') {
      at = close + 1;
      continue;
    }
    tag->begin = open;
    tag->after = close + 1;
    tag->end = text[open + 1] == '/';
    tag->empty = text[close - 1] == '/';
    const size_t nameStart = open + (tag->end ? 2 : 1);
    size_t nameEnd = nameStart;
    while (nameEnd < close && text[nameEnd] != ' ' && text[nameEnd] != '/' && text[nameEnd] != '\n' &&
           text[nameEnd] != '\t' && text[nameEnd] != '\r') {
      ++nameEnd;
    }
    tag->name = text.substr(nameStart, nameEnd - nameStart);
    tag->attributes = text.substr(nameEnd, close - nameEnd);
    return true;
  }
}

// An attribute's value as written (the names and classes need no unescaping).
std::string_view AttributeValue(std::string_view attributes, std::string_view name) {
  size_t at = 0;
  for (;;) {
    at = attributes.find(name, at);
    if (at == std::string_view::npos) return {};
    const size_t eq = at + name.size();
    const bool starts = at == 0 || attributes[at - 1] == ' ' || attributes[at - 1] == '\n';
    if (starts && attributes.substr(eq, 2) == "=\"") {
      const size_t close = attributes.find('"', eq + 2);
      if (close == std::string_view::npos) return {};
      return attributes.substr(eq + 2, close - eq - 2);
    }
    at = eq;
  }
}

bool IsPanelName(std::string_view name, std::span<const std::string_view> panelNames) {
  for (std::string_view p : panelNames) {
    if (p == name) return true;
  }
  return false;
}

struct Open {
  std::string_view tag;
  std::string_view className;
  std::string_view name;
  size_t begin = 0;
  int widget = -1;  // index into the page's widgets, for a widget element
};

// The properties the control table checks, as the widget's own properties.
void NoteProperty(LayoutWidget& w, std::string_view property, std::string_view value) {
  if (property == "callback") w.callback = std::string(value);
  if (property == "checkable") w.checkable = value == "true";
  if (property == "editable") w.editable = value == "true";
}

}  // namespace

SplitLayout SplitTabPages(const QByteArray& layout, std::string_view tabControl,
                          std::span<const std::string_view> panelNames) {
  SplitLayout split;
  const std::string_view text(layout.constData(), static_cast<size_t>(layout.size()));
  QByteArray panel;
  size_t copiedTo = 0;  // text before this is in `panel` or left out
  auto cutOut = [&](size_t from, size_t to) {
    panel.append(text.data() + copiedTo, static_cast<qsizetype>(from - copiedTo));
    copiedTo = to;
  };
  std::vector<QByteArray> contents;
  QByteArray customWidgets;
  std::vector<Open> stack;
  size_t pageDepth = 0;      // depth of the page element being split, 0 none
  size_t divertDepth = 0;    // depth of the element going to the page, 0 none
  size_t tabStopsDepth = 0;  // depth of <tabstops>, 0 outside

  // An element begins: where it goes, and what the checks need of a widget.
  auto begin = [&](const Tag& tag) -> bool {
    Open e{tag.name, AttributeValue(tag.attributes, "class"), AttributeValue(tag.attributes, "name"),
           tag.begin};
    const bool isPage = pageDepth == 0 && e.tag == "widget" && !stack.empty() &&
                        stack.back().className == "QTabWidget" && stack.back().name == tabControl;
    stack.push_back(e);
    if (isPage) {
      pageDepth = stack.size();
      split.pages.push_back(LayoutPage{std::string(e.name), {}, {}, {}});
      contents.emplace_back();
      return true;
    }
    if (stack.size() == 2 && e.tag == "tabstops") tabStopsDepth = stack.size();
    if (pageDepth != 0 && divertDepth == 0 && stack.size() == pageDepth + 1 && e.tag != "attribute" &&
        e.tag != "property") {
      divertDepth = stack.size();
    }
    if (divertDepth != 0 && e.tag == "widget") {
      LayoutPage& page = split.pages.back();
      LayoutWidget w{std::string(e.name), std::string(e.className), false, false, {}, page.name};
      // The nearest widget around it that is a panel or a page owns it.
      for (size_t i = stack.size() - 1; i-- > pageDepth - 1;) {
        if (stack[i].tag == "widget" && IsPanelName(stack[i].name, panelNames)) {
          w.owner = std::string(stack[i].name);
          break;
        }
      }
      const Open& parent = stack[stack.size() - 2];
      if (parent.className == "QTabWidget") page.tabPages[std::string(parent.name)].push_back(w.name);
      stack.back().widget = static_cast<int>(page.widgets.size());
      page.widgets.push_back(std::move(w));
    }
    if (tag.empty) return true;
    // The text of <property name="..."><string>value</string></property>.
    const size_t textEnd = text.find('<', tag.after);
    if (textEnd == std::string_view::npos) return false;
    const std::string_view value = text.substr(tag.after, textEnd - tag.after);
    if (divertDepth != 0 && stack.size() >= 3 && stack[stack.size() - 2].tag == "property" &&
        stack[stack.size() - 3].widget >= 0) {
      LayoutWidget& w = split.pages.back().widgets[static_cast<size_t>(stack[stack.size() - 3].widget)];
      NoteProperty(w, stack[stack.size() - 2].name, value);
    }
    if (tabStopsDepth != 0 && stack.size() == tabStopsDepth + 1) split.tabStops.emplace_back(value);
    return true;
  };
  // An element ends at `after`: a diverted one moves to its page.
  auto end = [&](size_t after) {
    const size_t from = stack.back().begin;
    if (stack.size() == divertDepth) {
      contents.back().append(text.data() + from, static_cast<qsizetype>(after - from));
      cutOut(from, after);
      divertDepth = 0;
    }
    if (stack.size() == tabStopsDepth) {
      cutOut(from, after);
      tabStopsDepth = 0;
    }
    if (stack.size() == 2 && stack.back().tag == "customwidgets") {
      customWidgets = QByteArray(text.data() + from, static_cast<qsizetype>(after - from));
    }
    if (stack.size() == pageDepth) pageDepth = 0;
    stack.pop_back();
  };

  Tag tag;
  for (size_t at = 0; NextTag(text, at, &tag); at = tag.after) {
    if (!tag.end) {
      if (!begin(tag)) return split;
      if (tag.empty) end(tag.after);
      continue;
    }
    if (stack.empty() || stack.back().tag != tag.name) return split;  // not well formed
    end(tag.after);
  }
  if (!stack.empty()) return split;
  panel.append(text.data() + copiedTo, static_cast<qsizetype>(text.size() - copiedTo));
  split.panel = std::move(panel);

  for (size_t i = 0; i < split.pages.size(); ++i) {
    LayoutPage& page = split.pages[i];
    page.contents = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ui version=\"4.0\">\n"
                    "<widget class=\"QWidget\" name=\"" +
                    QByteArray::fromStdString(page.name) + "Contents\">" + contents[i] +
                    "</widget>\n" + customWidgets + "\n</ui>\n";
  }
  split.ok = true;
  return split;
}

}  // namespace torix
