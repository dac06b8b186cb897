// The core's area log: a switched-off area builds nothing, a switched-on one
// writes one whole line with the thread's name in front.
#include "platform/area_log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "tests/support/captured_area_log.h"

namespace torix {
namespace {

using testing::CapturedAreaLog;

std::string Costly(int& calls) {
  ++calls;
  return "built";
}

TEST(AreaLog, AnAreaThatIsOffEvaluatesNothing) {
  int calls = 0;
  // No sink at all: the core's tests and the fuzz targets run this way.
  TORIX_LOG(Identify) << Costly(calls);
  {
    CapturedAreaLog log({LogArea::Loop});
    TORIX_LOG(Identify) << Costly(calls);
    TORIX_LOG(Loop) << Costly(calls);
    EXPECT_EQ(log.Lines(LogArea::Loop), std::vector<std::string>{"built"});
    EXPECT_EQ(log.Count(), 1u);
  }
  EXPECT_EQ(calls, 1);
  // The sink is gone with its scope: silent again.
  TORIX_LOG(Loop) << Costly(calls);
  EXPECT_EQ(calls, 1);
}

TEST(AreaLog, ValuesAreWrittenInTheCLocaleAndTheMacroKeepsAnElseBound) {
  CapturedAreaLog log({LogArea::Params});
  const uint8_t small = 7;  // a number, not a control character
  TORIX_LOG(Params) << "n=" << -12 << " u=" << small << " big=" << std::numeric_limits<uint64_t>::max()
                    << " x=" << 0.25 << " c=" << 'A' << " ok=" << true << ' ' << std::string("s");
  bool elseTaken = false;
  if (log.Count() == 0)
    TORIX_LOG(Params) << "never";
  else
    elseTaken = true;
  EXPECT_TRUE(elseTaken);
  EXPECT_EQ(log.Lines(LogArea::Params),
            std::vector<std::string>{"n=-12 u=7 big=18446744073709551615 x=0.25 c=A ok=yes s"});
}

TEST(AreaLog, AContextNamesTheLinesOfItsThreadUntilItEnds) {
  CapturedAreaLog log({LogArea::Link});
  {
    const AreaLogContext outer("sensor A");
    TORIX_LOG(Link) << "one";
    {
      const AreaLogContext inner("sensor B");
      TORIX_LOG(Link) << "two";
    }
    TORIX_LOG(Link) << "three";
  }
  TORIX_LOG(Link) << "four";
  EXPECT_EQ(log.Lines(LogArea::Link),
            (std::vector<std::string>{"sensor A: one", "sensor B: two", "sensor A: three", "four"}));
}

}  // namespace
}  // namespace torix
