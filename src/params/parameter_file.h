// The parameter file: one parameter set in the INI section "PARA", one
// integer item per field. The same section goes into the hardware
// information file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ini_file.h"
#include "protocol/parameter_set.h"

namespace torix {

inline constexpr const char* kParaSection = "PARA";
inline constexpr const char* kParaFileDefaultName = "TORIX-CAMpara.ini";

// The 29 items in file order: 16-bit fields as their unsigned value, the
// slope's 32 bits as a signed number.
void PutParaIni(IniText& ini, const ParameterSet& set);
// Field by field and forgiving: only an item that is there and holds an
// integer changes its field (16-bit fields take its low 16 bits, the slope
// all 32). No range check here; ParaToGui repairs what it shows. Four
// fields also accept an older key; the key read second wins. Returns how
// many items were taken.
int GetParaIni(const IniText& ini, ParameterSet& set);

// A key GetParaIni reads: the field it fills, named by the key the file is
// written with, and its place among the spellings of that field (of two
// spellings in one file, the one with the higher place wins). Nothing for a
// key no field has; letter case does not count.
struct ParaKeyUse {
  const char* fieldKey;
  int order;
};
std::optional<ParaKeyUse> FindParaKey(std::string_view tag);
// The 16-bit field a file key (as FindParaKey names it) fills; nothing for
// the slope, the one 32-bit field, and for a key no field has.
uint16_t ParameterSet::*ParaFieldOfKey(std::string_view fieldKey);
// The file key of a 16-bit field.
const char* ParaKeyOfField(uint16_t ParameterSet::*field);

// One field that differs between two sets, named by its file key, with the
// values as the parameter file writes them.
struct ParaChange {
  const char* name;
  int64_t from;
  int64_t to;
};
// The fields of `to` that differ from `from`, in file order.
std::vector<ParaChange> DiffParaSets(const ParameterSet& from, const ParameterSet& to);

// Any previous file stays when the write fails. The comment lines
// (IdentityCommentLines) open the file.
FileResult WriteParaFile(const ParameterSet& set, const std::string& path,
                         const std::vector<std::string>& comments = {});
// The set is unchanged unless the file is read: it could not be read, is
// larger than any parameter file (the read's kind), or holds a NUL byte or no
// parameter at all (BadContent).
FileResult ReadParaFile(ParameterSet& set, const std::string& path);
// The same over the file's text.
FileResult ParseParaFile(std::string_view text, ParameterSet& set);

}  // namespace torix
