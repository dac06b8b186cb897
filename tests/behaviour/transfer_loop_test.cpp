#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/monitor/loop_view.h"
#include "monitor/pending_requests.h"
#include "monitor/transfer_loop.h"
#include "protocol/commands.h"
#include "tests/behaviour/loop_rig.h"

namespace torix {
namespace {

constexpr const char* kRight = "Transmission successful  ---> Line Ok!";
constexpr const char* kLeft = "Transmission successful <---  Line Ok!";
constexpr const char* kStopped = "Data-Transfer Stopped!";

using testing::LoopRig;

TEST(TransferLoop, RunAlternatesItsTextsFeedsTheRollGraphAndStops) {
  LoopRig rig;
  rig.ui.SetCtrlText("statusLine", "");
  // The texts change once per screen frame.
  rig.WatchStatus(0.1);
  rig.Press("BTNStop", 0.1);
  rig.Run();

  ASSERT_GE(rig.texts.size(), 4u);
  for (size_t i = 0; i + 1 < rig.texts.size(); ++i) {
    EXPECT_EQ(rig.texts[i], i % 2 == 0 ? kRight : kLeft) << i;
  }
  EXPECT_EQ(rig.Status(), kStopped);
  EXPECT_EQ(rig.app.transfer.state, TransferState::Idle);
  EXPECT_TRUE(rig.Visible("GRAPHRaw"));
  EXPECT_TRUE(rig.Visible("TOGGButtonZoom"));
  EXPECT_FALSE(rig.Visible("GRAPHVideo"));
  EXPECT_FALSE(rig.Visible("TOGGButtonRaw"));
  for (const char* c : {"BTNRun", "BTNVideo", "BTNGet", "BTNStop", "BTNSend", "ButtonTeach"}) {
    EXPECT_FALSE(rig.Dimmed(c)) << c;
  }
  EXPECT_EQ(rig.Dimmed("CBTNSaveThreshold"), rig.ui.GetCtrlInt("DROPvthdmode") == 0);

  const auto& strip = rig.ui.Strip("GRAPHRaw");
  EXPECT_EQ(strip.traces, 6);
  EXPECT_EQ(strip.pointsPerScreen, 101);
  ASSERT_FALSE(strip.points[3].empty());
  // The newest value is the last point handed over, the sensor's value.
  EXPECT_EQ(strip.points[3].back(), rig.app.measurement.measValue);
  EXPECT_GT(rig.app.measurement.measValue, 0);
  for (uint8_t c : rig.Commands()) EXPECT_EQ(c, cmd::kMeasurement);
}

// Cycles shorter than a screen frame: every cycle goes into the records, the
// statistics and the roll history, the indicators are written once a frame,
// and after Stop they show the last cycle.
TEST(TransferLoop, IndicatorsAreWrittenOncePerFrameYetEveryCycleIsKept) {
  using Kind = headless::GraphOp::Kind;
  struct Case {
    const char* name;
    bool video;
    double replyLatencyS;
    const char* drawnGraph;  // one of these operations per drawing
    Kind drawnOp;
  };
  for (const Case& c : {Case{"run", false, 0.005, "GRAPHRaw", Kind::StripPlot},
                        Case{"video", true, 0.002, "GRAPHVideo", Kind::Refresh}}) {
    SCOPED_TRACE(c.name);
    LoopRig rig;
    rig.ConnectTcp();
    rig.sensor.Config().replyLatencyS = c.replyLatencyS;
    rig.ui.ClearGraphLog();
    auto count = [&](const char* graph, Kind kind) {
      int n = 0;
      for (const auto& op : rig.ui.GraphLog()) n += op.graph == graph && op.kind == kind;
      return n;
    };
    // When the position bar (redrawn by every evaluation) and the loop's
    // graph were drawn, to the millisecond.
    std::vector<double> evaluatedAt, graphDrawnAt;
    constexpr double kRunS = 0.4;
    int evaluations = 0, drawings = 0;
    for (double t = 0.0005; t < kRunS; t += 0.001) {
      rig.ui.Post([&, t] {
        const int e = count("positionGraph", Kind::Delete);
        const int d = count(c.drawnGraph, c.drawnOp);
        if (e > evaluations) evaluatedAt.push_back(t);
        if (d > drawings) graphDrawnAt.push_back(t);
        EXPECT_LE(e - evaluations, 1) << t;
        EXPECT_LE(d - drawings, 1) << t;
        evaluations = e;
        drawings = d;
      }, t);
    }
    rig.Press("BTNStop", kRunS);
    c.video ? rig.Video() : rig.Run();

    const size_t requests = rig.ui.Tcp(rig.app.session.tcpHandle)->writes.size();
    const size_t cycles = c.video ? requests / 2 : requests;
    ASSERT_GT(cycles, 2 * kRunS / kScreenFrameS) << "cycles shorter than half a frame";
    for (const auto* at : {&evaluatedAt, &graphDrawnAt}) {
      ASSERT_GT(at->size(), 0.6 * kRunS / kScreenFrameS);
      for (size_t i = 1; i < at->size(); ++i) {
        EXPECT_GE((*at)[i] - (*at)[i - 1], kScreenFrameS - 0.0011) << i;
      }
    }
    // After Stop the window shows the last cycle, as if every cycle had been drawn.
    EXPECT_EQ(rig.Status(), kStopped);
    EXPECT_EQ(rig.ui.GetCtrlInt("measValuePixelDisplay"), rig.app.measurement.measValue);
    EXPECT_EQ(rig.ui.GetCtrlInt("NEDITTeach"), rig.app.measurement.reference);
    if (c.video) {
      const auto& plots = rig.ui.Graph("GRAPHVideo").plots;
      ASSERT_EQ(plots.size(), 2u);
      for (size_t i = 0; i < kVideoSamples; ++i) {
        EXPECT_EQ(plots[0].y[i], rig.app.params.videoSamples[i]) << i;
      }
      continue;
    }
    // Every cycle entered the roll history (it starts with zeros), and the
    // last screen handed to the chart is that history.
    const auto& history = rig.app.monitor.rollHistory;
    ASSERT_LT(cycles, kRollCycles);
    double sum = 0.0;
    for (size_t g = 0; g < kRollCycles; ++g) {
      const double value = history[g * kRollTraces + 3];
      EXPECT_EQ(value > 0.0, g >= kRollCycles - cycles) << g;
      sum += value;
    }
    const RunningStats& stats = rig.app.statistics.values;
    EXPECT_EQ(stats.count, cycles);
    EXPECT_NEAR(sum, stats.mean * static_cast<double>(cycles), 1e-6 * sum);
    EXPECT_EQ(history[kRollHistorySize - 3], rig.app.measurement.measValue);
    const auto& log = rig.ui.GraphLog();
    const auto lastScreen = std::find_if(log.rbegin(), log.rend(), [](const auto& op) {
      return op.graph == "GRAPHRaw" && op.kind == Kind::StripPlot;
    });
    ASSERT_NE(lastScreen, log.rend());
    EXPECT_TRUE(std::equal(history.begin(), history.end(), lastScreen->values.begin(),
                           lastScreen->values.end()));
  }
}

// A callback that runs in the middle of a loop finds the window showing the
// newest cycle, as if every cycle had been drawn.
TEST(TransferLoop, ACallbackDuringTheLoopFindsTheNewestCycleShown) {
  LoopRig rig;
  rig.ConnectTcp();
  rig.sensor.Config().replyLatencyS = 0.003;
  rig.sensor.Config().objectPeriodS = 0.2;  // a new value every cycle
  int checks = 0;
  for (double t = 0.0105; t < 0.3; t += 0.007) {
    rig.ui.Post([&] {
      rig.ui.Fire("DECOrunstop", Event::LeftButtonDown);
      EXPECT_EQ(rig.ui.GetCtrlInt("measValuePixelDisplay"), rig.app.measurement.measValue);
      EXPECT_EQ(rig.ui.Strip("GRAPHRaw").points[3].back(), rig.app.measurement.measValue);
      ++checks;
    }, t);
  }
  rig.Press("BTNStop", 0.3);
  rig.Run();
  EXPECT_GT(checks, 30);
}

TEST(TransferLoop, RunCountsEachCycleIntoFreshStatisticsAndVideoHidesThem) {
  LoopRig rig;
  rig.Press("BTNStop", 0.05);
  rig.Run();
  const size_t first = rig.Commands().size();
  ASSERT_GT(first, 2u);
  EXPECT_EQ(rig.app.statistics.values.count, first);
  EXPECT_TRUE(rig.Visible("statisticsText"));
  // Stop leaves the final count in view.
  EXPECT_EQ(rig.ui.GetCtrlText("statisticsText").rfind("N " + std::to_string(first) + " mean", 0), 0u);

  rig.Press("BTNStop", 0.03);
  rig.Run();
  EXPECT_EQ(rig.app.statistics.values.count, rig.Commands().size() - first);

  rig.Press("BTNStop", 0.03);
  rig.Video();
  EXPECT_FALSE(rig.Visible("statisticsText"));
}

TEST(TransferLoop, StopWhileAReplyIsAwaitedStillEvaluatesThatCycle) {
  LoopRig rig;
  rig.sensor.Config().replyLatencyS = 0.5;
  std::string textAtStop;
  rig.Press("BTNStop", 0.1);
  rig.ui.Post([&] { textAtStop = rig.Status(); }, 0.2);
  rig.Run();
  // The Stop commit ended the transfer at once ...
  EXPECT_EQ(textAtStop, kStopped);
  // ... and the loop still read its reply, evaluated and drew it.
  EXPECT_EQ(rig.Writes().size(), 1u);
  EXPECT_GT(rig.ui.GetCtrlInt("measValuePixelDisplay"), 0);
  EXPECT_EQ(rig.app.monitor.rollHistory[kRollHistorySize - 3], rig.app.measurement.measValue);
  EXPECT_EQ(rig.Status(), kStopped);
  EXPECT_EQ(rig.app.transfer.state, TransferState::Idle);
}

TEST(TransferLoop, ASilentSensorEndsTheLoopOnTheConnectionPage) {
  for (const bool tcp : {false, true}) {
    SCOPED_TRACE(tcp ? "tcp" : "rs232");
    LoopRig rig;
    if (tcp) rig.ConnectTcp();
    std::string failureText;
    rig.ui.Post([&] {
      rig.sensor.Config().rateFault = sim::Fault::NoReply;
      rig.sensor.Config().faultRate = 1.0;
    }, 0.02);
    // Just before the loop gives up, the loop's own text is shown.
    rig.ui.Post([&] { failureText = rig.Status(); }, 0.02 + (tcp ? 2.0 : 1.5) + 0.002);
    rig.Run();
    EXPECT_EQ(rig.app.transfer.state, TransferState::LinkFailed);
    EXPECT_EQ(rig.ui.GetActiveTabPage(kMainTab), kTabConnection);
    EXPECT_EQ(rig.TextColour("statusLine"), 0xFF0000u);
    EXPECT_EQ(rig.TextColour("connectionLog"), 0xFF0000u);
    EXPECT_EQ(rig.Status(), tcp ? "Timeout TCP-Server-error!" : "Timeout RS232 Line!");
    EXPECT_FALSE(rig.Dimmed("BTNRun"));

    // The next press on Run turns the messages black again.
    rig.ui.Fire("BTNRun", Event::LeftButtonDown);
    EXPECT_EQ(rig.TextColour("statusLine"), 0x000000u);
    EXPECT_EQ(rig.TextColour("connectionLog"), 0x000000u);
  }
}

// A reply to the measurement request with a valid checksum but less than a
// measurement frame is a failed exchange, not a measurement of value 0.
TEST(TransferLoop, AShortMeasurementReplyEndsTheLoopAsALinkFailure) {
  LoopRig rig;
  rig.sensor.Config().scriptedFaults = {sim::Fault::NoReply};
  const std::vector<uint8_t> sample(12, 0);
  rig.ReplyLater(1, MakeFrame(cmd::kMeasurement, 0, sample.data(), 12), 0.01);
  rig.Press("BTNStop", 0.5);  // ends the loop should it go on
  rig.ui.SetCtrlInt("measValuePixelDisplay", 77);
  rig.Run();
  EXPECT_EQ(rig.app.transfer.state, TransferState::LinkFailed);
  EXPECT_EQ(rig.Status(), "Timeout RS232 Line!");
  EXPECT_EQ(rig.ui.GetCtrlInt("measValuePixelDisplay"), 77);  // nothing evaluated
  EXPECT_EQ(rig.app.statistics.values.count, 0u);
}

TEST(TransferLoop, SendDuringTheLoopGoesOutNextCycleToTheTargetChosenThen) {
  // The EEPROM write asks when the loop serves it; a no sends nothing.
  for (const int answer : {1, 0}) {
    SCOPED_TRACE(answer);
    LoopRig rig;
    rig.ui.QueueConfirm(answer);
    rig.ui.Post([&] {
      rig.SetRadio("RBTEeprom", 1);
      rig.ui.SetCtrlInt("SLIDEpower", 600);
    }, 0.01);
    rig.Press("BTNSend", 0.011);
    rig.Press("BTNStop", 0.05);
    rig.Run();
    EXPECT_EQ(rig.ui.Confirms().size(), 1u);
    const std::vector<uint8_t> commands = rig.Commands();
    const auto read = std::find(commands.begin(), commands.end(), cmd::kReadEeprom);
    ASSERT_NE(read, commands.end());
    EXPECT_EQ(*(read - 1), cmd::kMeasurement);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), cmd::kWriteEeprom), answer);
    // Served between two measurement frames, and the loop went on.
    const auto next = read + 1 + answer;
    ASSERT_NE(next, commands.end());
    if (answer == 1) {
      EXPECT_EQ(*(read + 1), cmd::kWriteEeprom);
    }
    EXPECT_EQ(*next, cmd::kMeasurement);
    EXPECT_EQ(rig.sensor.Config().eeprom.power, answer == 1 ? 600 : 1000);
    EXPECT_FALSE(rig.app.transfer.pending.Raised(PendingRequest::Send));
  }
}

