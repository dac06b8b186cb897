#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QString>

#include "command_line/log_categories.h"

namespace torix {
namespace {

// Declared as our areas declare theirs: quiet below warnings until switched on.
Q_LOGGING_CATEGORY(lcLink, "torix.link", QtWarningMsg)
Q_LOGGING_CATEGORY(lcQueue, "torix.gateway.queue", QtWarningMsg)
Q_LOGGING_CATEGORY(lcIdentify, "torix.identify", QtWarningMsg)
Q_LOGGING_CATEGORY(lcInfoNamed, "torix.gateway.info", QtWarningMsg)

TEST(LogCategories, ListBecomesRulesForEveryLevel) {
  QString rules;
  ASSERT_EQ(LogCategoryRules(" torix.link , torix.gateway.*", &rules), std::nullopt);
  EXPECT_EQ(rules,
            "torix.link.debug=true\ntorix.link.info=true\ntorix.link.warning=true\n"
            "torix.link.critical=true\ntorix.gateway.*.debug=true\ntorix.gateway.*.info=true\n"
            "torix.gateway.*.warning=true\ntorix.gateway.*.critical=true\n");
}

TEST(LogCategories, BadListsAreRefusedWithTheReason) {
  const struct {
    const char* list;
    const char* reason;
  } cases[] = {
      {"", "--log-categories: an empty category name"},
      {"torix.link,", "--log-categories: an empty category name"},
      {"torix.*.queue", "--log-categories: 'torix.*.queue': a * stands only at the start or the end of a name"},
      // A list must not smuggle in rules of its own.
      {"torix.link=false", "--log-categories: 'torix.link=false': a category name is made of letters, digits, '.', '_' and '-'"},
      {"a;*.debug", "--log-categories: 'a;*.debug': a category name is made of letters, digits, '.', '_' and '-'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    QString rules = "untouched";
    EXPECT_EQ(LogCategoryRules(c.list, &rules), std::optional<std::string>(c.reason));
    EXPECT_EQ(rules, "untouched");
  }
}

TEST(LogCategories, SwitchesOnExactlyTheNamedCategories) {
  EXPECT_FALSE(lcLink().isDebugEnabled());
  ASSERT_EQ(SwitchOnLogCategories("torix.link,torix.gateway.*"), std::nullopt);
  EXPECT_TRUE(lcLink().isDebugEnabled());
  EXPECT_TRUE(lcLink().isInfoEnabled());
  EXPECT_TRUE(lcQueue().isDebugEnabled());
  EXPECT_FALSE(lcIdentify().isDebugEnabled());
  // A name that ends like a level is still a category of its own.
  ASSERT_EQ(SwitchOnLogCategories("torix.gateway.info"), std::nullopt);
  EXPECT_TRUE(lcInfoNamed().isDebugEnabled());
  EXPECT_FALSE(lcLink().isDebugEnabled());  // each call says the whole list
  // A refused list changes nothing.
  EXPECT_NE(SwitchOnLogCategories("torix.*.x"), std::nullopt);
  EXPECT_TRUE(lcInfoNamed().isDebugEnabled());
}

}  // namespace
}  // namespace torix
