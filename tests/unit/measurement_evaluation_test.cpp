/*
 * Checks the arithmetic that turns a measurement frame and the parameters into what is shown: scan
 * rate, clipped setpoint and tolerances, input lamps, analog value, position, verdict and position
 * bar. The functions take their input as arguments and return plain values, so each test is a
 * table of cases. The verdict test chains three of them: TolerancesFor picks the pair,
 * ClippedLimits applies it to the setpoint and WithinLimits judges the value.
 */
#include <gtest/gtest.h>

#include "monitor/measurement_evaluation.h"
#include "protocol/measurement_frame.h"

namespace torix {
namespace {

TEST(MeasurementEvaluation, ScanRate) {
  // The rate is 1000000 divided by the cycle. Up to 10 it keeps a decimal, and 150000 gives 6.67
  // unrounded; above that it is a whole number, so 1500 gives 666.67 and then 667.
  struct Case { uint32_t cycle; double rate; int decimals; };
  const Case cases[] = {
      {100000, 10.0, 1},  // exactly 10 Hz keeps its decimal
      {50000, 20.0, 0},
      {150000, 1000000.0 / 150000, 1},
      {1500, 667.0, 0},   // rounded to the nearest
      {0, 0.0, 1},        // no cycle time: no rate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cycle);
    const ScanRate r = ScanRateOf(c.cycle);
    EXPECT_DOUBLE_EQ(r.value, c.rate);
    EXPECT_EQ(r.decimals, c.decimals);
  }
}

TEST(MeasurementEvaluation, SetpointAndToleranceClipping) {
  // The raw word is read as a signed 16-bit number and then clipped: the setpoint to 1 to 1024, a
  // tolerance to 1024 and to the lowest value passed as the last argument. So 0xFFFF is -1 and
  // gives 1, 0 and 1.
  struct Case { uint16_t raw; int ref; int tol; int rollTol; };
  const Case cases[] = {
      {0, 1, 0, 1},         {0xFFFF, 1, 0, 1},  // -1 read as signed
      {1, 1, 1, 1},         {1023, 1023, 1023, 1023},
      {1024, 1024, 1024, 1024}, {30000, 1024, 1024, 1024},
      {0x8000, 1, 0, 1},    // the most negative
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(ClipSetpoint(c.raw, 1024), c.ref);
    EXPECT_EQ(ClipTolerance(c.raw, 1024, 0), c.tol);
    EXPECT_EQ(ClipTolerance(c.raw, 1024, 1), c.rollTol);
  }
}

TEST(MeasurementEvaluation, InputLamps) {
  // When changes is false the lamps stay as they are, and the three flags after it are not looked
  // at. State 4 depends on hw: with 1 it lights in1 and the button, with 0 it changes nothing.
  struct Case { uint16_t state; uint16_t hw; bool changes; bool in0; bool in1; bool button; };
  const Case cases[] = {
      {0, 1, true, false, false, false}, {1, 1, true, true, false, false},
      {2, 1, true, false, true, false},  {3, 1, true, true, true, false},
      {4, 1, true, false, true, true},   {4, 0, false, false, false, false},
      {5, 1, true, false, false, false}, {6, 0, true, false, true, false},
      {7, 1, true, false, false, false}, {400, 1, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.state << "/" << c.hw);
    const auto lamps = LampsFor(c.state, c.hw);
    ASSERT_EQ(lamps.has_value(), c.changes);
    // There is nothing to look into when no change was expected; reading an empty optional would
    // be undefined.
    if (!lamps) continue;
    EXPECT_EQ(lamps->in0, c.in0);
    EXPECT_EQ(lamps->in1, c.in1);
    EXPECT_EQ(lamps->button, c.button);
  }
}

TEST(MeasurementEvaluation, AnalogValueAndPosition) {
  MeasurementFrame f;
  f.measValue = 170;
  f.maxValue = 200;
  f.minValue = 150;
  EXPECT_EQ(AnalogOutputValue(f, 0), 170);
  EXPECT_EQ(AnalogOutputValue(f, 1), 200);
  EXPECT_EQ(AnalogOutputValue(f, 2), 150);
  // Mode 3 is the maximum less the minimum, 200 - 150.
  EXPECT_EQ(AnalogOutputValue(f, 3), 50);
  // An unknown mode falls back to the measured value.
  EXPECT_EQ(AnalogOutputValue(f, 9), 170);
  f.maxValue = 100;
  EXPECT_EQ(AnalogOutputValue(f, 3), -50);  // a signed difference

  f.leftEdge = 301;
  f.rightEdge = 600;
  EXPECT_EQ(PositionOf(f, 0), 301);
  EXPECT_EQ(PositionOf(f, 1), 600);
  // The centre of 301 and 600 is 901 / 2, which is cut to 450.
  EXPECT_EQ(PositionOf(f, 2), 450);  // integer division
  f.leftEdge = 0;
  EXPECT_EQ(PositionOf(f, 3), 1);  // no centre without both edges
}

TEST(MeasurementEvaluation, VerdictAtTheLimits) {
  ParameterSet manual;
  // Mode 0 takes the two tolerances from the set, so the 99 passed as the sensor's own must have
  // no effect. The limits around 500 are then 480 and 510, both still good.
  manual.toleranceMode = 0;
  manual.upperTolerance = 10;
  manual.lowerTolerance = 20;
  ParameterSet bySensor = manual;
  // Mode 1 uses the sensor's value on both sides and ignores the 10 and 20 copied from manual: 30
  // around 500 allows 530.
  bySensor.toleranceMode = 1;
  struct Case { const ParameterSet* set; int sensorTol; int ref; int value; bool good; };
  const Case cases[] = {
      {&manual, 99, 500, 510, true},  {&manual, 99, 500, 511, false},
      {&manual, 99, 500, 480, true},  {&manual, 99, 500, 479, false},
      // The high limit beyond the line is clipped to its last inside pixel.
      {&manual, 0, 1020, 1023, true}, {&manual, 0, 1020, 1024, false},
      // The low limit never goes below pixel 1.
      {&manual, 0, 5, 1, true},       {&manual, 0, 5, 0, false},
      // The sensor's own tolerance of 0: only the setpoint itself is good.
      {&bySensor, 0, 500, 500, true}, {&bySensor, 0, 500, 501, false},
      {&bySensor, 0, 500, 499, false}, {&bySensor, 30, 500, 530, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ref << " " << c.value);
    const TolerancePair pair = TolerancesFor(*c.set, c.sensorTol);
    // Clipping comes before the judgement: 1020 + 10 would allow 1030 but ends at 1023, and 5 - 20
    // is raised to 1.
    EXPECT_EQ(WithinLimits(c.value, ClippedLimits(c.ref, pair, 1024)), c.good);
  }
}

TEST(MeasurementEvaluation, PositionBarShadowAndCursor) {
  // Cursor positions are held between 10 and 1000, the second and third numbers here.
  const LineGeometry line{1024, 10, 1000};
  struct Case {
    uint16_t edges, left, right, side1, side2, evalMode;
    double cursor;
    // Empty when the frame has no edge.
    std::optional<BarSpan> shadow;
  };
  const Case cases[] = {
      {1, 300, 0, 10, 20, 0, 300, BarSpan{300, 1000}},  // shadow right of the edge
      {1, 300, 0, 20, 10, 0, 300, BarSpan{1, 300}},     // and left of it
      {1, 300, 0, 15, 15, 0, 300, BarSpan{1, 300}},
      {2, 400, 600, 0, 0, 3, 500, BarSpan{400, 600}},
      {0, 0, 0, 0, 0, 3, 10, std::nullopt},              // centre 1, clipped to minPixel
      {2, 5, 700, 0, 0, 0, 10, BarSpan{5, 700}},
      {2, 900, 1010, 0, 0, 1, 1000, BarSpan{900, 1010}},  // clipped to maxPixel
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.edges << " " << c.left << " " << c.side1);
    MeasurementFrame f;
    f.edgeCount = c.edges;
    f.leftEdge = c.left;
    f.rightEdge = c.right;
    f.sideTest1 = c.side1;
    f.sideTest2 = c.side2;
    // With one edge the smaller side value decides: 10 against 20 puts the shadow from the edge up
    // to 1000, otherwise it runs from 1 to the edge. With two edges it keeps both positions as
    // measured, even 5 or 1010, where the cursor is clipped.
    const PositionBar bar = BuildPositionBar(f, c.evalMode, 500, {10, 10}, line);
    EXPECT_EQ(bar.cursor, c.cursor);
    EXPECT_EQ(bar.shadow, c.shadow);
  }
}

TEST(MeasurementEvaluation, PositionBarToleranceBands) {
  // Wider limits than in the test above, so that they do not hide the clipping of the bands.
  const LineGeometry line{1024, 1, 1024};
  MeasurementFrame twoEdges;
  twoEdges.edgeCount = 2;
  twoEdges.leftEdge = 400;
  twoEdges.rightEdge = 600;
  struct Case {
    uint16_t evalMode;
    int ref, up, lo;
    int bands;
    // With one band the second span is left empty and not compared.
    BarSpan first, second;
  };
  const Case cases[] = {
      {1, 500, 10, 20, 1, {480, 510}, {}},
      {1, 5, 10, 10, 1, {1, 15}, {}},          // a start below 0 becomes 1
      {1, 10, 10, 10, 1, {0, 20}, {}},         // 0 itself stays
      {1, 1020, 10, 10, 1, {1010, 1024}, {}},  // an end past the last inside pixel
      // Width: one band at each edge, half the tolerances each side.
      {2, 200, 10, 20, 2, {395, 410}, {590, 605}},
      {2, 201, 11, 21, 2, {395, 410}, {590, 605}},  // halves truncate
      {2, 1000, 10, 10, 2, {1, 5}, {995, 1005}},    // left clipped, right not
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.evalMode << " " << c.ref);
    // In mode 2 the bands lie around the edges expected for the width, centred between the
    // measured ones. For 400 and 600 the centre is 500, and a setpoint of 200 expects edges at 400
    // and 600. The left band reaches half the upper tolerance outwards and half the lower inwards,
    // 400 - 5 to 400 + 10; the right one mirrors it, 590 to 605.
    const PositionBar bar = BuildPositionBar(twoEdges, c.evalMode, c.ref, {c.up, c.lo}, line);
    ASSERT_EQ(bar.bands, c.bands);
    EXPECT_EQ(bar.band[0], c.first);
    if (c.bands == 2) {
      EXPECT_EQ(bar.band[1], c.second);
    }
  }
  MeasurementFrame none;
  // A width band needs measured edges to lie around, so there is none here. Mode 1 below needs
  // just the setpoint.
  EXPECT_EQ(BuildPositionBar(none, 2, 200, {10, 10}, line).bands, 0);
  EXPECT_EQ(BuildPositionBar(none, 1, 200, {10, 10}, line).bands, 1);
}

}  // namespace
}  // namespace torix
