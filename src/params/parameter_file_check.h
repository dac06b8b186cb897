// What the forgiving reading of a parameter file did with the values it did
// not take as they stand. The window takes such a file quietly; a script
// that sends it to a sensor must be able to learn about every one of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ini_file.h"
#include "protocol/parameter_set.h"

namespace torix {

// One value of the file that was skipped or changed.
struct ParaFileNote {
  int line = 0;       // in the file, from 1
  std::string key;    // as the file spells it
  std::string value;  // as the file holds it
  std::string taken;  // what became of it, in words
};

// The notes for the PARA section of `ini`, in file order, once `result` holds
// what reading (and repairing) made of it.
std::vector<ParaFileNote> NoteParaItems(const IniText& ini, const ParameterSet& result);

// The item each field of the file takes its value from (of two spellings
// the one that wins), with the whole number it holds before the cut to the
// field's bits; in file order.
struct ParaFileValue {
  int line = 0;
  std::string key;         // as the file spells it
  std::string value;       // as the file holds it
  const char* fieldKey{};  // the field, by the key files are written with
  int64_t number = 0;
};
std::vector<ParaFileValue> ParaFileValues(const IniText& ini);

// ReadParaFile over `set`, then the repair the window applies for a sensor
// of pixelCount pixels; *notes lists every value skipped or changed on the
// way. Fails as ReadParaFile does (the set is then unchanged).
FileResult ReadParaFileNoted(ParameterSet& set, const std::string& path, int pixelCount,
                          std::vector<ParaFileNote>* notes);

}  // namespace torix
