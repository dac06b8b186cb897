/*
 * Turns an ordered list of INI sections into text and back, and looks up or replaces single values
 * in it. The put methods store a value in the form it has on disk, strings already escaped, and
 * FormatText splits long ones into numbered pieces. ParseText works in two passes: ParseLine
 * collects sections and items in a local list, then JoinPieces merges the pieces of a section
 * before it is appended. Escapes are resolved in GetString, once the pieces are whole again.
 * Lookups take the first match.
 */
#include "platform/ini_file.h"

#include <cstdio>
#include <limits>

#include "platform/file_access.h"

namespace torix {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kSeparator = " = ";
// Shared by FormatText, which writes it, and PieceKind, which looks for it, leading blank
// included. With another text here, pieces in files already written would no longer be joined.
constexpr std::string_view kPieceMark = " Line";
constexpr const char* kTempPrefix = "ini$$";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Bytes outside A to Z pass unchanged, so accented letters in section names and tags must match
// exactly.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Returns a view into the same characters, not a copy, so the result lives no longer than the text
// behind it.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool SameName(std::string_view a, std::string_view b) {
  a = Trim(a);
  b = Trim(b);
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// The first match wins, so a later section of the same name stays in the list and is written out,
// but lookups do not reach it. The pointer goes stale when the section list grows.
const IniSection* FindSection(const IniText& ini, std::string_view name) {
  for (const auto& section : ini.sections) {
    if (SameName(section.name, name)) return &section;
  }
  return nullptr;
}

const IniItem* FindItem(const IniText& ini, std::string_view section, std::string_view tag) {
  const IniSection* s = FindSection(ini, section);
  if (s == nullptr) return nullptr;
  for (const auto& item : s->items) {
    if (SameName(item.tag, tag)) return &item;
  }
  return nullptr;
}

void Put(IniText& ini, std::string_view section, std::string_view tag, std::string value,
         bool quoted) {
  IniSection* target = nullptr;
  for (auto& s : ini.sections) {
    if (SameName(s.name, section)) {
      target = &s;
      break;
    }
  }
  if (target == nullptr) {
    ini.sections.push_back({std::string(Trim(section)), {}});
    // Taken after the push_back, which may move the whole list and invalidate earlier pointers.
    target = &ini.sections.back();
  }
  IniItem item{std::string(Trim(tag)), std::move(value), quoted};
  auto& items = target->items;
  // The list size stands for "not found yet". It holds because nothing is erased before the first
  // match, and after it the items ahead of firstSame stay in place.
  size_t firstSame = items.size();
  for (size_t i = 0; i < items.size();) {
    if (SameName(items[i].tag, tag)) {
      if (firstSame == items.size()) firstSame = i;
      // The next item slides into slot i, so i is not advanced here. With tags A, B, A and a put
      // of A, both old ones go and the new one lands at 0, giving A, B.
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  // Also true when the match was the last item: after erasing slot 2 of 3 the size is 2, and
  // appending puts the new item back in slot 2.
  if (firstSame >= items.size()) {
    items.push_back(std::move(item));
  } else {
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(firstSame), std::move(item));
  }
}

// Keeps a value on one line: a raw line break or zero byte would end the line in ParseText. Bytes
// from 0x80 up pass through, so UTF-8 text stays as it is.
std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          // Room for backslash, x, two hex digits and the terminator; byte 27 becomes \x1b.
          char hex[5];
          std::snprintf(hex, sizeof hex, "\\x%02x", byte);
          out += hex;
        } else {
          out += c;
        }
    }
  }
  return out;
}

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  c = LowerAscii(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A lone backslash at the very end has nothing to escape and is kept.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[++i];
    if (next == 'r') {
      out += '\r';
    } else if (next == 't') {
      out += '\t';
    } else if (next == 'n') {
      out += '\n';
    } else if (next == 'x' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      // Two hex digits make one byte: \x1b gives 1 * 16 + 11 = 27.
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += next;
    }
  }
  return out;
}

// Optional blanks, at most one sign, digits, optional blanks; 32-bit signed.
bool ParseInt32(std::string_view text, int32_t* value) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const size_t firstDigit = i;
  int64_t magnitude = 0;
  // 2147483648, one above the largest int32_t, because the sign is applied later and -2147483648
  // must pass. The same number without a minus is refused further down.
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    // Checked after each digit, so a long run of digits stops here well before the 64-bit
    // magnitude can overflow.
    if (magnitude > kLimit) return false;
  }
  if (i == firstDigit) return false;
  while (i < text.size() && IsBlank(text[i])) ++i;
  if (i != text.size()) return false;
  const int64_t signedValue = negative ? -magnitude : magnitude;
  if (signedValue > std::numeric_limits<int32_t>::max()) return false;
  *value = static_cast<int32_t>(signedValue);
  return true;
}

void AppendItemLine(std::string& out, std::string_view tag, std::string_view value,
                    bool quoted) {
  out += tag;
  out += kSeparator;
  if (quoted) out += '"';
  out += value;
  if (quoted) out += '"';
  out += kLineEnd;
}

