/*
 * Keeps a single page to return to in pageBeforeConnection, where -1 means none.
 */
#include "app/link/connection_page.h"

#include "app/app.h"

namespace torix {

void BringConnectionPageForward(App& app) {
  const int shown = app.ui.GetActiveTabPage(kMainTab);
  if (shown != kTabConnection) app.pageBeforeConnection = shown;
  app.ui.SetActiveTabPage(kMainTab, kTabConnection);
}

void ReturnFromConnectionPage(App& app) {
  const int page = app.pageBeforeConnection;
  // Cleared even if the user has left the connection page, so an old page cannot come back later.
  app.pageBeforeConnection = -1;
  if (page >= 0 && app.ui.GetActiveTabPage(kMainTab) == kTabConnection) {
    app.ui.SetActiveTabPage(kMainTab, page);
  }
}

void ForgetPageBeforeConnection(App& app) { app.pageBeforeConnection = -1; }

}  // namespace torix
