// The core's areas as Qt logging categories: debug level, off unless the
// rules switch them on (QT_LOGGING_RULES="torix.identify.debug=true").
#pragma once

#include <QLoggingCategory>

#include "platform/area_log.h"

namespace torix {

const QLoggingCategory& AreaCategory(LogArea area);

// Points the core's lines at the categories; idempotent, any thread.
void LogAreasToQtCategories();

}  // namespace torix
