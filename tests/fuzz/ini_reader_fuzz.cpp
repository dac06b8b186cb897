// The INI reader over any text: every line form, piece joining, lookups and
// the unescaping of values; then the text written back must read back to the
// same items.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/ini_file.h"

using namespace torix;

// Room for the tag, the separator and one quoted piece on a line.
constexpr size_t kLongestName = kIniMaxLineLength - kIniMaxValueOnLine - 8;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  IniText ini;
  ini.ParseText(text);
  for (const IniSection& section : ini.sections) {
    for (const IniItem& item : section.items) {
      (void)ini.GetInt(section.name, item.tag);
      (void)ini.GetString(section.name, item.tag, 259);
    }
    ini.ItemTags(section.name);
  }

  // Put what was read into a new object the way the program does, write it,
  // read it again: every string must come back unchanged. Tags that look
  // like the numbered pieces of a long value, and names so long that their
  // line is cut, are outside what the format can carry.
  IniText copy;
  for (const IniSection& section : ini.sections) {
    if (section.name.size() > kLongestName) return 0;
    for (const IniItem& item : section.items) {
      if (item.tag.size() > kLongestName || item.tag.find("Line") != std::string::npos) return 0;
    }
  }
  for (const IniSection& section : ini.sections) {
    for (const IniItem& item : section.items) {
      copy.PutString(section.name, item.tag, ini.GetString(section.name, item.tag).value());
    }
  }
  IniText again;
  again.ParseText(copy.FormatText());
  for (const IniSection& section : copy.sections) {
    for (const IniItem& item : section.items) {
      if (copy.GetString(section.name, item.tag).value() !=
          again.GetString(section.name, item.tag).value()) {
        std::abort();
      }
    }
  }
  return 0;
}