// The piece number of a tag ending in " Line" and digits: 1 for the first
// piece, 2 for any later one, 0 when the tag is no piece. *baseLength is the
// length of the tag before " Line".
int PieceKind(std::string_view tag, size_t* baseLength) {
  // After the loop, digits is the index where the trailing digits begin. For "Name Line0012" that
  // is 9, and taking off the 5 characters of the mark leaves a base length of 4.
  size_t digits = tag.size();
  while (digits > 0 && IsDigit(tag[digits - 1])) --digits;
  if (digits == tag.size()) return 0;
  if (!tag.substr(0, digits).ends_with(kPieceMark)) return 0;
  *baseLength = digits - kPieceMark.size();
  // Compared as text with leading zeros removed, so the number may have any length without
  // overflowing: "0001" becomes "1", the first piece, and "0012" becomes "12", a later one.
  std::string_view number = tag.substr(digits);
  while (number.size() > 1 && number.front() == '0') number.remove_prefix(1);
  return number == "1" ? 1 : 2;
}

// Long values come back as runs of numbered pieces; each run becomes one
// item under the tag of its first piece without the number.
void JoinPieces(IniSection& section) {
  std::vector<IniItem> joined;
  auto& items = section.items;
  for (size_t i = 0; i < items.size();) {
    size_t baseLength = 0;
    // Ordinary items, and later pieces with no first piece before them, are kept unchanged under
    // their own tags.
    if (PieceKind(items[i].tag, &baseLength) != 1) {
      joined.push_back(std::move(items[i++]));
      continue;
    }
    IniItem whole{std::string(Trim(std::string_view(items[i].tag).substr(0, baseLength))),
                  std::move(items[i].value), items[i].quoted, items[i].line};
    size_t ignored = 0;
    // Stops at the next first piece as well as at an ordinary item, so two long values in a row
    // stay separate. The joined item keeps the quoting and line number of its first piece.
    for (++i; i < items.size() && PieceKind(items[i].tag, &ignored) == 2; ++i) {
      whole.value += items[i].value;
    }
    joined.push_back(std::move(whole));
  }
  items = std::move(joined);
}

// One line of the file (without its end); sections and items go into *read,
// what it skips into *skipped when given.
void ParseLine(std::string_view line, int number, std::vector<IniSection>* read,
               std::vector<IniSkippedLine>* skipped) {
  const auto skip = [&](IniLineProblem problem, std::string_view text) {
    if (skipped != nullptr) skipped->push_back({number, problem, std::string(text)});
  };
  size_t start = 0;
  while (start < line.size() && IsBlank(line[start])) ++start;
  line.remove_prefix(start);
  if (line.empty() || line.front() == ';') return;  // comments are not kept: nothing writes them back
  if (line.front() == '[') {
    // The last ']' closes the header, so "[a]b]" names the section "a]b". A line that fails as a
    // header, such as "[x]=5", falls through and is tried as an item.
    const size_t close = line.rfind(']');
    if (close != std::string_view::npos && Trim(line.substr(close + 1)).empty()) {
      const std::string_view name = Trim(line.substr(1, close - 1));
      if (!name.empty()) {
        read->push_back({std::string(name), {}, number});
        return;
      }
    }
  }
  // Splits at the first '=', so a value may itself contain that character.
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return skip(IniLineProblem::NotSectionOrItem, Trim(line));
  const std::string_view tag = Trim(line.substr(0, equals));
  std::string_view value = Trim(line.substr(equals + 1));
  if (tag.empty()) return skip(IniLineProblem::NoTag, {});
  // An empty string written as "" gets past this check, since the quotes are still part of the
  // value here.
  if (value.empty()) return skip(IniLineProblem::NoValue, tag);
  if (read->empty()) return skip(IniLineProblem::BeforeSection, tag);
  bool quoted = false;
  // The length check keeps a single quote character from counting as both the opening and the
  // closing one. Blanks inside the quotes survive because trimming happened before they were
  // removed.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, value.size() - 2);
    quoted = true;
  }
  read->back().items.push_back({std::string(tag), std::string(value), quoted, number});
}

}  // namespace

void IniText::PutInt(std::string_view section, std::string_view tag, int32_t value) {
  Put(*this, section, tag, std::to_string(value), false);
}

// GetInt refuses what is stored here when it is above 2147483647, with NotAnInteger.
void IniText::PutUInt(std::string_view section, std::string_view tag, uint32_t value) {
  Put(*this, section, tag, std::to_string(value), false);
}

void IniText::PutDouble(std::string_view section, std::string_view tag, double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.16g", value);
  Put(*this, section, tag, text, false);
}

void IniText::PutString(std::string_view section, std::string_view tag, std::string_view text) {
  Put(*this, section, tag, Escape(text), true);
}

