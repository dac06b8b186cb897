/*
 * Reads the initial values of known widgets out of an XML layout file and returns them by widget
 * name. XmlReader turns the text into a tree of Node objects, Collect walks that tree, and
 * ReadWidget fills one LayoutValues from a widget's property elements. ReadLayoutValues adds only
 * the file access and the file name in errors to ParseLayoutValues. A syntax error anywhere gives
 * an empty map, never a partial one.
 */
#include "platform/layout_values.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string_view>

namespace torix {
namespace {

// Just enough XML for a layout file: elements, attributes, text, comments
// and the five predefined entities.
struct Node {
  std::string name;
  std::map<std::string, std::string> attrs;
  // Character data directly inside the element, entities decoded; stretches separated by children
  // or comments are run together.
  std::string text;
  std::vector<std::unique_ptr<Node>> children;

  const Node* Child(std::string_view childName) const {
    for (const auto& c : children) {
      if (c->name == childName) return c.get();
    }
    return nullptr;
  }
  std::string Attr(const std::string& key) const {
    auto it = attrs.find(key);
    return it != attrs.end() ? it->second : std::string();
  }
};

// One pass, so decoded text is not decoded again: "&amp;lt;" gives "&lt;", not "<". Anything
// outside the table, such as a numeric reference, stays as written.
std::string Decode(std::string_view raw) {
  static const std::pair<std::string_view, char> kEntities[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size();) {
    bool replaced = false;
    if (raw[i] == '&') {
      for (const auto& [entity, ch] : kEntities) {
        if (raw.substr(i, entity.size()) == entity) {
          out += ch;
          i += entity.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += raw[i++];
  }
  return out;
}

// Single-use parser over text it does not own; the text must outlive the reader, but the finished
// tree holds its own copies.
class XmlReader {
 public:
  explicit XmlReader(std::string_view text) : s_(text) {}

  std::unique_ptr<Node> Parse(std::string* error) {
    auto root = std::make_unique<Node>();
    // The path of open elements, innermost last. The bottom entry is a nameless root that no end
    // tag may pop. Plain pointers stay valid because each Node is held by its parent's unique_ptr
    // and does not move when children grows.
    std::vector<Node*> open{root.get()};
    while (pos_ < s_.size()) {
      const size_t lt = s_.find('<', pos_);
      if (lt == std::string_view::npos) break;
      open.back()->text += Decode(s_.substr(pos_, lt - pos_));
      pos_ = lt;
      // Order matters: "<!" would match a comment as well and end it at the first '>' inside.
      if (Skip("<?", "?>") || Skip("<!--", "-->") || Skip("<!", ">")) continue;
      if (s_.substr(pos_, 2) == "</") {
        const size_t gt = s_.find('>', pos_);
        if (gt == std::string_view::npos) return Fail(error, "unterminated end tag");
        const std::string name = Trim(s_.substr(pos_ + 2, gt - pos_ - 2));
        if (open.size() < 2 || open.back()->name != name) return Fail(error, "unexpected </" + name + ">");
        open.pop_back();
        pos_ = gt + 1;
        continue;
      }
      auto node = std::make_unique<Node>();
      bool selfClosing = false;
      if (!ReadStartTag(*node, &selfClosing)) return Fail(error, "malformed start tag");
      Node* raw = node.get();
      open.back()->children.push_back(std::move(node));
      if (!selfClosing) open.push_back(raw);
    }
    if (open.size() != 1) return Fail(error, "unclosed <" + open.back()->name + ">");
    return root;
  }

 private:
  static std::string Trim(std::string_view v) {
    const size_t b = v.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return {};
    const size_t e = v.find_last_not_of(" \t\r\n");
    return std::string(v.substr(b, e - b + 1));
  }

  // pos_ moves past a tag only once it is read, so for a bad tag the offset is that of its '<'.
  std::unique_ptr<Node> Fail(std::string* error, const std::string& what) {
    if (error) *error = what + " near offset " + std::to_string(pos_);
    return nullptr;
  }

  // Without a closing mark the rest of the text is skipped, which ends the parse.
  bool Skip(std::string_view open, std::string_view close) {
    if (s_.substr(pos_, open.size()) != open) return false;
    const size_t end = s_.find(close, pos_ + open.size());
    pos_ = end == std::string_view::npos ? s_.size() : end + close.size();
    return true;
  }

  // Works on a local index and sets pos_ only on success, just behind the tag. Attributes need the
  // form key="value" or key='value' with no blanks around '='; a key without a value makes the tag
  // malformed.
  bool ReadStartTag(Node& node, bool* selfClosing) {
    size_t i = pos_ + 1;
    const auto isNameChar = [](char c) {
      return c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '>' && c != '/' && c != '=';
    };
    while (i < s_.size() && isNameChar(s_[i])) ++i;
    node.name = std::string(s_.substr(pos_ + 1, i - pos_ - 1));
    if (node.name.empty()) return false;
    while (i < s_.size()) {
      while (i < s_.size() && (s_[i] == ' ' || s_[i] == '\t' || s_[i] == '\r' || s_[i] == '\n')) ++i;
      if (i >= s_.size()) return false;
      if (s_[i] == '>') {
        pos_ = i + 1;
        return true;
      }
      if (s_.substr(i, 2) == "/>") {
        *selfClosing = true;
        pos_ = i + 2;
        return true;
      }
      const size_t keyStart = i;
      while (i < s_.size() && isNameChar(s_[i])) ++i;
      const std::string key(s_.substr(keyStart, i - keyStart));
      if (key.empty() || i + 1 >= s_.size() || s_[i] != '=') return false;
      const char quote = s_[i + 1];
      if (quote != '"' && quote != '\'') return false;
      // Looks for the same quote that opened the value, so the other kind may appear inside.
      const size_t end = s_.find(quote, i + 2);
      if (end == std::string_view::npos) return false;
      node.attrs[key] = Decode(s_.substr(i + 2, end - i - 2));
      i = end + 1;
    }
    return false;
  }

  std::string_view s_;
  size_t pos_ = 0;
};

// The value of a <property>: the text of its one child (<double>, <number>,
// <string>, <bool>, <enum>).
const Node* Property(const Node& widget, std::string_view name) {
  // Direct children only, so a container does not pick up the properties of widgets nested in it.
  for (const auto& c : widget.children) {
    if (c->name == "property" && c->Attr("name") == name) return c.get();
  }
  return nullptr;
}

std::string PropertyText(const Node* property) {
  if (property == nullptr || property->children.empty()) return {};
  return property->children.front()->text;
}

// Leaves *out alone and returns false when the property is missing, empty or no number.
bool PropertyNumber(const Node& widget, std::string_view name, double* out) {
  const std::string text = PropertyText(Property(widget, name));
  if (text.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str()) return false;
  *out = v;
  return true;
}

bool IsSlider(const std::string& cls) {
  return cls == "LabeledSlider" || cls == "torix::LabeledSlider";
}

// Class defaults go in first and a property replaces one only when it holds a number. The slider
// step comes after decimals is final: 2 decimals give 0.01, whatever singleStep the file has.
LayoutValues ReadWidget(const Node& widget, const std::string& cls) {
  LayoutValues v;
  v.widgetClass = cls;
  if (cls == "QDoubleSpinBox") {
    // The spin box's own defaults.
    v.minimum = 0.0;
    v.maximum = 99.99;
    v.decimals = 2;
    v.singleStep = 1.0;
  } else if (IsSlider(cls)) {
    v.minimum = 0.0;
    v.maximum = 100.0;
    v.decimals = 0;
  }
  double d = 0.0;
  if (PropertyNumber(widget, "minimum", &d)) v.minimum = d;
  if (PropertyNumber(widget, "maximum", &d)) v.maximum = d;
  if (PropertyNumber(widget, "decimals", &d)) v.decimals = static_cast<int>(d);
  if (PropertyNumber(widget, "singleStep", &d)) v.singleStep = d;
  if (PropertyNumber(widget, "value", &d)) v.value = d;
  // A slider moves by one unit of its last decimal.
  if (IsSlider(cls)) v.singleStep = std::pow(10.0, -v.decimals);
  if (cls == "QComboBox") {
    v.editable = PropertyText(Property(widget, "editable")) == "true";
    std::vector<int> numbers;
    std::stringstream list(PropertyText(Property(widget, "itemValues")));
    // An entry that is no number becomes -1, and that item falls back to its index: "10,,30" with
    // three items gives 10, 1 and 30. Items beyond the end of the list use their index as well.
    for (std::string part; std::getline(list, part, ',');) {
      char* end = nullptr;
      const long n = std::strtol(part.c_str(), &end, 10);
      numbers.push_back(end != part.c_str() ? static_cast<int>(n) : -1);
    }
    for (const auto& c : widget.children) {
      if (c->name != "item") continue;
      const int index = static_cast<int>(v.items.size());
      const bool numbered = index < static_cast<int>(numbers.size()) && numbers[index] != -1;
      v.items.push_back({PropertyText(Property(*c, "text")), numbered ? numbers[index] : index});
    }
    if (PropertyNumber(widget, "currentIndex", &d)) v.currentIndex = static_cast<int>(d);
    // An empty list has no current item, even if the file names an index.
    if (v.items.empty()) v.currentIndex = -1;
  }
  v.checked = PropertyText(Property(widget, "checked")) == "true";
  v.text = PropertyText(Property(widget, cls == "QPlainTextEdit" ? "plainText" : "text"));
  return v;
}

// Goes into every element, known widget or not, since widgets also sit inside layouts and
// containers. When a name occurs twice, the later one in the file replaces the earlier.
void Collect(const Node& node, std::map<std::string, LayoutValues>* out) {
  for (const auto& c : node.children) {
    if (c->name == "widget") {
      const std::string cls = c->Attr("class");
      static const std::string_view kClasses[] = {
          "QDoubleSpinBox", "QComboBox", "LabeledSlider", "torix::LabeledSlider",
          "QPushButton",    "QCheckBox", "QRadioButton",  "QToolButton",
          "QLabel",         "QLineEdit", "QPlainTextEdit"};
      if (std::find(std::begin(kClasses), std::end(kClasses), cls) != std::end(kClasses)) {
        (*out)[c->Attr("name")] = ReadWidget(*c, cls);
      }
    }
    Collect(*c, out);
  }
}

}  // namespace

std::map<std::string, LayoutValues> ParseLayoutValues(const std::string& xml, std::string* error) {
  std::map<std::string, LayoutValues> out;
  std::string fault;
  // Text without any tag parses to a bare root, so an empty file gives an empty map and no error;
  // only *error tells this from a failure.
  const std::unique_ptr<Node> root = XmlReader(xml).Parse(&fault);
  if (!root) {
    if (error) *error = fault;
    return out;
  }
  Collect(*root, &out);
  return out;
}

std::map<std::string, LayoutValues> ReadLayoutValues(const std::string& layoutFile,
                                                     std::string* error) {
  std::ifstream in(layoutFile, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot read " + layoutFile;
    return {};
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string fault;
  auto values = ParseLayoutValues(text.str(), &fault);
  if (!fault.empty() && error) *error = layoutFile + ": " + fault;
  return values;
}

}  // namespace torix
