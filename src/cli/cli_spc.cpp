// spc: the control chart of a record file, read back without a sensor.
#include <cstdio>
#include <ostream>

#include "cli/cli_commands.h"
#include "recording/control_chart.h"
#include "recording/record_reader.h"

namespace torix::cli {
namespace {

// Six decimals, for the report a person reads: 0.0123456789 comes out as 0.012346.
std::string Fixed(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", value);
  return text;
}

// Seventeen significant digits bring a finite double back unchanged when the JSON is parsed, at
// the price of tails such as 0.10000000000000001 for 0.1.
std::string Exact(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

}  // namespace

// Needs the record's path as first argument but no sensor, which is why RunCommand calls it before
// it opens a link. Violations found still end in kExitOk, so a script has to look at the list and
// not at the exit code.
int Spc(const CliOptions& o, CliIo& io) {
  const std::string& path = o.arguments[0];
  const Recording recording = ReadRecordFile(path);
  if (!recording.isRecord) return Fail(io, path + ": " + recording.problem);
  // Notes do not stop the command, and on the error stream they leave the JSON output parseable.
  for (const std::string& note : recording.notes) io.err << "torix-cli: " << path << ": " << note << '\n';
  const std::vector<double>& values = recording.samples.mm;
  size_t first = 0;
  size_t last = values.size();
  // baselineTo must be set whenever baselineFrom is. Both typed ends are included, while first and
  // last span a half-open range: 0:24 gives first 0 and last 25, and the reports print last - 1 to
  // show 24 again.
  if (o.baselineFrom) {
    if (static_cast<size_t>(*o.baselineTo) >= values.size()) {
      return Fail(io, "--baseline " + std::to_string(*o.baselineFrom) + ":" +
                          std::to_string(*o.baselineTo) + ": the file has samples 0 to " +
                          std::to_string(values.size() == 0 ? 0 : values.size() - 1));
    }
    first = static_cast<size_t>(*o.baselineFrom);
    last = static_cast<size_t>(*o.baselineTo) + 1;
  }
  const auto limits = ComputeControlLimits(values, first, last);
  if (!limits) return Fail(io, path + ": a control chart needs at least two samples");
  // The limits may rest on the baseline alone, but the whole file is judged by them. Each index
  // found also picks the sample's time, so timeS has to run parallel to the values.
  const std::vector<RuleViolation> violations = FindRuleViolations(values, *limits);
  const std::vector<double>& time = recording.samples.timeS;
  if (o.json) {
    io.out << "{\"n\":" << values.size() << ",\"baseline\":[" << first << "," << last - 1
           << "],\"centre\":" << Exact(limits->centre) << ",\"sigma\":" << Exact(limits->sigma)
           << ",\"ucl\":" << Exact(limits->ucl) << ",\"lcl\":" << Exact(limits->lcl)
           << ",\"mr_bar\":" << Exact(limits->mrBar) << ",\"mr_ucl\":" << Exact(limits->mrUcl)
           << ",\"violations\":[";
    for (size_t i = 0; i < violations.size(); ++i) {
      const RuleViolation& v = violations[i];
      io.out << (i ? "," : "") << "{\"rule\":" << v.rule << ",\"index\":" << v.index
             << ",\"time_s\":" << Exact(time[v.index]) << ",\"value_mm\":" << Exact(v.value) << "}";
    }
    io.out << "]}\n";
    return kExitOk;
  }
  io.out << "I-MR control chart of " << values.size() << " samples (baseline " << first << " to "
         << last - 1 << ")\n"
         << "centre     " << Fixed(limits->centre) << " mm\n"
         << "sigma      " << Fixed(limits->sigma) << " mm (MR-bar / 1.128)\n"
         << "UCL        " << Fixed(limits->ucl) << " mm\n"
         << "LCL        " << Fixed(limits->lcl) << " mm\n"
         << "MR-bar     " << Fixed(limits->mrBar) << " mm\n"
         << "MR UCL     " << Fixed(limits->mrUcl) << " mm\n"
         << "violations " << violations.size() << '\n';
  if (!violations.empty()) io.out << "rule index time_s value_mm\n";
  for (const RuleViolation& v : violations) {
    io.out << v.rule << ' ' << v.index << ' ' << Fixed(time[v.index]) << ' ' << Fixed(v.value)
           << '\n';
  }
  return kExitOk;
}

}  // namespace torix::cli
