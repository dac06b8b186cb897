// The request side of the paced serial line: when each byte a client wrote
// has reached the simulated sensor.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "sim/server/wire_pacing.h"

namespace torix::sim {
namespace {

constexpr double kByte115200 = 10.0 / 115200;  // 86.8 µs
constexpr double kByte9600 = 10.0 / 9600;

std::vector<double> Arrivals(WireInput& in) {
  std::vector<double> at;
  while (!in.Empty()) at.push_back(in.Pop().arrivesAt);
  return at;
}

TEST(WireInput, EachByteTakesTenBitTimesAfterTheOneBefore) {
  struct Case {
    const char* name;
    // Appends of (byte count, baud, time); then the arrival of every byte.
    std::vector<std::tuple<size_t, int, double>> appends;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {"idle wire starts at the write", {{3, 115200, 1.0}},
       {1.0 + kByte115200, 1.0 + 2 * kByte115200, 1.0 + 3 * kByte115200}},
      {"a second write queues behind the first", {{2, 9600, 0.0}, {1, 9600, 0.0001}},
       {kByte9600, 2 * kByte9600, 3 * kByte9600}},
      {"a write after the wire went quiet banks no time", {{1, 9600, 0.0}, {1, 9600, 0.5}},
       {kByte9600, 0.5 + kByte9600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WireInput in;
    const uint8_t bytes[8] = {0x55, 1, 2, 3, 4, 5, 6, 7};
    for (const auto& [count, baud, now] : c.appends) in.Append(bytes, count, baud, now);
    const std::vector<double> got = Arrivals(in);
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-12) << i;
  }
}

TEST(WireInput, BytesKeepTheirOrderAndValues) {
  WireInput in;
  const uint8_t bytes[3] = {0x55, 0x05, 0xAA};
  in.Append(bytes, 3, 115200, 0.0);
  EXPECT_NEAR(in.NextArrival(), kByte115200, 1e-12);
  for (uint8_t b : bytes) EXPECT_EQ(in.Pop().value, b);
  EXPECT_TRUE(in.Empty());
}

}  // namespace
}  // namespace torix::sim
