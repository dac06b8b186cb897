// torix-cli study, the real program against the simulated sensor over
// loopback TCP: a still part, a moving one, no part, and too few measurements.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/server/sim_server.h"
#include "support/program_process.h"

namespace torix {
namespace {

namespace fs = std::filesystem;
using testing::Outcome;

// torix-cli with these words against a simulated sensor of this scene.
Outcome Study(const sim::SensorConfig& scene, const std::string& words) {
  sim::SimServerOptions options;
  options.log = [](const std::string&) {};
  sim::SimServer sensor(scene, options);
  // EXPECT, not ASSERT: a fatal assertion returns without a value, which a function returning
  // Outcome cannot compile.
  EXPECT_TRUE(sensor.Start()) << sensor.Error();
  // The process id keeps test programs running side by side out of each other's folder; calls
  // within one process reuse the name, so each call removes the folder before it returns.
  const fs::path dir = fs::temp_directory_path() / ("torix-study-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const Outcome run = testing::RunCliIn(
      dir, "--tcp 127.0.0.1:" + std::to_string(sensor.Port()) + " study " + words);
  fs::remove_all(dir);
  return run;
}

// With a period of 0 the part stays put, so each measurement reads the same 76.625.
sim::SensorConfig StillPart() {
  sim::SensorConfig scene;
  scene.objectPeriodS = 0.0;
  return scene;
}

TEST(CliStudy, AStillPartHasNoSpreadAndEveryValueIsReported) {
  const Outcome run = Study(StillPart(), "--reference 76.6 --tolerance 0.5 --count 25 --json");
  ASSERT_EQ(run.code, 0) << run.err;
  // The first value stands before the loop without a comma; the loop adds the other 24, making the
  // 25 of --count.
  std::string values = "[76.625";
  for (int i = 1; i < 25; ++i) values += ",76.625";
  // The bias is 76.625 - 76.6 in doubles: 76.6 has no exact binary form, hence the digits after
  // 0.025. With sigma 0 there is nothing to divide by, so cg and cgk are null.
  EXPECT_EQ(run.out,
            "{\"n\":25,\"reference\":76.6,\"tolerance\":0.5,\"mean\":76.625,\"sigma\":0,"
            "\"bias\":0.025000000000005684,\"cg\":null,\"cgk\":null,\"verdict\":\"no spread\","
            "\"values\":" + values + "]}\n");
}

TEST(CliStudy, AMovingPartIsNotCapable) {
  // The simulated part swings 150 pixels: far more than a tenth of 0.5 mm.
  const Outcome run = Study(sim::SensorConfig{}, "--reference 76.625 --tolerance 0.5 --interval 0.01");
  ASSERT_EQ(run.code, 0) << run.err;
  // No --count was given, so the 50 is the program's default.
  EXPECT_EQ(run.out.rfind("type-1 gauge study of 50 measurements\nreference  76.625000 mm\n", 0), 0u)
      << run.out;
  // Only the leading 0 is compared, as the spread depends on when each measurement catches the
  // swinging part.
  EXPECT_NE(run.out.find("\nCg         0."), std::string::npos) << run.out;
  EXPECT_TRUE(run.out.ends_with("\nverdict    not capable\n")) << run.out;
}

TEST(CliStudy, NoPartOrTooFewMeasurementsAreRefused) {
  sim::SensorConfig empty = StillPart();
  empty.objectPresent = false;
  Outcome run = Study(empty, "--reference 76.6 --tolerance 0.5");
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err,
            "torix-cli: study: no edge found at measurement 1 - is the reference part in the "
            "light path?\n");
  EXPECT_TRUE(run.out.empty());

  // One below the minimum; the still part above passes with exactly 25.
  run = Study(StillPart(), "--reference 76.6 --tolerance 0.5 --count 24");
  EXPECT_EQ(run.code, 2);
  EXPECT_EQ(run.err.rfind("torix-cli: study: a gauge study needs at least 25 measurements, not 24\n", 0), 0u)
      << run.err;
}

}  // namespace
}  // namespace torix
