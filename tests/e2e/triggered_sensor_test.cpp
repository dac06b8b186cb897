// A sensor in its triggered output mode sends a measurement frame at every
// IN0 trigger, unasked, also while the program identifies it. The real
// torix-sim program with a fast trigger, the program's link on the Qt
// platform, and torix-cli: every identification succeeds, and the triggered
// recording still takes those frames.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/program_process.h"
#include "support/window_identifications.h"

namespace torix {
namespace {

namespace fs = std::filesystem;

constexpr int kIdentifications = 100;

class TriggeredSensor : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(port_, 0) << sim_.FirstLine(); }

  // A trigger every millisecond: a frame lands in nearly every exchange.
  testing::SimProgram sim_{{"--rs232-mode", "1", "--trigger-period", "0.001"}};
  uint16_t port_ = sim_.Port();
};

TEST_F(TriggeredSensor, EveryIdentificationOverTcpSucceeds) {
  const testing::Identifications result =
      testing::IdentifyRepeatedly("torix-triggered", port_, kIdentifications);
  EXPECT_EQ(result.failures, 0) << result.firstFailure;
  EXPECT_EQ(result.rs232Mode, 1);
}

// torix-cli identifies the same sensor and records its triggered frames.
TEST_F(TriggeredSensor, TheCliIdentifiesAndRecordsTriggeredFrames) {
  const fs::path dir = fs::temp_directory_path() / ("torix-triggered-cli-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string tcp = sim_.Tcp();
  for (int run = 0; run < 3; ++run) {
    const testing::Outcome identify =
        testing::Run("torix-cli", {"--tcp", tcp, "identify"}, dir / "identify.txt");
    ASSERT_EQ(identify.code, 0) << identify.err;
    EXPECT_NE(identify.out.find("serial_number: 1234\n"), std::string::npos);
  }
  const std::string record = (dir / "rec.dat").string();
  const testing::Outcome recorded = testing::Run(
      "torix-cli", {"--tcp", tcp, "record", record, "--triggered", "--count", "50"},
      dir / "record.txt");
  ASSERT_EQ(recorded.code, 0) << recorded.err;
  EXPECT_EQ(recorded.err, "Data-Recorder completed successfully! (50 samples)\n");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace torix
