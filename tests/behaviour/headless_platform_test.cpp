// What the headless platform does that other behaviour tests rely on and that
// is not obvious from its interface: the virtual clock, scripted dialogs,
// text-box lines, event delivery and the serial line's own faults.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/headless/headless_platform.h"
#include "protocol/commands.h"
#include "protocol/frame.h"
#include "sim/model/sensor_model.h"
#include "support/control_script.h"

namespace torix {
namespace {

// Each case gets its own platform and sensor, and the elapsed time is the difference of two
// Timer() readings. The sums are of virtual seconds, so the test itself doesn't wait, and a
// tolerance of 1e-9 is enough for rounding.
TEST(HeadlessClock, MovesOnlyWhileTheCodeWaits) {
  struct Case {
    const char* name;
    std::function<void(HeadlessPlatform&, sim::SensorModel&)> act;
    double seconds;
  };
  const Case cases[] = {
      {"control calls", [](HeadlessPlatform& ui, sim::SensorModel&) {
         ui.SetCtrlText("statusLine", "x");
         ui.GetCtrlText("statusLine");
       }, 0.0},
      {"events without blocking",
       [](HeadlessPlatform& ui, sim::SensorModel&) { ui.ProcessSystemEvents(0.0); }, 0.0},
      {"events, nothing pending",
       [](HeadlessPlatform& ui, sim::SensorModel&) { ui.ProcessSystemEvents(0.5); }, 0.5},
      {"events wake up when the reply is due",
       [](HeadlessPlatform& ui, sim::SensorModel& sensor) {
         // The port is opened at the sensor's own rate, because at another rate the request would
         // reach it as noise and no reply would fall due. The pass may last 0.5 s but ends at the
         // reply latency, with the 8 bytes of the echo reply already readable.
         ui.AttachSerialSensor(1, sensor);
         const auto port = ui.OpenSerial(1, cmd::BaudRate(sensor.BaudIndex()), 4096, 10.0).transport;
         const auto echo = MakeFrame(cmd::kEcho, 0);
         port->Write(echo.data(), echo.size());
         ui.ProcessSystemEvents(0.5);
         EXPECT_EQ(port->BytesAvailable(), 8u);
       },
       sim::SensorConfig{}.replyLatencyS},
      {"delay", [](HeadlessPlatform& ui, sim::SensorModel&) { ui.Delay(0.25); }, 0.25},
      {"delay with events",
       [](HeadlessPlatform& ui, sim::SensorModel&) { ui.DelayWithEventProcessing(0.25); }, 0.25},
      {"serial read waits the port time-out",
       [](HeadlessPlatform& ui, sim::SensorModel& sensor) {
         // Nothing is written, so the sensor has nothing to answer. The read returns 0 bytes after
         // the full 0.75 s given to OpenSerial.
         ui.AttachSerialSensor(1, sensor);
         const auto port = ui.OpenSerial(1, cmd::BaudRate(sensor.BaudIndex()), 4096, 0.75).transport;
         uint8_t byte = 0;
         EXPECT_EQ(port->Read(&byte, 1), 0u);
       },
       0.75},
      {"connect to nobody waits the connect time-out",
       [](HeadlessPlatform& ui, sim::SensorModel&) {
         // The connect time-out is the third argument, in milliseconds: 4000 moves the clock by
         // 4.0 s. The 2.0 after it plays no part while no connection exists.
         const OpenedTransport opened = ui.ConnectTcp("10.1.1.1", 5000, 4000, 2.0, {});
         EXPECT_EQ(opened.error, tcp_error::kUnableToEstablishConnection);
         EXPECT_EQ(opened.transport, nullptr);
       },
       4.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessPlatform ui;
    sim::SensorModel sensor;
    const double start = ui.Timer();
    c.act(ui, sensor);
    EXPECT_NEAR(ui.Timer() - start, c.seconds, 1e-9);
  }
}

TEST(HeadlessClock, PostedEventsRunOnlyWhereEventsAreProcessed) {
  HeadlessPlatform ui;
  // A time before the clock's start marks an event that has not run yet.
  double ranAt = -1.0;
  ui.Post([&] { ranAt = ui.Timer(); }, 0.3);
  // The event falls due at 0.3, but a plain Delay processes no events. It stays posted until the
  // next event pass and so runs late, at 1.0.
  ui.Delay(1.0);
  EXPECT_EQ(ranAt, -1.0);
  ui.ProcessSystemEvents();
  EXPECT_DOUBLE_EQ(ranAt, 1.0);

  // The delay of a post counts from the call: posted at 1.0, the event is due at 1.3.
  ui.Post([&] { ranAt = ui.Timer(); }, 0.3);
  ui.DelayWithEventProcessing(1.0);
  EXPECT_DOUBLE_EQ(ranAt, 1.3);  // on time, not at the end of the delay
  EXPECT_DOUBLE_EQ(ui.Timer(), 2.0);
}

TEST(HeadlessEventLoop, RunsUntilQuitOrUntilNothingCanHappen) {
  HeadlessPlatform ui;
  ui.RunUserInterface();  // nothing posted: returns instead of hanging
  EXPECT_FALSE(ui.QuitRequested());

  // The loop takes the posts in order of their due time. The quit at 2.0 comes after the first
  // tick and before the one due at 3.0, so one tick is counted and one post is still pending
  // afterwards.
  int ticks = 0;
  ui.Post([&] { ++ticks; }, 1.0);
  ui.Post([&] { ui.QuitUserInterface(7); }, 2.0);
  ui.Post([&] { ++ticks; }, 3.0);
  ui.RunUserInterface();
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(ui.QuitCode(), 7);
  EXPECT_EQ(ui.PendingPosts(), 1u);
}

TEST(HeadlessDialogs, AnswerAsScriptedAndAreLogged) {
  HeadlessPlatform ui;
  // Queued answers are used up in the order they were queued. Once the queue is empty the default
  // answers, which is 0 until SetDefaultConfirm changes it.
  ui.QueueConfirm(1);
  ui.QueueConfirm(0);
  EXPECT_EQ(ui.ConfirmPopup("Attention !!!", "first"), 1);
  EXPECT_EQ(ui.ConfirmPopup("Attention !!!", "second"), 0);
  EXPECT_EQ(ui.ConfirmPopup("Attention !!!", "third"), 0);  // default answer
  ui.SetDefaultConfirm(1);
  EXPECT_EQ(ui.ConfirmPopup("Attention !!!", "fourth"), 1);
  // Popups answered by the default are logged like the scripted ones, hence four entries for two
  // queued answers.
  ASSERT_EQ(ui.Confirms().size(), 4u);
  EXPECT_EQ(ui.Confirms()[1].text, "second");

  ui.QueueFileSelect(2, "/data/new.ini");
  std::string path = "unchanged";
  FileSelectOptions options;
  options.filter = "*.ini";
  EXPECT_EQ(ui.FileSelectPopup(options, &path), 2);
  EXPECT_EQ(path, "/data/new.ini");
  // A cancelled dialog must leave the caller's path alone, so the string still holds the file from
  // the first call. The cancelled call is logged too.
  EXPECT_EQ(ui.FileSelectPopup(options, &path), 0);  // nothing queued: cancelled
  EXPECT_EQ(path, "/data/new.ini");
  ASSERT_EQ(ui.FileSelects().size(), 2u);
  EXPECT_EQ(ui.FileSelects()[0].options.filter, "*.ini");

  ui.MessagePopup("ATTENTION!", "one");
  // The two titles differ by one blank. The log has to keep them exactly as passed, since tests
  // compare titles literally.
  ui.MessagePopup("ATTENTION !", "two");
  ASSERT_EQ(ui.Messages().size(), 2u);
  EXPECT_EQ(ui.Messages()[1].title, "ATTENTION !");
  EXPECT_EQ(ui.Messages()[1].text, "two");
}

TEST(HeadlessTextBox, LinesAsTheBoxShowsThem) {
  struct Case {
    std::vector<std::string> appends;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {{}, {}},
      {{"a"}, {"a"}},
      {{"a\n"}, {"a"}},
      {{"a\nb"}, {"a", "b"}},
      {{"ab", "cd\n", "e"}, {"abcd", "e"}},  // an open line is continued
      {{"a\n", "\n", "b\n"}, {"a", "", "b"}},
  };
  for (const Case& c : cases) {
    HeadlessPlatform ui;
    std::string all;
    // The pieces are joined as they come: a newline ends a line but opens no empty one after it,
    // so "a\n" is one line. A second newline straight after does make an empty line. The joined
    // text also names the failing case in the trace.
    for (const auto& text : c.appends) {
      ui.AppendTextBox("connectionLog", text);
      all += text;
    }
    SCOPED_TRACE(all);
    EXPECT_EQ(ui.TextBoxLines("connectionLog"), c.lines);
    EXPECT_EQ(ui.GetNumTextBoxLines("connectionLog"), static_cast<int>(c.lines.size()));
  }

  HeadlessPlatform ui;
  ui.AppendTextBox("connectionLog", "a\nb\n");
  // Replacing a line must not reopen the last one. The "b" was ended by its newline, so the "c"
  // appended next starts a third line instead of making "bc".
  ui.ReplaceTextBoxLine("connectionLog", 0, "x");
  ui.AppendTextBox("connectionLog", "c");
  EXPECT_EQ(ui.TextBoxLines("connectionLog"), (std::vector<std::string>{"x", "b", "c"}));
}

TEST(HeadlessWindow, EventsReachOnlyControlsTheUserCanReach) {
  HeadlessPlatform ui;
  std::vector<Event> seen;
  ui.SetCtrlCallback("TABmain", [&](const CallbackArgs& args) {
    seen.push_back(args.event);
    EXPECT_EQ(args.panel, ui.PanelHandle("mainPanel"));
    return 0;
  });
  // Fire returns whether the event was delivered. A TabChanged event also switches the active page
  // to the value passed with it, as a user's click on the tab would.
  EXPECT_TRUE(ui.Fire("TABmain", Event::TabChanged, 5));
  EXPECT_EQ(ui.GetActiveTabPage("TABmain"), 5);

  ui.SetCtrlAttr("TABmain", Attr::Dimmed, 1);
  EXPECT_FALSE(ui.Fire("TABmain", Event::Commit));
  // The control is undimmed before it is hidden, so that each of the two states is shown to block
  // events by itself.
  ui.SetCtrlAttr("TABmain", Attr::Dimmed, 0);
  ui.SetCtrlAttr("TABmain", Attr::Visible, 0);
  EXPECT_FALSE(ui.Fire("TABmain", Event::Commit));
  EXPECT_EQ(seen, std::vector<Event>{Event::TabChanged});

  // An unknown name is no hard error but is recorded, so a test can check UnknownControls() at its
  // end and catch a misspelt control.
  EXPECT_FALSE(ui.Fire("noSuchControl", Event::Commit));
  EXPECT_EQ(ui.UnknownControls().count("noSuchControl"), 1u);
}

// The same script runs on the Qt platform in the end-to-end tests.
TEST(HeadlessWindow, ControlsClampRoundAndRefuseAsTheWindowDoes) {
  HeadlessPlatform ui;
  testing::PlayControlScript(ui);
}

TEST(HeadlessWindow, TabPagesComeWithTheirPanel) {
  HeadlessPlatform ui;
  // Tab pages have no handle until their panel is loaded; a negative value says so.
  EXPECT_LT(ui.GetPanelHandleFromTabPage("TABmain", 0), 0);
  // The failure is set for panel resource 1 and is what LoadPanel returns for it. Setting it back
  // to 0 lets the next load succeed.
  ui.SetLoadPanelFailure(1, -12);
  EXPECT_EQ(ui.LoadPanel(0, "layout", 1), -12);
  ui.SetLoadPanelFailure(1, 0);
  const int main = ui.LoadPanel(0, "layout", 1);
  EXPECT_EQ(main, ui.PanelHandle("mainPanel"));
  EXPECT_EQ(ui.LoadPanel(main, "layout", 2), ui.PanelHandle("helpPanel"));

  // The order of the names is the order of the tab indices 0 to 5, so index 6 below is the first
  // without a page.
  const char* mainPages[] = {"TabEvaluation", "TabLight",    "TabTrigger",
                             "TabCalibration", "TabRecorder", "TabConnection"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(ui.GetPanelHandleFromTabPage("TABmain", i), ui.PanelHandle(mainPages[i]));
  }
  EXPECT_EQ(ui.GetPanelHandleFromTabPage("TABcalib", 0), ui.PanelHandle("TabCalibAdjust"));
  EXPECT_EQ(ui.GetPanelHandleFromTabPage("TABcalib", 1), ui.PanelHandle("TabCalibData"));
  EXPECT_LT(ui.GetPanelHandleFromTabPage("TABmain", 6), 0);
  // A control on a tab page belongs to the page's own panel, not to the main panel around the
  // tabs.
  EXPECT_EQ(ui.PanelOfCtrl("connectionLog"), ui.PanelHandle("TabConnection"));
}

// The serial line can fail in ways the sensor never chose: the two ends at
// different rates, or more bytes than the driver's queue holds.
TEST(HeadlessSerial, LineFaultsShowInTheStatusBits) {
  struct Case {
    const char* name;
    int requestBaud;  // the PC's rate when it writes
    int replyBaud;    // ... and when the reply arrives
    int inQueue;
    int status;
    int queued;
  };
  const int same = cmd::BaudRate(4);  // the sensor's start rate
  const Case cases[] = {
      {"same rate", same, same, 4096, 0, 68},
      {"request at another rate: the sensor hears noise", 9600, 9600, 4096, 0, 0},
      {"reply at another rate", same, 9600, 4096, com_status::kFraming, 0},
      {"queue too small", same, same, 20, com_status::kInputLost, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessPlatform ui;
    sim::SensorModel sensor;
    // The table was built from rate index 4. If the sensor started at another rate, the rows
    // called "same rate" would no longer be that, so the test stops here.
    ASSERT_EQ(sensor.BaudIndex(), 4);
    ui.AttachSerialSensor(3, sensor);
    const auto port = ui.OpenSerial(3, c.requestBaud, c.inQueue, 10.0).transport;
    ASSERT_NE(port, nullptr);
    const auto request = MakeFrame(cmd::kReadRam, 0);
    port->Write(request.data(), request.size());
    // The clock has not moved since the write, so the reply is still on its way. Changing the rate
    // now affects the reply but not the request, which the sensor has already heard.
    ui.Serial(3).baud = c.replyBaud;
    // This is long enough for the whole reply of 68 bytes to arrive. With a queue of 20 the first
    // 20 or fewer could be held at most; the count below shows that 20 are kept and the rest is
    // lost.
    ui.Delay(0.1);
    EXPECT_EQ(port->TakeLineStatus(), c.status);
    EXPECT_EQ(port->TakeLineStatus(), 0);  // reading clears the bits
    EXPECT_EQ(port->BytesAvailable(), static_cast<size_t>(c.queued));
  }
}

TEST(HeadlessSerial, PortsWithoutASensorFailToOpen) {
  HeadlessPlatform ui;
  EXPECT_EQ(ui.OpenSerial(2, 115200, 4096, 1.5).error, com_error::kCannotOpenPort);
  ui.SetMissingPortResult(com_error::kNoSerialPort);
  EXPECT_EQ(ui.OpenSerial(2, 115200, 4096, 1.5).error, com_error::kNoSerialPort);
  // A result set for one port goes before the general result for missing ports: port 2 now gives
  // -5 instead of kNoSerialPort.
  ui.SetComOpenResult(2, -5);
  const OpenedTransport opened = ui.OpenSerial(2, 115200, 4096, 1.5);
  EXPECT_EQ(opened.error, -5);
  EXPECT_EQ(opened.transport, nullptr);
  EXPECT_FALSE(ui.Serial(2).open);
}

// A closed port is as dead as a real one: it takes no write, holds nothing
// to read and reports no line status.
TEST(HeadlessSerial, AClosedPortTakesNothing) {
  HeadlessPlatform ui;
  sim::SensorModel sensor;
  ui.AttachSerialSensor(1, sensor);
  const auto port = ui.OpenSerial(1, cmd::BaudRate(sensor.BaudIndex()), 4096, 0.5).transport;
  ASSERT_NE(port, nullptr);
  // The bytes and the parity bit are put in while the port is open, so the zeros below show that
  // closing hides what was already waiting, not just what comes later.
  ui.FeedSerial(1, {1, 2, 3});
  ui.InjectComStatus(1, com_status::kParity);
  port->Close();
  EXPECT_FALSE(port->IsOpen());
  const auto echo = MakeFrame(cmd::kEcho, 0);
  port->Write(echo.data(), echo.size());
  EXPECT_TRUE(ui.Serial(1).written.empty());
  EXPECT_EQ(port->BytesAvailable(), 0u);
  EXPECT_EQ(port->TakeLineStatus(), 0);
  uint8_t byte = 0;
  EXPECT_EQ(port->Read(&byte, 1), 0u);
}

// A conversation's bytes reach its transport only in an event pass, as the
// real socket's do; the server's close ends it once, and our own close runs
// no closed handler.
TEST(HeadlessTcp, BytesComeInEventPassesAndTheCloseOnce) {
  HeadlessPlatform ui;
  sim::SensorModel sensor;
  ui.AttachTcpSensor("10.0.0.9", 5000, sensor);
  int closes = 0;
  OpenedTransport opened = ui.ConnectTcp("10.0.0.9", 5000, 4000, 2.0, [&closes] { ++closes; });
  ASSERT_NE(opened.transport, nullptr);
  Transport& tcp = *opened.transport;
  ui.FeedTcp(opened.handle, {1, 2, 3});
  EXPECT_EQ(tcp.BytesAvailable(), 0u);
  ui.ProcessSystemEvents(0.0);
  ASSERT_EQ(tcp.BytesAvailable(), 3u);
  uint8_t part[2] = {};
  EXPECT_EQ(tcp.Read(part, 2), 2u);  // a part of what came; the rest stays
  EXPECT_EQ(tcp.BytesAvailable(), 1u);
  // The server's close is also noticed in an event pass, so the transport still counts as open
  // until the next one.
  ui.DropTcp(opened.handle);
  EXPECT_TRUE(tcp.IsOpen());
  ui.ProcessSystemEvents(0.0);
  // The second pass would raise the count to 2 if the closed handler ran again.
  ui.ProcessSystemEvents(0.0);
  EXPECT_TRUE(tcp.Dropped());
  EXPECT_EQ(closes, 1);
  const auto echo = MakeFrame(cmd::kEcho, 0);
  tcp.Write(echo.data(), echo.size());
  EXPECT_TRUE(ui.Tcp(opened.handle)->written.empty());

  OpenedTransport again = ui.ConnectTcp("10.0.0.9", 5000, 4000, 2.0, [&closes] { ++closes; });
  ASSERT_NE(again.transport, nullptr);
  again.transport->Close();
  ui.ProcessSystemEvents(0.0);
  EXPECT_EQ(closes, 1);
  // Dropped() is true after our own close as well, so it cannot tell which end closed. The
  // unchanged count of closes can.
  EXPECT_TRUE(again.transport->Dropped());
}

}  // namespace
}  // namespace torix
