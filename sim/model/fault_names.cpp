/*
 * Translates faults to and from text through one table, which both lookups scan and the name list
 * prints in row order, so a new fault needs a single row here.
 */
#include "sim/model/fault_names.h"

#include <iterator>

namespace torix::sim {
namespace {

struct FaultEntry {
  Fault fault;
  const char* name;
};

constexpr FaultEntry kFaults[] = {
    {Fault::None, "none"},
    {Fault::NoReply, "no-reply"},
    {Fault::BadHeaderCrc, "bad-header-crc"},
    {Fault::BadPayloadCrc, "bad-payload-crc"},
    {Fault::WrongSync, "wrong-sync"},
    {Fault::TruncatedPayload, "truncated-payload"},
    {Fault::DelayedReply, "delayed-reply"},
    {Fault::ErrorReply2, "error-reply-2"},
    {Fault::DropConnection, "drop-connection"},
    {Fault::GarbageBefore, "garbage-before"},
    {Fault::ErrorReply1, "error-reply-1"},
    {Fault::OversizeLength, "oversize-length"},
    {Fault::Any, "any"},
};

}  // namespace

// A value without a row gives "?", which ParseFault does not accept back.
const char* FaultName(Fault fault) {
  for (const auto& entry : kFaults) {
    if (entry.fault == fault) return entry.name;
  }
  return "?";
}

// The match is exact and case-sensitive: "no-reply" gives NoReply, "No-Reply" gives nullopt.
std::optional<Fault> ParseFault(const std::string& name) {
  for (const auto& entry : kFaults) {
    if (name == entry.name) return entry.fault;
  }
  return std::nullopt;
}

std::string FaultNameList() {
  std::string list;
  for (size_t i = 0; i < std::size(kFaults); ++i) {
    if (i > 0) list += ", ";
    list += kFaults[i].name;
  }
  return list;
}

}  // namespace torix::sim
