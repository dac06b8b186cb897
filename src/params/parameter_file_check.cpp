/*
 * Reads a parameter file into a repaired set and explains which lines did not count as written.
 * The notes are worked out afterwards: one pass over the PARA items marks the skipped ones and
 * finds the winning item of each field, a second compares the winners with the final set. That set
 * is written back to INI form first, so both sides are numbers in the file's own form.
 */
#include "params/parameter_file_check.h"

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
  // The item sits alone in its section, so a repeated tag elsewhere cannot answer for it.
  IniText one;
  one.sections.push_back({std::string(kParaSection), {item}});
  int32_t value = 0;
  if (Ini_GetInt(one, kParaSection, item.tag, &value) != 1) return std::nullopt;
  return value;
}

// The value a field of the set has in the file's own form.
int32_t FileValue(const IniText& written, const char* fieldKey) {
  int32_t value = 0;
  Ini_GetInt(written, kParaSection, fieldKey, &value);
  return value;
}

std::string OnLine(int line) { return "line " + std::to_string(line); }

}  // namespace

std::vector<ParaFileNote> NoteParaItems(const IniText& ini, const ParameterSet& result) {
  const IniSection* para = FirstParaSection(ini);
  if (para == nullptr) return {};
  IniText written;
  PutParaIni(written, result);

  const std::vector<IniItem>& items = para->items;
  // An empty text means the item was taken as it stands and gets no note.
  std::vector<std::string> taken(items.size());
  std::map<std::string, int> firstLineOfTag;
  struct Winner {
    size_t index;
    int order;
    int32_t value;
  };
  std::map<std::string, Winner> winners;  // by field
  for (size_t i = 0; i < items.size(); ++i) {
    const IniItem& item = items[i];
    const std::optional<ParaKeyUse> use = FindParaKey(item.tag);
    if (!use) {
      taken[i] = "no such parameter, ignored";
      continue;
    }
    // Keyed by tag, not by field, so two spellings of one field both get past here. It comes
    // before the number check: a repeat does not count even when the first item holds no number.
    const auto [first, isFirst] = firstLineOfTag.emplace(Lower(item.tag), item.line);
    if (!isFirst) {
      taken[i] = "repeated, the one on " + OnLine(first->second) + " counts";
      continue;
    }
    const std::optional<int32_t> number = IntegerOf(item);
    if (!number) {
      taken[i] = "not a whole number, " + std::to_string(FileValue(written, use->fieldKey)) + " kept";
      continue;
    }
    const auto [other, isOnly] = winners.emplace(use->fieldKey, Winner{i, use->order, *number});
    if (isOnly) continue;
    // Of two spellings of one field the one read last wins.
    const bool thisWins = use->order > other->second.order;
    const size_t loser = thisWins ? other->second.index : i;
    const IniItem& winner = items[thisWins ? i : other->second.index];
    taken[loser] = "overridden by " + winner.tag + " on " + OnLine(winner.line);
    if (thisWins) other->second = Winner{i, use->order, *number};
  }
  for (const auto& [field, winner] : winners) {
    // A Power of 70000 keeps its low 16 bits, 4464, and is repaired to 1000, so the note says
    // "taken as 1000".
    const int32_t value = FileValue(written, field.c_str());
    if (value != winner.value) taken[winner.index] = "taken as " + std::to_string(value);
  }

  std::vector<ParaFileNote> notes;
  for (size_t i = 0; i < items.size(); ++i) {
    if (taken[i].empty()) continue;
    const IniItem& item = items[i];
    notes.push_back({item.line, item.tag, item.quoted ? '"' + item.value + '"' : item.value,
                     std::move(taken[i])});
  }
  return notes;
}

int32_t ReadParaFileNoted(ParameterSet& set, const std::string& path, int pixelCount,
                          std::vector<ParaFileNote>* notes) {
  notes->clear();
  // Work happens on a copy, so a failed read leaves the caller's set alone.
  ParameterSet result = set;
  if (ReadParaFile(result, path) != 1) return -1;
  // Must come before the notes, which report the repaired values.
  RepairParameterSet(result, pixelCount);
  // The file once more for its lines: the set itself comes from the one
  // reader the window uses too.
  IniText ini;
  if (Ini_ReadFromFile(ini, path) == kIniOk) *notes = NoteParaItems(ini, result);
  set = result;
  return 1;
}

}  // namespace torix