// The answer of a request the loop served stays readable for a while
// before the cycle texts come back.
TEST(TransferLoop, TheAnswerOfAServedRequestStaysInView) {
  LoopRig rig;
  rig.ui.QueueConfirm(0);  // the EEPROM write is declined
  rig.ui.Post([&] { rig.SetRadio("RBTEeprom", 1); rig.ui.SetCtrlInt("SLIDEpower", 600); }, 0.01);
  rig.Press("BTNSend", 0.011);
  std::string soon, later, after;
  rig.ui.Post([&] { soon = rig.Status(); }, 0.1);
  rig.ui.Post([&] { later = rig.Status(); }, 2.5);
  rig.ui.Post([&] { after = rig.Status(); }, 3.5);
  rig.Press("BTNStop", 3.6);
  rig.Run();
  EXPECT_EQ(soon, "Parameter not sent to EEPROM!");
  EXPECT_EQ(later, "Parameter not sent to EEPROM!");
  EXPECT_TRUE(after == kRight || after == kLeft) << after;
}

TEST(TransferLoop, PendingRequestsAreServedInTheirOrder) {
  LoopRig rig;
  TransferRecord& t = rig.app.transfer;
  t.state = TransferState::Running;
  rig.app.params.paraTarget = kTargetEeprom;
  rig.app.params.set.power = 600;  // something for the EEPROM write to change
  rig.ui.QueueConfirm(1);
  for (const PendingRequest request : kPendingRequestOrder) t.pending.Raise(request);
  ServePendingRequests(rig.app);

  std::vector<std::pair<uint8_t, uint16_t>> sent;
  for (const auto& w : rig.Writes()) sent.emplace_back(w[1], ReadU16(w.data() + 2));
  const std::vector<std::pair<uint8_t, uint16_t>> expected = {
      {cmd::kReadEeprom, 0}, {cmd::kWriteEeprom, 0}, {cmd::kReadEeprom, 0},
      {cmd::kTeach, 0},      {cmd::kResetOutputs, 0},
      {cmd::kCalibration, 1}, {cmd::kCalibration, 2}, {cmd::kCalibration, 0}};
  EXPECT_EQ(sent, expected);
  for (const PendingRequest request : kPendingRequestOrder) {
    EXPECT_FALSE(t.pending.Raised(request));
  }
  // The calibration stop ends the loop after this cycle.
  EXPECT_EQ(t.state, TransferState::Idle);
}

