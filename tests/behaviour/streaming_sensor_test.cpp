// A sensor left in a streaming output mode sends its 3-byte values by itself,
// in front of every reply, the first one included. The window connects to it
// over either transport, identifies it, says why the recorder is dimmed, and
// Send takes mode 0 back to the sensor, which ends the stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/params/control_couplings.h"
#include "protocol/commands.h"
#include "connection/identification.h"
#include "tests/behaviour/link_rig.h"

namespace torix::testing {
namespace {

const char* const kRecorderControls[] = {"NUMinctime", "NUMsample", "CBTNStartRecord",
                                         "PICBTNrecfile", "StopRecordButton"};

// The echo requests the program wrote to the sensor.
size_t Echoes(const std::vector<std::vector<uint8_t>>& writes) {
  const auto echo = MakeFrame(cmd::kEcho, 0);
  return static_cast<size_t>(std::count(writes.begin(), writes.end(), echo));
}

TEST(StreamingSensor, IsIdentifiedShownAndSetBackToAnsweringOnly) {
  for (const TransportKind transport : {kRs232, kTcp}) {
    for (const uint16_t mode : {3, 4}) {
      SCOPED_TRACE(std::string(transport == kTcp ? "TCP" : "RS-232") + " mode " + std::to_string(mode));
      sim::SensorConfig config;
      config.ram.rs232Mode = mode;
      LinkRig rig(config);
      if (transport == kTcp) {
        rig.ChooseTcp(kSensorAddress, std::to_string(kSensorPort));
      } else {
        rig.ChooseSerial(1, 4);
      }
      rig.ui.Click("CBTNTryToConnect");
      EXPECT_EQ(rig.app.identity.sensorUnusable, 0);
      EXPECT_EQ(rig.Status(), "TORIX-CAM.V4   17.03.2016");
      EXPECT_TRUE(rig.app.params.sensorSetRead);
      EXPECT_TRUE(rig.app.link.HeardStream());

      EXPECT_EQ(rig.ui.GetCtrlInt("DROPrs232mode"), mode);
      for (const char* c : kRecorderControls) EXPECT_TRUE(rig.Dimmed(c)) << c;
      EXPECT_EQ(rig.ui.GetCtrlText("recorderStatus"), kTextNoRecordingInStream);
      EXPECT_NE(rig.ui.GetCtrlAttrText("recorderStatus", Attr::Tooltip).find("STATIC(REC)"),
                std::string::npos);

      rig.ui.SetCtrlInt("DROPrs232mode", 0);
      ASSERT_TRUE(rig.ui.Fire("DROPrs232mode", Event::ValueChanged));
      for (const char* c : kRecorderControls) EXPECT_FALSE(rig.Dimmed(c)) << c;
      EXPECT_EQ(rig.ui.GetCtrlText("recorderStatus"), "");
      rig.ui.Click("BTNSend");  // to RAM, the target the window starts with
      EXPECT_EQ(rig.Status(), "Transmission successful - Line Ok!");
      EXPECT_EQ(rig.sensor.Config().ram.rs232Mode, 0);

      // The sensor now only answers: a Get reads the mode back.
      rig.ui.Click("BTNGet");
      EXPECT_EQ(rig.Status(), "Parameter-frame received! - Line Ok!");
      EXPECT_EQ(rig.ui.GetCtrlInt("DROPrs232mode"), 0);
    }
  }
}

// The stream may begin only after the link opened, so its values come in
// front of the first echo before anything was heard: the echo is asked once
// more. A sensor that only answers with a damaged echo gets no second one.
TEST(StreamingSensor, TheEchoIsAskedAgainOnlyWhenTheSensorGoesOnSending) {
  struct Case {
    const char* name;
    uint16_t mode;
    sim::Fault echoFault;
    bool identified;
    size_t echoes;
  } const cases[] = {
      {"streaming from the first request", 3, sim::Fault::None, true, 2},
      {"answering only, damaged echo", 0, sim::Fault::GarbageBefore, false, 1},
      {"answering only, bad header checksum", 0, sim::Fault::BadHeaderCrc, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkRig rig;
    rig.OpenSerial();
    // Switched on as the echo arrives: nothing streamed before it.
    rig.sensor.Config().ram.rs232Mode = c.mode;
    rig.sensor.Config().scriptedFaults.push_back(c.echoFault);
    EXPECT_EQ(IdentifySensor(rig.app).ok(), c.identified)
        << rig.app.session.statusText;
    EXPECT_EQ(Echoes(rig.ui.Serial(1).writes), c.echoes);
    if (!c.identified) {
      EXPECT_EQ(rig.Status(), "read error - not sync byte 0x55!");
    }
  }
}

}  // namespace
}  // namespace torix::testing
