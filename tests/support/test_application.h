// The one QApplication of an end-to-end test program, and the program's
// layout for the tests that load its real panels.
#pragma once

#include <QApplication>
#include <cstdlib>
#include <string>

#include "app/window_files.h"

namespace torix::testing {

// It outlives every widget the tests make, so it is never destroyed.
inline QApplication& Application() {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "torix-e2e-test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// The layout in the source tree; TORIX_SOURCE_DIR names another tree.
inline std::string LayoutPath() {
  const char* source = std::getenv("TORIX_SOURCE_DIR");
  return std::string(source ? source : TORIX_TEST_SOURCE_DIR) + "/ui/" + kLayoutFile;
}

}  // namespace torix::testing