// A request raised while an earlier one waits for its reply: one later in
// the order still goes out in this pass, one earlier waits for the next cycle.
TEST(TransferLoop, ARequestRaisedWhileServingWaitsOnlyIfItsTurnHasPassed) {
  LoopRig rig;
  TransferRecord& t = rig.app.transfer;
  t.state = TransferState::Running;
  t.pending.Raise(PendingRequest::Reset);
  rig.ui.Post([&] {
    EXPECT_TRUE(QueuedForRunningLoop(rig.app, PendingRequest::Teach));
    EXPECT_TRUE(QueuedForRunningLoop(rig.app, PendingRequest::CalibSave));
  });
  EXPECT_TRUE(ServePendingRequests(rig.app));

  std::vector<std::pair<uint8_t, uint16_t>> sent;
  for (const auto& w : rig.Writes()) sent.emplace_back(w[1], ReadU16(w.data() + 2));
  const std::vector<std::pair<uint8_t, uint16_t>> expected = {{cmd::kResetOutputs, 0},
                                                              {cmd::kCalibration, 2}};
  EXPECT_EQ(sent, expected);
  EXPECT_TRUE(t.pending.Raised(PendingRequest::Teach));
  EXPECT_FALSE(t.pending.Raised(PendingRequest::Reset));
  EXPECT_FALSE(t.pending.Raised(PendingRequest::CalibSave));
  EXPECT_EQ(t.state, TransferState::Running);
}

