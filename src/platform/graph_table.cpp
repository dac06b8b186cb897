/*
 * Writes a list of curves as CSV text in one of three shapes: a lone header when there are no
 * curves, one shared x column with a column per curve, or one named point per line. FormatGraphCsv
 * lets ShareTheirX choose between the last two, and names and numbers pass through small helpers
 * that append to the same string.
 */
#include "platform/graph_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace torix {
namespace {

void AppendNumber(std::string& out, double value) {
  // A point the graph has no value for (a gap in its line) is an empty cell.
  if (std::isnan(value)) return;
  char text[32];
  // Ten significant digits hide rounding noise: 0.1 + 0.2 comes out as 0.3.
  std::snprintf(text, sizeof text, "%.10g", value);
  out += text;
}

// Names may hold anything; a quoted field keeps commas and quotes intact.
void AppendField(std::string& out, const std::string& field) {
  if (field.find_first_of(",\"\r\n") == std::string::npos) {
    out += field;
    return;
  }
  out += '"';
  for (char c : field) {
    // A quote inside a quoted field is doubled, so a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// When x and y differ in length, the surplus values of the longer one are ignored.
size_t PointsOf(const GraphCurve& curve) { return std::min(curve.x.size(), curve.y.size()); }

bool ShareTheirX(const std::vector<GraphCurve>& curves) {
  for (const GraphCurve& c : curves) {
    if (PointsOf(c) != PointsOf(curves.front())) return false;
    // The values must match exactly, and a NaN in x equals nothing, so such a curve forces the
    // point-per-line form.
    if (!std::equal(c.x.begin(), c.x.begin() + static_cast<std::ptrdiff_t>(PointsOf(c)),
                    curves.front().x.begin())) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string FormatGraphCsv(const std::string& xName, const std::vector<GraphCurve>& curves) {
  std::string out;
  if (curves.empty()) {
    AppendField(out, xName);
    out += '\n';
    return out;
  }
  if (ShareTheirX(curves)) {
    AppendField(out, xName);
    for (const GraphCurve& c : curves) {
      out += ',';
      AppendField(out, c.name);
    }
    out += '\n';
    for (size_t i = 0; i < PointsOf(curves.front()); ++i) {
      AppendNumber(out, curves.front().x[i]);
      for (const GraphCurve& c : curves) {
        out += ',';
        AppendNumber(out, c.y[i]);
      }
      out += '\n';
    }
    return out;
  }
  out += "curve,";
  AppendField(out, xName);
  out += ",value\n";
  for (const GraphCurve& c : curves) {
    for (size_t i = 0; i < PointsOf(c); ++i) {
      AppendField(out, c.name);
      out += ',';
      AppendNumber(out, c.x[i]);
      out += ',';
      AppendNumber(out, c.y[i]);
      out += '\n';
    }
  }
  return out;
}

}  // namespace torix
