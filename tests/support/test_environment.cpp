// Gives every test the build's paths and the offscreen Qt platform through
// the environment (the test runner's per-test environment cannot carry more
// than one variable through test discovery). Set variables win.
// Temporary files go to a folder of the build tree: two build trees (a normal
// and a sanitizer build, or two checkouts) run the same tests at once, and a
// folder named after the test in /tmp would be shared between them.
#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace {

struct TestEnvironment {
  TestEnvironment() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("TORIX_BIN_DIR", TORIX_TEST_BIN_DIR, 0);
    setenv("TORIX_SOURCE_DIR", TORIX_TEST_SOURCE_DIR, 0);
    const std::string temporary = std::string(TORIX_TEST_BIN_DIR) + "/../test-tmp/";
    mkdir(temporary.c_str(), 0700);
    setenv("TEST_TMPDIR", temporary.c_str(), 0);
  }
};

const TestEnvironment kEnvironment;

}  // namespace