TEST(TransferLoop, AnAbortEndsTheWaitAtOnce) {
  LoopRig rig;
  rig.sensor.Config().replyLatencyS = 1.0;
  rig.ui.Post([&] {
    StopTransfer(rig.app.transfer);
    rig.app.session.abortRequested = 1;
  }, 0.1);
  rig.Run();
  EXPECT_LT(rig.ui.Timer(), 0.2);
  EXPECT_EQ(rig.app.transfer.state, TransferState::Idle);
  EXPECT_EQ(rig.Writes().size(), 1u);
}

TEST(TransferLoop, VideoDrawsTheProfileAndAShortReplyLeavesZeros) {
  LoopRig rig;
  rig.ui.SetComOpenResult(2, 0);
  rig.app.session.comPort = 2;
  (void)OpenSerialLink(rig.app, 2, 4);
  rig.app.params.videoSamples.fill(777);
  rig.SetRadio("RBTEeprom", 1);

  MeasurementFrame frame;
  frame.measValue = 321;
  const MeasurementBytes m = EncodeMeasurementFrame(frame);
  std::vector<uint8_t> samples(100);  // 50 samples of 0x0102
  for (size_t i = 0; i < samples.size(); i += 2) {
    samples[i] = 2;
    samples[i + 1] = 1;
  }
  rig.ReplyLater(2, MakeFrame(cmd::kMeasurement, 0, m.data(), static_cast<uint16_t>(m.size())), 0.01);
  rig.ReplyLater(2, MakeFrame(cmd::kVideo, 0, samples.data(), 100), 0.02);
  rig.ui.PostFire("BTNStop", Event::LeftButtonDown, 0, 0, 0.015);
  rig.Video();

  EXPECT_EQ(rig.app.params.paraTarget, kTargetRam);
  EXPECT_EQ(rig.ui.GetCtrlInt("RBTRam"), 1);
  EXPECT_EQ(rig.ui.GetCtrlInt("RBTEeprom"), 0);
  EXPECT_TRUE(rig.Visible("GRAPHVideo"));
  EXPECT_TRUE(rig.Visible("TOGGButtonRaw"));
  EXPECT_FALSE(rig.Visible("GRAPHRaw"));
  EXPECT_EQ(rig.ui.GetCtrlInt("measValuePixelDisplay"), 321);
  EXPECT_EQ(rig.app.params.videoSamples[49], 0x0102);
  EXPECT_EQ(rig.app.params.videoSamples[50], 0);
  EXPECT_EQ(rig.app.params.videoSamples[255], 0);
  const auto& plots = rig.ui.Graph("GRAPHVideo").plots;
  ASSERT_EQ(plots.size(), 2u);
  EXPECT_EQ(plots[0].y[0], 0x0102);
  EXPECT_EQ(plots[0].y[50], 0);
  EXPECT_EQ(rig.Status(), kStopped);
}

TEST(TransferLoop, VideoLoopLosingTheSensorOnItsMeasurementShowsTheConnectionPage) {
  for (const bool tcp : {false, true}) {
    SCOPED_TRACE(tcp ? "tcp" : "rs232");
    LoopRig rig;
    if (tcp) rig.ConnectTcp();
    rig.ui.SetActiveTabPage(kMainTab, kTabLight);
    rig.sensor.Config().scriptedFaults.push_back(sim::Fault::NoReply);
    rig.Video();
    EXPECT_EQ(rig.app.transfer.state, TransferState::LinkFailed);
    EXPECT_EQ(rig.ui.GetActiveTabPage(kMainTab), kTabConnection);
    EXPECT_EQ(rig.TextColour("statusLine"), 0xFF0000u);
    EXPECT_EQ(rig.TextColour("connectionLog"), 0xFF0000u);
    // The failure names the transport the link really uses.
    EXPECT_EQ(rig.Status(), tcp ? "Timeout TCP-Server-error!" : "Timeout RS232 Line!");
  }
}

}  // namespace
}  // namespace torix
