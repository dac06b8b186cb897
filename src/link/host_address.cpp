/*
 * Trims the text, cuts it at its dots and lets the last label choose between two checks: the
 * strict four-number form, which is rebuilt from its values, and the label rules of a name, which
 * is returned as typed. The labels are views into the caller's text, so they hold only while that
 * text lives.
 */
#include "link/host_address.h"

#include <algorithm>
#include <vector>

namespace torix {
namespace {

constexpr size_t kMaxNameLength = 253;
constexpr size_t kMaxLabelLength = 63;
constexpr size_t kMaxOctetDigits = 3;
constexpr int kMaxOctet = 255;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool AllDigits(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), IsDigit); }

// Empty pieces are kept: "a..b" gives "a", "", "b", and a trailing dot gives an empty last label,
// so the checks can reject both. The list has at least one entry, which labels.back() relies on.
std::vector<std::string_view> Split(std::string_view text) {
  std::vector<std::string_view> labels;
  size_t start = 0;
  for (size_t dot = text.find('.'); dot != std::string_view::npos; dot = text.find('.', start)) {
    labels.push_back(text.substr(start, dot - start));
    start = dot + 1;
  }
  labels.push_back(text.substr(start));
  return labels;
}

std::optional<std::string> DottedQuad(const std::vector<std::string_view>& labels) {
  if (labels.size() != 4) return std::nullopt;
  std::string canonical;
  for (std::string_view label : labels) {
    // Three digits at most keep value at or below 999, so it cannot overflow; "0010" is refused
    // although its value is 10.
    if (!AllDigits(label) || label.size() > kMaxOctetDigits) return std::nullopt;
    int value = 0;
    for (char c : label) value = value * 10 + (c - '0');
    if (value > kMaxOctet) return std::nullopt;
    if (!canonical.empty()) canonical += '.';
    canonical += std::to_string(value);
  }
  return canonical;
}

bool IsLabel(std::string_view label) {
  if (label.empty() || label.size() > kMaxLabelLength) return false;
  if (label.front() == '-' || label.back() == '-') return false;
  return std::all_of(label.begin(), label.end(),
                     [](char c) { return IsLetter(c) || IsDigit(c) || c == '-'; });
}

}  // namespace

std::optional<std::string> CanonicalHostAddress(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  if (text.size() > kMaxNameLength) return std::nullopt;
  const std::vector<std::string_view> labels = Split(text);
  // A number in the last place makes it an address, never a name: "1.2.3"
  // and "999.1.1.1" are mistyped addresses.
  if (AllDigits(labels.back())) return DottedQuad(labels);
  if (!std::all_of(labels.begin(), labels.end(), IsLabel)) return std::nullopt;
  return std::string(text);
}

}  // namespace torix
