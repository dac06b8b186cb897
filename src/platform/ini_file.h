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

// One INI object. Constructing it is Ini_New, its end Ini_Dispose. It never
// sorts: sections and items stay in the order they were first put or read.
struct IniText {
  // Lines written above the first section, each after "; " (what the file is,
  // for the person who opens it). Reading keeps no comments.
  std::vector<std::string> leadingComments;
  std::vector<IniSection> sections;
};

// Longest value written on one line; longer ones go out as numbered pieces.
inline constexpr size_t kIniMaxValueOnLine = 80;
// Characters of a line the reader keeps.
inline constexpr size_t kIniMaxLineLength = 1024;

inline constexpr int kIniOk = 0;
inline constexpr int kIniFileError = -1;      // cannot open, read, write or rename
inline constexpr int kIniNotAnInteger = -2;   // Ini_GetInt: the value is no 32-bit integer
inline constexpr int kIniBadArgument = -3;    // Ini_GetStringIntoBuffer: no buffer

// Puts create the section at the end when it is new; an item with the same
// tag (letter case and surrounding blanks ignored) is replaced in the place of
// its first occurrence, otherwise the item is appended.
void Ini_PutInt(IniText& ini, std::string_view section, std::string_view tag, int32_t value);
// For 32-bit fields the sensor treats as unsigned: 4294967295, never -1.
void Ini_PutUInt(IniText& ini, std::string_view section, std::string_view tag, uint32_t value);
// "%.16g", unquoted.
void Ini_PutDouble(IniText& ini, std::string_view section, std::string_view tag, double value);
// Escaped and quoted.
void Ini_PutString(IniText& ini, std::string_view section, std::string_view tag,
                   std::string_view text);

// kIniOk, or kIniFileError with any previous file left untouched.
int Ini_WriteToFile(const IniText& ini, const std::string& path);
// kIniOk, or kIniFileError with the object left as it was. Sections read
// are appended to the object.
int Ini_ReadFromFile(IniText& ini, const std::string& path);

// 1: found and an integer (stored in *value); 0: section or item missing;
// kIniNotAnInteger: found but no integer (*value untouched).
int Ini_GetInt(const IniText& ini, std::string_view section, std::string_view tag,
               int32_t* value);
// *text is emptied first. 1: found, unescaped and cut to bufferSize - 1
// characters (the caller's fixed buffer size, terminating zero included);
// 0: missing; kIniBadArgument: no text or a bufferSize of 0.
int Ini_GetStringIntoBuffer(const IniText& ini, std::string_view section, std::string_view tag,
                            std::string* text, size_t bufferSize);

// Tags of the first section of that name, in order (empty when missing).
std::vector<std::string> Ini_ItemTags(const IniText& ini, std::string_view section);

// The exact file text, and the reader over a text: the file operations above
// are these plus the disk. *skipped, when given, gets every line the reader
// skipped or cut, in file order (a line may bring more than one).
std::string Ini_FormatText(const IniText& ini);
void Ini_ParseText(IniText& ini, std::string_view text,
                   std::vector<IniSkippedLine>* skipped = nullptr);

}  // namespace torix
