#include <gtest/gtest.h>

#include "monitor/link_loss.h"
#include "link/link_session.h"

namespace torix {
namespace {

TEST(LinkLoss, TheLogLineSaysWhatHappenedToTheSensor) {
  struct Case {
    uint16_t transport;
    int32_t tcpConnected;
    const char* exchangeText;
    const char* expected;
  };
  const Case cases[] = {
      // The sensor's close arrives before the exchange gives up with its time-out.
      {kTcp, 0, "TIMEOUT!", "Connection closed by the sensor"},
      {kTcp, 1, "TIMEOUT!", "No answer from the sensor for 2 s"},
      {kRs232, 0, "TIMEOUT!", "No answer from the sensor for 1.5 s"},
      {kRs232, 0, "TIMEOUT! COMM ERROR: INPUT LOST!",
       "No answer from the sensor for 1.5 s - COMM ERROR: INPUT LOST!"},
      {kRs232, 0, "ATTENTION! RECEIVED HEADER FRAME IS INCORRECT!",
       "Bad reply from the sensor: ATTENTION! RECEIVED HEADER FRAME IS INCORRECT!"},
      {kTcp, 1, "INVALIDE ORDER NUMBER!", "Bad reply from the sensor: INVALIDE ORDER NUMBER!"},
      // An error reply with an unknown code leaves no text of its own.
      {kRs232, 0, "", "The sensor's reply was refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exchangeText);
    EXPECT_EQ(DescribeLinkLoss(c.transport, c.tcpConnected, c.exchangeText), c.expected);
  }
}

}  // namespace
}  // namespace torix
