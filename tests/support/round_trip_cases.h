// Parameter sets that must come back from the window unchanged: every field
// at the edges of what the repair lets through, and values between the items
// of a drop-down. Played through ParaToGui and then ParaFromGui on the
// headless platform and on the Qt platform.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/params/para_gui.h"
#include "params/parameter_repair.h"
#include "protocol/parameter_set.h"

namespace torix::testing {

struct RoundTripCase {
  std::string name;
  std::function<void(ParameterSet&)> change;
};

// A set whose fields do not steer each other: a dimmable LED, tolerances by
// hand, the fixed threshold, an exposure the normal CCD mode allows.
inline ParameterSet RoundTripBase() {
  ParameterSet s;
  s.ledSource = 1;
  s.exposureTime = 2000;
  return s;
}

inline std::vector<RoundTripCase> RoundTripCases() {
  std::vector<RoundTripCase> cases;
  const auto field = [&](const char* name, uint16_t ParameterSet::*member,
                         std::initializer_list<uint16_t> values) {
    for (uint16_t v : values) {
      cases.push_back({std::string(name) + " " + std::to_string(v),
                       [member, v](ParameterSet& s) { s.*member = v; }});
    }
  };
  // Pixel fields on a 1024-pixel line.
  field("power", &ParameterSet::power, {0, 1, 999, 1000});
  field("powerMode", &ParameterSet::powerMode, {0, 1, 2});
  field("backgroundMode", &ParameterSet::backgroundMode, {0, 1});
  field("polarity", &ParameterSet::polarity, {0, 1});
  field("evalMode", &ParameterSet::evalMode, {0, 2, 4});
  field("evalBegin", &ParameterSet::evalBegin, {0, 1, 1024});
  field("evalEnd", &ParameterSet::evalEnd, {1, 1024});
  field("teachValue", &ParameterSet::teachValue, {0, 1024, 65535});
  field("upperTolerance", &ParameterSet::upperTolerance, {1, 1024});
  field("lowerTolerance", &ParameterSet::lowerTolerance, {1, 1024, 65535});
  field("average", &ParameterSet::average, {0, 1, 3, 100, 256});
  field("extTriggerMode", &ParameterSet::extTriggerMode, {0, 5});
  field("analogMode", &ParameterSet::analogMode, {0, 7});
  field("ccdOpMode", &ParameterSet::ccdOpMode, {0, 1, 2, 3, 65535});
  field("hardwareMode", &ParameterSet::hardwareMode, {0, 3});
  field("videoThdMode", &ParameterSet::videoThdMode, {0, 1});
  field("videoThdFix", &ParameterSet::videoThdFix, {10, 95, 200, 950});
  field("videoThdAuto", &ParameterSet::videoThdAuto, {10, 950});
  field("rs232Mode", &ParameterSet::rs232Mode, {0, 4});
  field("rs232Baudrate", &ParameterSet::rs232Baudrate, {0, 4});
  field("filterType", &ParameterSet::filterType, {0, 1, 3, 63, 64});
  field("analogZoomMode", &ParameterSet::analogZoomMode, {0, 3, 5, 65535});
  field("intTriggerMode", &ParameterSet::intTriggerMode, {0, 2});
  field("triggerPixel", &ParameterSet::triggerPixel, {0, 1024});
  field("outputMode", &ParameterSet::outputMode, {0, 1});
  // Whole tenths of a millisecond from the normal mode's 1.4 ms up.
  field("exposureTime", &ParameterSet::exposureTime, {1400, 2300, 10000});
  field("toleranceMode", &ParameterSet::toleranceMode, {0, 1, 60});
  field("ledSource", &ParameterSet::ledSource, {1, 2});
  for (uint32_t slope : {0u, 1u, 2048000u, 2048001u, 0xFFFFFFFFu}) {
    cases.push_back({"umSlope " + std::to_string(slope), [slope](ParameterSet& s) { s.umSlope = slope; }});
  }
  // Fields that steer each other, in combinations a sensor may hold.
  const auto combo = [&](const char* name, std::function<void(ParameterSet&)> change) {
    cases.push_back({name, std::move(change)});
  };
  combo("faster CCD mode with its short exposure", [](ParameterSet& s) {
    s.ccdOpMode = 1;
    s.exposureTime = 700;
  });
  combo("fastest CCD mode with its shortest exposure", [](ParameterSet& s) {
    s.ccdOpMode = 2;
    s.exposureTime = 400;
  });
  combo("external light asking for dynamic power", [](ParameterSet& s) {
    s.ledSource = 0;
    s.powerMode = 1;
  });
  combo("switched LED, on", [](ParameterSet& s) {
    s.ledSource = 3;
    s.power = 1000;
    s.backgroundMode = 0;
  });
  combo("switched LED, off", [](ParameterSet& s) {
    s.ledSource = 3;
    s.power = 0;
    s.backgroundMode = 0;
  });
  combo("automatic threshold", [](ParameterSet& s) {
    s.videoThdMode = 1;
    s.videoThdFix = 950;
    s.videoThdAuto = 10;
  });
  combo("tolerances locked by the housing controls", [](ParameterSet& s) {
    s.hardwareMode = 1;
    s.upperTolerance = 7;
    s.lowerTolerance = 9;
  });
  return cases;
}

// What the identification learns about a 1024-pixel camera.
inline void IdentifyRoundTripSensor(App& app) {
  app.sensor.identity.hw.pixelCount = 1024;
  app.sensor.identity.videoFullScale = 1024;
  app.sensor.identity.minExposureMs = 1.4;
  app.sensor.identity.mmDecimals = 2;
  for (size_t i = 0; i < app.sensor.identity.pixelAxis.size(); ++i) app.sensor.identity.pixelAxis[i] = 4.0 * i;
}

// Shows each set and reads it back; what the repair leaves alone must come
// back byte for byte.
inline void PlayRoundTrips(App& app) {
  for (const RoundTripCase& c : RoundTripCases()) {
    SCOPED_TRACE(c.name);
    ParameterSet sent = RoundTripBase();
    c.change(sent);
    ParameterSet repaired = sent;
    RepairParameterSet(repaired, app.sensor.identity.hw.pixelCount);
    ASSERT_EQ(EncodeParameterSet(repaired), EncodeParameterSet(sent)) << "the repair changes it";

    app.sensor.params.set = sent;
    ParaToGui(app.sensor, app.ui);
    // Only the controls carry the set over, except the threshold the slider
    // does not show: that one stays in the set.
    ParameterSet cleared{};
    if (sent.videoThdMode == 0) {
      cleared.videoThdAuto = sent.videoThdAuto;
    } else {
      cleared.videoThdFix = sent.videoThdFix;
    }
    app.sensor.params.set = cleared;
    ParaFromGui(app.sensor, app.ui);
    const auto expected = EncodeParameterSet(sent);
    const auto got = EncodeParameterSet(app.sensor.params.set);
    for (size_t i = 0; i < expected.size(); i += 2) {
      EXPECT_EQ(got[i] | got[i + 1] << 8, expected[i] | expected[i + 1] << 8)
          << "16-bit word at offset " << i;
    }
  }
}

}  // namespace torix::testing
