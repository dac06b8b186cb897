#include "params/parameter_file_check.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>

#include "params/parameter_file.h"
#include "params/parameter_repair.h"

namespace torix {
namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// Letter case does not count, and the first match is used even if a later section has the same
// name.
const IniSection* FirstParaSection(const IniText& ini) {
  const std::string wanted = Lower(kParaSection);
  for (const IniSection& section : ini.sections) {
    if (Lower(section.name) == wanted) return &section;
  }
  return nullptr;
}

// The item's number by the reader's own rule, so a note never disagrees
// with what was read.
std::optional<int32_t> IntegerOf(const IniItem& item) {
  IniText one;
  one.sections.push_back({std::string(kParaSection), {item}});
  const Result<int32_t, IniValueError> value = one.GetInt(kParaSection, item.tag);
  if (!value) return std::nullopt;
  return value.value();
}

// The value a field of the set has in the file's own form.
int32_t FileValue(const IniText& written, const char* fieldKey) {
  return written.GetInt(kParaSection, fieldKey).value();  // 0 when not there
}

std::string OnLine(int line) { return "line " + std::to_string(line); }

}  // namespace

namespace {

// Of the items of a PARA section: the verdict on each one that is not taken
// as it stands, and the one each field takes its value from.
struct ItemVerdicts {
  std::vector<std::string> taken;
  struct Winner {
    size_t index;
    int order;
    int32_t value;
  };
  std::map<std::string, Winner> winners;  // by field key
};

ItemVerdicts JudgeItems(const IniText& ini, const std::vector<IniItem>& items) {
  ItemVerdicts v;
  v.taken.resize(items.size());
  std::map<std::string, int> firstLineOfTag;
  for (size_t i = 0; i < items.size(); ++i) {
    const IniItem& item = items[i];
    const std::optional<ParaKeyUse> use = FindParaKey(item.tag);
    if (!use) {
      v.taken[i] = "no such parameter, ignored";
      continue;
    }
    const auto [first, isFirst] = firstLineOfTag.emplace(Lower(item.tag), item.line);
    if (!isFirst) {
      v.taken[i] = "repeated, the one on " + OnLine(first->second) + " counts";
      continue;
    }
    const std::optional<int32_t> number = IntegerOf(item);
    if (!number) {
      v.taken[i] = "not a whole number, " + std::to_string(FileValue(ini, use->fieldKey)) + " kept";
      continue;
    }
    const auto [other, isOnly] =
        v.winners.emplace(use->fieldKey, ItemVerdicts::Winner{i, use->order, *number});
    if (isOnly) continue;
    // Of two spellings of one field the one read last wins.
    const bool thisWins = use->order > other->second.order;
    const size_t loser = thisWins ? other->second.index : i;
    const IniItem& winner = items[thisWins ? i : other->second.index];
    v.taken[loser] = "overridden by " + winner.tag + " on " + OnLine(winner.line);
    if (thisWins) other->second = ItemVerdicts::Winner{i, use->order, *number};
  }
  return v;
}

std::string Shown(const IniItem& item) { return item.quoted ? '"' + item.value + '"' : item.value; }

}  // namespace

std::vector<ParaFileNote> NoteParaItems(const IniText& ini, const ParameterSet& result) {
  const IniSection* para = FirstParaSection(ini);
  if (para == nullptr) return {};
  IniText written;
  PutParaIni(written, result);

  const std::vector<IniItem>& items = para->items;
  // "kept" names the value the set holds, in the file's own form.
  ItemVerdicts v = JudgeItems(written, items);
  for (const auto& [field, winner] : v.winners) {
    const int32_t value = FileValue(written, field.c_str());
    if (value != winner.value) v.taken[winner.index] = "taken as " + std::to_string(value);
  }

  std::vector<ParaFileNote> notes;
  for (size_t i = 0; i < items.size(); ++i) {
    if (v.taken[i].empty()) continue;
    notes.push_back({items[i].line, items[i].tag, Shown(items[i]), std::move(v.taken[i])});
  }
  return notes;
}

std::vector<ParaFileValue> ParaFileValues(const IniText& ini) {
  const IniSection* para = FirstParaSection(ini);
  if (para == nullptr) return {};
  const ItemVerdicts v = JudgeItems(ini, para->items);
  std::vector<ParaFileValue> values;
  for (const auto& [field, winner] : v.winners) {
    const IniItem& item = para->items[winner.index];
    values.push_back({item.line, item.tag, Shown(item), FindParaKey(field)->fieldKey, winner.value});
  }
  std::sort(values.begin(), values.end(),
            [](const ParaFileValue& a, const ParaFileValue& b) { return a.line < b.line; });
  return values;
}

FileResult ReadParaFileNoted(ParameterSet& set, const std::string& path, int pixelCount,
                             std::vector<ParaFileNote>* notes) {
  notes->clear();
  ParameterSet result = set;
  if (FileResult read = ReadParaFile(result, path); !read) return read;
  RepairParameterSet(result, pixelCount);
  // The file once more for its lines: the set itself comes from the one
  // reader the window uses too.
  IniText ini;
  if (ini.ReadFromFile(path).ok()) *notes = NoteParaItems(ini, result);
  set = result;
  return {};
}

}  // namespace torix
