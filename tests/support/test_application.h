// The one QApplication of an end-to-end test program; it outlives every
// widget the tests make, so it is never destroyed.
#pragma once

#include <QApplication>

namespace torix::testing {

inline QApplication& Application() {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "torix-e2e-test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

}  // namespace torix::testing
