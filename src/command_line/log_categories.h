// --log-categories: logging categories a service engineer switches on from the
// command line, beside what QT_LOGGING_RULES already says.
#pragma once

#include <QString>

#include <optional>
#include <string>

namespace torix {

// "torix.link,torix.gateway.*" as Qt filter rules that switch each named
// category on from debug up; a `*` may stand at the start or the end of a
// name. Gives the reason a list is refused instead.
std::optional<std::string> LogCategoryRules(const QString& list, QString* rules);

// Installs those rules for the whole process (QT_LOGGING_RULES keeps the last
// word on a category it names itself).
std::optional<std::string> SwitchOnLogCategories(const QString& list);

}  // namespace torix
