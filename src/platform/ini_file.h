// INI text files: an ordered in-memory document of sections and items, and
// the one text form the settings, parameter and hardware information files
// have on disk. Writing is exact; reading is forgiving (malformed lines are
// skipped, never fatal).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_access.h"
#include "platform/result.h"

namespace torix {

struct IniItem {
  std::string tag;
  std::string value;  // as stored: strings are kept escaped
  bool quoted = false;
  int line = 0;  // where a read item stood in its file, from 1; 0 when put
};

struct IniSection {
  std::string name;
  std::vector<IniItem> items;
  int line = 0;  // where a read section's header stood, from 1; 0 when put
};

// A line the forgiving reader skipped or cut, for readers that must refuse it.
enum class IniLineProblem {
  TooLong,           // longer than kIniMaxLineLength: the rest was cut
  ZeroByte,          // ends in a zero byte: no text file
  NotSectionOrItem,  // neither [SECTION] nor TAG = value; text: the line
  NoTag,             // nothing before '='
  NoValue,           // nothing after '='; text: the tag
  BeforeSection,     // an item before any section; text: the tag
};
struct IniSkippedLine {
  int line = 0;  // from 1
  IniLineProblem problem = IniLineProblem::NotSectionOrItem;
  std::string text;  // trimmed, as the problem says
};

// Why a value could not be taken from an INI object.
enum class IniValueError : uint8_t {
  None,
  Missing,       // no such section, or no such item in it
  NotAnInteger,  // there, but no 32-bit integer
};

// One INI object. It never sorts: sections and items stay in the order they
// were first put or read.
struct IniText {
  // Lines written above the first section, each after "; " (what the file is,
  // for the person who opens it). Reading keeps no comments.
  std::vector<std::string> leadingComments;
  std::vector<IniSection> sections;

  // Puts create the section at the end when it is new; an item with the same
  // tag (letter case and surrounding blanks ignored) is replaced in the place
  // of its first occurrence, otherwise the item is appended.
  void PutInt(std::string_view section, std::string_view tag, int32_t value);
  // For 32-bit fields the sensor treats as unsigned: 4294967295, never -1.
  void PutUInt(std::string_view section, std::string_view tag, uint32_t value);
  // "%.16g", unquoted.
  void PutDouble(std::string_view section, std::string_view tag, double value);
  // Escaped and quoted.
  void PutString(std::string_view section, std::string_view tag, std::string_view text);

  // The first item of that tag in the first section of that name, as an
  // integer (optional blanks and sign, decimal digits, quotes allowed).
  Result<int32_t, IniValueError> GetInt(std::string_view section, std::string_view tag) const;
  // The same item's text, unescaped and cut to maxLength characters (the
  // fixed-size fields of the files); empty when Missing.
  Result<std::string, IniValueError> GetString(std::string_view section, std::string_view tag,
                                               size_t maxLength = std::string::npos) const;
  // Tags of the first section of that name, in order (empty when missing).
  std::vector<std::string> ItemTags(std::string_view section) const;

  // The exact file text, and the reader over a text: the file operations
  // below are these plus the disk. Sections read are appended. *skipped,
  // when given, gets every line the reader skipped or cut, in file order (a
  // line may bring more than one).
  std::string FormatText() const;
  void ParseText(std::string_view text, std::vector<IniSkippedLine>* skipped = nullptr);

  // Any previous file is left untouched when the write fails.
  FileResult WriteToFile(const std::string& path) const;
  // The object is left as it was when the file cannot be read.
  FileResult ReadFromFile(const std::string& path);
};

// Longest value written on one line; longer ones go out as numbered pieces.
inline constexpr size_t kIniMaxValueOnLine = 80;
// Characters of a line the reader keeps.
inline constexpr size_t kIniMaxLineLength = 1024;

}  // namespace torix
