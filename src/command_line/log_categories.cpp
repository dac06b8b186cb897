#include "command_line/log_categories.h"

#include <QLoggingCategory>
#include <QStringList>

namespace torix {
namespace {

// Characters a category name of ours is made of; anything else (`=`, `;`, a
// line break) would let the list write rules of its own.
bool IsNameCharacter(QChar c) {
  return c.isLetterOrNumber() || c == u'.' || c == u'_' || c == u'-';
}

std::optional<std::string> NameProblem(const QString& name) {
  if (name.isEmpty()) return "an empty category name";
  for (qsizetype i = 0; i < name.size(); ++i) {
    const QChar c = name[i];
    if (c == u'*') {
      // Qt matches a wildcard only as a prefix or suffix; one in the middle
      // would be ignored without a word.
      if (i != 0 && i != name.size() - 1) {
        return "'" + name.toStdString() + "': a * stands only at the start or the end of a name";
      }
    } else if (!IsNameCharacter(c)) {
      return "'" + name.toStdString() + "': a category name is made of letters, digits, '.', '_' and '-'";
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> LogCategoryRules(const QString& list, QString* rules) {
  QString made;
  for (const QString& part : list.split(u',')) {
    const QString name = part.trimmed();
    if (auto problem = NameProblem(name)) return "--log-categories: " + *problem;
    // Each level by name: a category whose own name ends in ".info" would
    // otherwise read as a rule for its parent's info level.
    for (const char* level : {"debug", "info", "warning", "critical"}) {
      made += name + u'.' + QLatin1String(level) + QStringLiteral("=true\n");
    }
  }
  *rules = made;
  return std::nullopt;
}

std::optional<std::string> SwitchOnLogCategories(const QString& list) {
  QString rules;
  if (auto problem = LogCategoryRules(list, &rules)) return problem;
  QLoggingCategory::setFilterRules(rules);
  return std::nullopt;
}

}  // namespace torix
