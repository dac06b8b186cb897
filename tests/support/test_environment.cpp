// Gives every test the build's paths and the offscreen Qt platform through
// the environment (the test runner's per-test environment cannot carry more
// than one variable through test discovery). Set variables win.
#include <cstdlib>

namespace {

struct TestEnvironment {
  TestEnvironment() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("TORIX_BIN_DIR", TORIX_TEST_BIN_DIR, 0);
    setenv("TORIX_SOURCE_DIR", TORIX_TEST_SOURCE_DIR, 0);
  }
};

const TestEnvironment kEnvironment;

}  // namespace
