// What a log line of a switched-off area costs the core, beside Qt's own
// switched-off category in the same run: TORIX_LOG with the Qt sink
// installed (as in every program), TORIX_LOG with no sink (the core's tests),
// and qCDebug on a category that is off. Then both switched on, into a
// message handler that drops the text, for what building a line costs.
// Prints nanoseconds per line (median of the rounds) and the ratios to
// qCDebug, min / median / max over the rounds.
//
//   area_log_bench [lines per round = 20000000] [rounds = 7]
#include <QCoreApplication>
#include <QLoggingCategory>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/area_log.h"
#include "platform/qt/area_log_categories.h"

Q_LOGGING_CATEGORY(lcBenchReference, "bench.reference", QtInfoMsg)

namespace {

using Clock = std::chrono::steady_clock;

double NsPerLine(long lines, const std::function<void(long)>& body) {
  const auto start = Clock::now();
  body(lines);
  const std::chrono::duration<double, std::nano> took = Clock::now() - start;
  return took.count() / static_cast<double>(lines);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void DropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

struct Case {
  const char* name;
  std::function<void()> setUp;
  std::function<void(long)> body;
  std::vector<double> ns;
  std::vector<double> ratio;
};

// The loop's own line, as the core writes it once a loop ends.
void OursLoop(long lines) {
  for (long i = 0; i < lines; ++i) TORIX_LOG(Loop) << "measurement loop ended after " << i << " cycles";
}
void QtLoop(long lines) {
  for (long i = 0; i < lines; ++i) qCDebug(lcBenchReference) << "measurement loop ended after" << i << "cycles";
}

void Report(std::vector<Case>& cases, const char* title) {
  std::printf("%s\n", title);
  for (const Case& c : cases) {
    std::printf("  %-34s %8.2f ns/line", c.name, Median(c.ns));
    if (!c.ratio.empty()) {
      std::printf("   x qCDebug: %.2f / %.2f / %.2f", *std::min_element(c.ratio.begin(), c.ratio.end()),
                  Median(c.ratio), *std::max_element(c.ratio.begin(), c.ratio.end()));
    }
    std::printf("\n");
  }
}

void Measure(std::vector<Case>& cases, long lines, int rounds) {
  for (int round = 0; round < rounds; ++round) {
    // The reference first in one round, last in the next.
    std::vector<double> ns(cases.size());
    for (size_t k = 0; k < cases.size(); ++k) {
      const size_t i = round % 2 == 0 ? k : cases.size() - 1 - k;
      cases[i].setUp();
      ns[i] = NsPerLine(lines, cases[i].body);
    }
    const double reference = ns.back();
    for (size_t i = 0; i < cases.size(); ++i) {
      cases[i].ns.push_back(ns[i]);
      if (i + 1 < cases.size()) cases[i].ratio.push_back(ns[i] / reference);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const long lines = argc > 1 ? std::atol(argv[1]) : 20000000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
  qunsetenv("QT_LOGGING_RULES");
  QCoreApplication app(argc, argv);
  torix::LogAreasToQtCategories();

  const auto qtSink = [] { torix::LogAreasToQtCategories(); };
  std::vector<Case> off = {{"TORIX_LOG, Qt sink, area off", qtSink, OursLoop, {}, {}},
                           {"TORIX_LOG, no sink", [] { torix::SetAreaLogSink(nullptr); }, OursLoop, {}, {}},
                           {"qCDebug, category off", qtSink, QtLoop, {}, {}}};
  Measure(off, lines, rounds);
  Report(off, "switched off:");

  // Switched on: the same lines built and handed to a handler that drops them.
  QLoggingCategory::setFilterRules("torix.loop.debug=true\nbench.reference.debug=true");
  qInstallMessageHandler(DropMessage);
  const long fewer = std::max(1L, lines / 50);
  qtSink();
  std::vector<Case> on = {{"TORIX_LOG, area on", qtSink, OursLoop, {}, {}},
                          {"qCDebug, category on", qtSink, QtLoop, {}, {}}};
  for (int round = 0; round < rounds; ++round) {
    const double ours = NsPerLine(fewer, on[0].body);
    const double qt = NsPerLine(fewer, on[1].body);
    on[0].ns.push_back(ours);
    on[0].ratio.push_back(ours / qt);
    on[1].ns.push_back(qt);
  }
  Report(on, "switched on (into a handler that drops the line):");
  return 0;
}