std::string IniText::FormatText() const {
  std::string out;
  for (const std::string& comment : leadingComments) {
    out += "; ";
    // A line break inside would turn the rest into a line of its own.
    for (const char c : comment) out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    out += kLineEnd;
  }
  for (const auto& section : sections) {
    out += '[';
    out += section.name;
    out += ']';
    out += kLineEnd;
    for (const auto& item : section.items) {
      const std::string_view value = item.value;
      // Measures the stored, escaped value, not the original text. Exactly 80 characters stay on
      // one line; 200 go out as pieces of 80, 80 and 40.
      if (value.size() <= kIniMaxValueOnLine) {
        AppendItemLine(out, item.tag, value, item.quoted);
        continue;
      }
      int piece = 1;
      // A cut may fall inside an escape such as \n. That does no harm, because the reader joins
      // the pieces before GetString unescapes them.
      for (size_t at = 0; at < value.size(); at += kIniMaxValueOnLine, ++piece) {
        char number[16];
        std::snprintf(number, sizeof number, "%04d", piece);
        AppendItemLine(out, item.tag + std::string(kPieceMark) + number,
                       value.substr(at, kIniMaxValueOnLine), item.quoted);
      }
    }
    out += kLineEnd;
  }
  return out;
}

void IniText::ParseText(std::string_view text, std::vector<IniSkippedLine>* skipped) {
  // Editors may put a byte-order mark first; it would hide the first section.
  if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom) text.remove_prefix(kUtf8Bom.size());
  // Kept apart from the sections already in the object, so an item ahead of the first header in
  // this text is reported as BeforeSection instead of joining an older section.
  std::vector<IniSection> read;
  size_t pos = 0;
  int number = 0;
  while (pos < text.size()) {
    ++number;
    size_t end = pos;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r' && text[end] != '\0') ++end;
    std::string_view line = text.substr(pos, end - pos);
    // The length counts leading and trailing blanks. The first 1024 characters are still parsed,
    // so a cut line can yield an item as well as a report.
    if (line.size() > kIniMaxLineLength) {
      line = line.substr(0, kIniMaxLineLength);
      if (skipped != nullptr) skipped->push_back({number, IniLineProblem::TooLong, {}});
    }
    // A zero byte ends a line just as a line break does; what follows it is parsed as the next
    // line, with the next number.
    if (skipped != nullptr && end < text.size() && text[end] == '\0') {
      skipped->push_back({number, IniLineProblem::ZeroByte, {}});
    }
    ParseLine(line, number, &read, skipped);
    pos = end;
    if (pos < text.size()) {
      // Takes one line end at a time, so blank lines are counted and the numbers stay true to the
      // text.
      const char first = text[pos++];
      // CR LF and LF CR end one line, not two.
      if (pos < text.size() && ((first == '\r' && text[pos] == '\n') ||
                                (first == '\n' && text[pos] == '\r'))) {
        ++pos;
      }
    }
  }
  for (auto& section : read) {
    JoinPieces(section);
    sections.push_back(std::move(section));
  }
}

// Writes just what the object holds: after reading a file and writing it back, its comments and
// the lines the reader skipped are gone.
FileResult IniText::WriteToFile(const std::string& path) const {
  // Written beside the target and renamed over it, so that a failure or a
  // crash at any point leaves the previous file as it was.
  return ReplaceFile(path, FormatText(), kTempPrefix);
}

FileResult IniText::ReadFromFile(const std::string& path) {
  const Result<std::string, FileError> text = ReadSmallFile(path);
  if (!text) return text.error();
  // Skipped lines go unreported here; a caller that must refuse them needs ParseText with a list.
  // Sections are added behind those already present, which therefore win in lookups.
  ParseText(text.value());
  return {};
}

Result<int32_t, IniValueError> IniText::GetInt(std::string_view section,
                                               std::string_view tag) const {
  const IniItem* item = FindItem(*this, section, tag);
  if (item == nullptr) return IniValueError::Missing;
  int32_t parsed = 0;
  // Parses the stored text as it is: "5" passes, while "5.0" is NotAnInteger.
  if (!ParseInt32(item->value, &parsed)) return IniValueError::NotAnInteger;
  return parsed;
}

Result<std::string, IniValueError> IniText::GetString(std::string_view section,
                                                      std::string_view tag,
                                                      size_t maxLength) const {
  const IniItem* item = FindItem(*this, section, tag);
  if (item == nullptr) return IniValueError::Missing;
  std::string text = Unescape(item->value);
  // Cut after unescaping, so maxLength counts bytes of the real text: \n uses one, not two.
  if (text.size() > maxLength) text.resize(maxLength);
  return text;
}

std::vector<std::string> IniText::ItemTags(std::string_view section) const {
  std::vector<std::string> tags;
  if (const IniSection* s = FindSection(*this, section)) {
    // A tag that occurs twice in the section is listed twice, though lookups by tag reach the
    // first one.
    for (const auto& item : s->items) tags.push_back(item.tag);
  }
  return tags;
}

}  // namespace torix
