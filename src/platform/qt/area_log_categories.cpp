/*
 * Routes the core's area log lines into Qt logging: a sink registered with the core looks up each
 * line's category, which decides whether it is enabled and carries its text.
 */
#include "platform/qt/area_log_categories.h"

#include <QString>

#include "platform/qt/link_log.h"

// Named where the core names its areas; the link's frames have theirs
// already.
Q_LOGGING_CATEGORY(lcTorixIdentify, torix::LogAreaName(torix::LogArea::Identify), QtInfoMsg)
Q_LOGGING_CATEGORY(lcTorixLoop, torix::LogAreaName(torix::LogArea::Loop), QtInfoMsg)
Q_LOGGING_CATEGORY(lcTorixParams, torix::LogAreaName(torix::LogArea::Params), QtInfoMsg)
Q_LOGGING_CATEGORY(lcTorixCalib, torix::LogAreaName(torix::LogArea::Calib), QtInfoMsg)
Q_LOGGING_CATEGORY(lcTorixRecorder, torix::LogAreaName(torix::LogArea::Recorder), QtInfoMsg)

namespace torix {
namespace {

class QtCategorySink final : public AreaLogSink {
 public:
  bool Enabled(LogArea area) const override { return AreaCategory(area).isDebugEnabled(); }
  void Write(LogArea area, std::string_view line) override {
    // The view need not end in a zero byte, so its length goes along; noquote keeps QDebug from
    // wrapping the string in quotation marks.
    QMessageLogger(nullptr, 0, nullptr).debug(AreaCategory(area)).noquote()
        << QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
  }
};

}  // namespace

const QLoggingCategory& AreaCategory(LogArea area) {
  switch (area) {
    case LogArea::Link: return lcTorixLink();
    case LogArea::Identify: return lcTorixIdentify();
    case LogArea::Loop: return lcTorixLoop();
    case LogArea::Params: return lcTorixParams();
    case LogArea::Calib: return lcTorixCalib();
    case LogArea::Recorder: return lcTorixRecorder();
  }
  // Reached only by a value outside the cases above, which then logs under the link's category.
  return lcTorixLink();
}

void LogAreasToQtCategories() {
  // Static, so the registered pointer outlives this call; repeated calls pass the same address.
  static QtCategorySink sink;
  SetAreaLogSink(&sink);
}

}  // namespace torix
