// One command frame out, one reply in: the exchange over both transports,
// against the in-process simulated sensor, on the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "link/exchange.h"
#include "tests/support/link_result_print.h"
#include "protocol/parameter_set.h"
#include "support/headless/headless_platform.h"
#include "protocol/commands.h"
#include "protocol/hardware_info.h"
#include "protocol/measurement_frame.h"
#include "sim/model/sensor_model.h"

namespace torix {
namespace {

using sim::Fault;

enum class Transport { Serial, Tcp };
const char* Name(Transport t) { return t == Transport::Serial ? "RS-232" : "TCP"; }

constexpr int kPort = 1;
constexpr const char* kAddress = "192.168.2.153";
constexpr unsigned kTcpPort = 5000;
// The simulated sensor answers this command with error reply 1, so that case needs no scripted
// fault.
constexpr uint8_t kUnknownCommand = 0x7F;
// Put into the status line before each exchange. Finding it unchanged afterwards shows that the
// exchange left the text alone, and finding it with something behind it shows that the exchange
// appended.
constexpr const char* kEarlierText = "earlier text";

// A header as it comes over the wire, with a valid header checksum.
std::vector<uint8_t> RawHeader(uint8_t command, uint16_t parameter, uint16_t length,
                               uint8_t payloadCrc = kEmptyCrc) {
  std::vector<uint8_t> h(kHeaderSize);
  h[0] = kSyncByte;
  h[1] = command;
  WriteU16(&h[2], parameter);
  WriteU16(&h[4], length);
  // Taken from the caller and not computed, because no payload is appended here: the header can
  // announce bytes that do not follow.
  h[6] = payloadCrc;
  // Covers the seven bytes before it, so it has to be written last.
  h[7] = Crc8(h.data(), 0, 7);
  return h;
}

// Platform, sensor and link, connected over one transport.
struct Rig {
  // Attaches the sensor, opens the transport and fills in the session fields that the link works
  // from. Google Test's ASSERT macros cannot be used in a constructor, so a failed open is
  // recorded with EXPECT and the test runs on.
  explicit Rig(Transport t) : transport(t) {
    if (t == Transport::Serial) {
      ui.AttachSerialSensor(kPort, sensor);
      // The port is opened at the rate the sensor itself is set to, so both ends agree from the
      // start.
      EXPECT_EQ(link.Serial().Open(kPort, cmd::BaudRate(sensor.BaudIndex())), 0);
      session.transportKind = kRs232;
      session.comPort = kPort;
      session.serialOpen = 1;
    } else {
      ui.AttachTcpSensor(kAddress, kTcpPort, sensor);
      session.serverAddress = kAddress;
      session.tcpPort = kTcpPort;
      unsigned handle = 0;
      EXPECT_EQ(link.Tcp().Connect(kTcpConnectTimeoutMs, &handle), 0);
      session.transportKind = kTcp;
      session.tcpHandle = handle;
      session.tcpConnected = 1;
    }
    // Set last, so that it replaces whatever text connecting may have left.
    session.statusText = kEarlierText;
  }

  // The kind of the outcome: None when the exchange succeeded.
  LinkError Exchange(uint8_t command, uint16_t parameter = 0) {
    // Timed on the platform's clock, so the seconds compared in the tests are simulated ones and a
    // time-out costs no real waiting.
    const double start = ui.Timer();
    const LinkResult result = link.Request(command, parameter);
    elapsed = ui.Timer() - start;
    return result.error();
  }

  // Bytes arrive on the line `afterS` into the next wait, as if sent by a
  // sensor that is not the simulated one.
  void ArriveLater(const std::vector<uint8_t>& bytes, double afterS = 0.01) {
    // The bytes are captured by copy because the callback runs after this function has returned.
    // The TCP handle, in contrast, is read from the session when the bytes arrive. The callback
    // comes due while the link waits and processes events, so ArriveLater is called before the
    // exchange it is meant for.
    ui.Post(
        [this, bytes] {
          if (transport == Transport::Serial) {
            ui.FeedSerial(kPort, bytes);
          } else {
            ui.FeedTcp(session.tcpHandle, bytes);
          }
        },
        afterS);
  }

  // Swallows one reply of the simulated sensor. Tests that supply their own bytes call it first,
  // or the sensor's real reply would arrive among them.
  void Silence() { sensor.Config().scriptedFaults.push_back(Fault::NoReply); }

  Transport transport;
  sim::SensorModel sensor;  // declared first: outlives the platform that talks to it
  HeadlessPlatform ui;
  // Shared between the link and the tests: a test sets fields such as abortRequested or
  // bytesAvailable to steer an exchange, and reads statusText, lastHeader and the receive buffer
  // to see what it left behind.
  LinkSession session;
  // Constructed from ui and session, so it is declared after both and destroyed before them.
  Link link{ui, session};
  double elapsed = 0.0;
};

const Transport kBoth[] = {Transport::Serial, Transport::Tcp};

// ---------------------------------------------------------------- success

TEST(Exchange, ValidRepliesCompleteAsSoonAsTheyAreThere) {
  struct Case {
    uint8_t command;
    uint16_t replyLength;
  };
  // One reply that is a header alone and one with a payload behind it, so both the header wait and
  // the payload wait are covered. The echo carries the sensor's serial number in its header
  // parameter.
  const Case cases[] = {{cmd::kEcho, 0}, {cmd::kReadRam, kParameterSetSize}};
  for (Transport t : kBoth) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(Name(t)) + " command " + std::to_string(c.command));
      Rig rig(t);
      ASSERT_EQ(rig.Exchange(c.command), LinkError::None);
      EXPECT_EQ(rig.session.statusText, kEarlierText);
      EXPECT_EQ(rig.session.lastHeader.command, c.command);
      EXPECT_EQ(rig.session.lastHeader.length, c.replyLength);
      // Reply latency plus a wait slice, far from any time-out.
      EXPECT_LT(rig.elapsed, rig.sensor.Config().replyLatencyS + 0.01);
      if (c.command == cmd::kEcho) {
        EXPECT_EQ(rig.session.lastHeader.parameter, rig.sensor.Config().serialNumber);
      } else {
        const auto expected = EncodeParameterSet(rig.sensor.Config().ram);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), rig.session.Payload()));
      }
      const auto& written = t == Transport::Serial ? rig.ui.Serial(kPort).writes
                                                   : rig.ui.Tcp(rig.session.tcpHandle)->writes;
      // Exactly one frame has gone out: an exchange that succeeds neither repeats its request nor
      // sends anything besides it.
      ASSERT_EQ(written.size(), 1u);
      EXPECT_EQ(written[0], MakeFrame(c.command, 0));
    }
  }
}

TEST(Exchange, ReplyWithAnotherCommandThanSentIsAccepted) {
  for (Transport t : kBoth) {
    SCOPED_TRACE(Name(t));
    Rig rig(t);
    rig.Silence();
    // Without a stream on the line, a reply is judged by whether its header is valid and not by
    // whether its command matches the request. Once a stream has been heard the command does
    // count, as the stream tests below show.
    rig.ArriveLater(MakeFrame(cmd::kHardwareInfo, 0x0102));
    EXPECT_EQ(rig.Exchange(cmd::kEcho), LinkError::None);
    EXPECT_EQ(rig.session.lastHeader.command, cmd::kHardwareInfo);
    EXPECT_EQ(rig.session.lastHeader.parameter, 0x0102);
  }
}

// ---------------------------------------------------------------- failures

enum class Where { Both, SerialOnly, TcpOnly };

// One row of the failure table: what to arrange, then the three things an exchange leaves behind,
// which are the status text, the last header and the error kind. They are checked separately
// because they do not follow from each other; several kinds share a text, and some leave the text
// as it was.
struct FailureCase {
  const char* name;
  // Line status bits exist on the serial port alone and a dropped connection on TCP alone; the
  // other rows must end the same way over both.
  Where where;
  uint8_t command;
  // Runs on a connected rig just before the request, so it can queue faults, post bytes or change
  // the sensor's settings.
  std::function<void(Rig&)> arrange;
  std::string text;  // statusText afterwards
  // lastHeader afterwards: the frame sent, or the reply's header.
  uint8_t lastCommand;
  // The length as announced in the header, even when the payload was not read or did not arrive in
  // full.
  uint16_t lastLength;
  LinkError error;  // what the caller decides on
};

// Queues one fault, which is used up by one reply; the exchange after it is answered normally
// again.
Fault FaultOnce(Rig& rig, Fault fault) {
  rig.sensor.Config().scriptedFaults.push_back(fault);
  return fault;
}

const std::string kTimeout = "TIMEOUT!";
const std::string kBadHeader = "ATTENTION! RECEIVED HEADER FRAME IS INCORRECT!";
const std::string kBadData = "ATTENTION! RECEIVED DATA FRAME IS INCORRECT!";
// Each text begins with a blank because it is appended to what the status line already holds. The
// order is fixed and does not depend on which bit was seen first.
const std::string kAllComErrors =
    " COMM ERROR: INPUT LOST! COMM ERROR: PARITY! COMM ERROR: FRAMING!";

// A sensor in its triggered output mode sends a measurement frame at each
// trigger, asked or not. Such a frame ahead of the reply is dropped whole and
// the wait goes on within the time it had left.
TEST(Exchange, UnaskedTriggeredFramesAheadOfTheReplyAreSkipped) {
  const std::vector<uint8_t> sample(12, 0x21);
  const auto triggered = MakeFrame(cmd::kTriggeredMeasurement, 0, sample.data(), 12);
  const auto twoTriggered = [&] {
    auto bytes = triggered;
    bytes.insert(bytes.end(), triggered.begin(), triggered.end());
    return bytes;
  }();
  // A different fill byte from the 0x21 of the triggered frames, so bytes of a dropped frame left
  // in the payload would show up in the comparison.
  const std::vector<uint8_t> setBytes(kParameterSetSize, 0x44);
  const auto reply = MakeFrame(cmd::kReadRam, 0, setBytes.data(), kParameterSetSize);
  const auto together = [&] {
    auto bytes = twoTriggered;
    bytes.insert(bytes.end(), reply.begin(), reply.end());
    return bytes;
  }();
  struct Case {
    const char* name;
    std::function<void(Rig&)> arrive;
    LinkError result;
    std::string text;
    double seconds;  // how long the exchange took
  };
  const double serialLimit = 1.5 + 1.5;  // the wait, then the port's own read time-out
  const Case cases[] = {
      {"two frames, then the reply, apart",
       [&](Rig& r) {
         r.ArriveLater(twoTriggered, 0.1);
         r.ArriveLater(reply, 0.4);
       },
       LinkError::None, kEarlierText, 0.4},
      {"two frames and the reply in one piece", [&](Rig& r) { r.ArriveLater(together, 0.1); },
       LinkError::None, kEarlierText, 0.1},
      {"a frame, then silence: the time-out counts from the request",
       [&](Rig& r) { r.ArriveLater(triggered, 1.0); }, LinkError::Timeout, kTimeout, 0.0},
  };
  for (Transport t : kBoth) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(Name(t)) + ": " + c.name);
      Rig rig(t);
      rig.Silence();
      c.arrive(rig);
      EXPECT_EQ(rig.Exchange(cmd::kReadRam), c.result);
      EXPECT_EQ(rig.session.statusText, c.text);
      // The time-out row's own 0.0 is not used; the limit of the transport takes its place. Its
      // frame arrives at 1.0 s, yet the exchange must end at 3.0 s on RS-232 and 2.0 s on TCP. If
      // the frame restarted the wait, the ends would be 4.0 s and 3.0 s.
      const double seconds =
          c.result == LinkError::None ? c.seconds : (t == Transport::Serial ? serialLimit : 2.0);
      EXPECT_GE(rig.elapsed, seconds - 1e-9);
      EXPECT_LT(rig.elapsed, seconds + 0.005);
      if (c.result != LinkError::None) continue;
      EXPECT_EQ(rig.session.lastHeader.command, cmd::kReadRam);
      EXPECT_EQ(rig.session.lastHeader.length, kParameterSetSize);
      EXPECT_TRUE(std::equal(setBytes.begin(), setBytes.end(), rig.session.Payload()));
      // Nothing of the dropped frames is left behind the reply.
      EXPECT_EQ(rig.session.Payload()[kParameterSetSize], 0);
    }
  }
}

// ---------------------------------------------------------------- streaming sensor

// A sensor left in a streaming output mode sends a 3-byte value every cycle,
// unasked, so a few of them come before each reply. Once the link has heard
// them, every kind of reply is found among them, payloads intact.
TEST(Exchange, RepliesAreFoundAmongTheValuesOfAStreamingSensor) {
  struct Case {
    uint8_t command;
    uint16_t parameter;
    uint16_t length;
  };
  // A reply without payload and three with payloads of different lengths, since bytes of a stream
  // can be mistaken for a header as well as slip into a payload.
  const Case cases[] = {{cmd::kEcho, 0, 0},
                        {cmd::kReadRam, 0, kParameterSetSize},
                        {cmd::kMeasurement, 0, kMeasurementFrameSize},
                        {cmd::kVideo, 0, 2 * kVideoSamples}};
  for (Transport t : kBoth) {
    for (const int mode : {3, 4}) {
      SCOPED_TRACE(std::string(Name(t)) + " mode " + std::to_string(mode));
      Rig rig(t);
      // Changed in the sensor's own settings after connecting, without a command, so the link is
      // not told and has to notice the stream from the bytes.
      rig.sensor.Config().ram.rs232Mode = static_cast<uint16_t>(mode);
      rig.ui.DelayWithEventProcessing(0.02);  // values pile up before the first request
      // Fifty rounds of four requests make 200 exchanges on one link. Bytes lost or left over in
      // one of them would upset a later one, which a single exchange could not show.
      for (int round = 0; round < 50; ++round) {
        for (const Case& c : cases) {
          // Stops at the first failure, because the header checks below would otherwise look at
          // what a failed exchange left.
          ASSERT_EQ(rig.Exchange(c.command, c.parameter), LinkError::None)
              << "round " << round << " command " << int{c.command} << ": " << rig.session.statusText;
          EXPECT_EQ(rig.session.lastHeader.command, c.command);
          EXPECT_EQ(rig.session.lastHeader.length, c.length);
        }
      }
      EXPECT_TRUE(rig.link.HeardStream());
      const auto ram = EncodeParameterSet(rig.sensor.Config().ram);
      ASSERT_EQ(rig.Exchange(cmd::kReadRam), LinkError::None);
      EXPECT_TRUE(std::equal(ram.begin(), ram.end(), rig.session.Payload()));
    }
  }
}

// What the search takes and passes over, with bytes of a stream that hold
// 0x55 and even a whole valid header of another command.
TEST(Exchange, AStreamIsSearchedForTheReplyToTheRequestAlone) {
  // The run of three 0x55 ends at index 6, and the header joined behind these values starts at
  // index 8. A search that threw away eight bytes after a false start at index 6 would cut into
  // that header and miss the reply.
  const std::vector<uint8_t> values = {0x82, 0x55, 0x04, 0x81, 0x55, 0x55, 0x55, 0x83};
  const auto join = [](std::vector<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> bytes;
    for (const auto& p : parts) bytes.insert(bytes.end(), p.begin(), p.end());
    return bytes;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> arriving;
    LinkError result;
    std::string text;
  };
  // The request is an echo, so the valid kReadRam header in the first row must be passed over. An
  // error reply is taken although its command differs from the request as well; it is the sensor's
  // answer to whatever was asked.
  const Case cases[] = {
      {"values, a valid header of another command, values, the reply",
       join({values, RawHeader(cmd::kReadRam, 0, 0), values, RawHeader(cmd::kEcho, 4321, 0), values}),
       LinkError::None, kEarlierText},
      {"the sensor's error reply among values", join({values, RawHeader(cmd::kErrorReply, 2, 0), values}),
       LinkError::ReduceBaud, "COMM ERROR! YOU MAY REDUCE BAUDRATE!"},
      {"values and no reply: the time-out", join({values, values, values}), LinkError::Timeout, kTimeout},
  };
  for (Transport t : kBoth) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(Name(t)) + ": " + c.name);
      Rig rig(t);
      rig.Silence();
      // Bytes waiting before the request, while no reply is due, came unasked.
      if (t == Transport::Serial) {
        rig.ui.FeedSerial(kPort, values);
      } else {
        rig.ui.FeedTcp(rig.session.tcpHandle, values);
      }
      // Gives event processing a turn between feeding the values and sending the request, so they
      // count as heard before a reply was due.
      rig.ui.DelayWithEventProcessing(0.001);
      rig.ArriveLater(c.arriving);
      EXPECT_EQ(rig.Exchange(cmd::kEcho), c.result);
      EXPECT_EQ(rig.session.statusText, c.text);
      if (c.result == LinkError::None) {
        // Only the echo header carries 4321, so this shows that the right one of the two valid
        // headers was taken.
        EXPECT_EQ(rig.session.lastHeader.parameter, 4321);
      }
    }
  }
}

// The rest of a damaged reply still waiting at the next request is no
// stream: a sensor that only answers keeps having its replies judged by
// their first eight bytes.
TEST(Exchange, TheRestOfADamagedReplyIsNotTakenForAStream) {
  for (Transport t : kBoth) {
    SCOPED_TRACE(Name(t));
    Rig rig(t);
    for (int i = 0; i < 2; ++i) {
      // The stray bytes push the end of the first reply out of the eight bytes that are judged, so
      // a rest of it is still waiting when the second request goes out. Were that rest taken for a
      // stream, the second exchange would search, find its reply and succeed instead of reporting
      // BadHeader.
      rig.sensor.Config().scriptedFaults.push_back(Fault::GarbageBefore);
      EXPECT_EQ(rig.Exchange(cmd::kEcho), LinkError::BadHeader) << "exchange " << i;
      EXPECT_EQ(rig.session.statusText, kBadHeader);
    }
    EXPECT_FALSE(rig.link.HeardStream());
    EXPECT_EQ(rig.Exchange(cmd::kEcho), LinkError::None);
  }
}

// A measurement reply too short for the 40-byte frame is a damaged frame,
// however valid its checksum.
TEST(Exchange, ShortMeasurementReplyFailsTheExchange) {
  for (Transport t : kBoth) {
    // Empty, clearly short, one byte short and just long enough: 39 must fail and 40 must pass.
    for (uint16_t length : {uint16_t{0}, uint16_t{12}, uint16_t{39}, uint16_t{40}}) {
      SCOPED_TRACE(std::string(Name(t)) + " length " + std::to_string(length));
      Rig rig(t);
      rig.Silence();
      const std::vector<uint8_t> payload(length, 0x07);
      // MakeFrame computes valid checksums for whatever length it is given, so the length is the
      // one thing that can fail here.
      rig.ArriveLater(MakeFrame(cmd::kMeasurement, 0, payload.data(), length));
      const bool whole = length >= 40;
      // The caller states the least payload it can use. A shorter reply has an error kind of its
      // own but shares the status text of a payload with a bad checksum.
      EXPECT_EQ(rig.link.RequestAtLeast(cmd::kMeasurement, 40).error(),
                whole ? LinkError::None : LinkError::ShortReply);
      EXPECT_EQ(rig.session.statusText, whole ? kEarlierText : kBadData);
    }
  }
}

// The rows show three ways of treating the status text. Time-outs, bad frames and error replies 1
// and 2 replace it; serial line errors append to it; an abort, the break bit alone and error reply
// 3 leave it as it was.
TEST(Exchange, EveryFailureGivesItsKindAndText) {
  const uint8_t echo = cmd::kEcho;
  const uint8_t readRam = cmd::kReadRam;
  const uint16_t setSize = kParameterSetSize;
  const FailureCase cases[] = {
      {"no reply", Where::Both, echo, [](Rig& r) { FaultOnce(r, Fault::NoReply); }, kTimeout,
       echo, 0, LinkError::Timeout},
      {"reply after the time-out", Where::Both, echo,
       [](Rig& r) {
         // Later than both waits, 1.5 s on RS-232 and 2.0 s on TCP. A reply that comes after its
         // wait has run out does not rescue the exchange.
         r.sensor.Config().delayedReplyS = 2.5;
         FaultOnce(r, Fault::DelayedReply);
       },
       kTimeout, echo, 0, LinkError::Timeout},
      {"input lost", Where::SerialOnly, echo,
       [](Rig& r) { r.ui.InjectComStatus(kPort, com_status::kInputLost); },
       std::string(kEarlierText) + " COMM ERROR: INPUT LOST!", echo, 0, LinkError::InputLost},
      {"parity", Where::SerialOnly, echo,
       [](Rig& r) { r.ui.InjectComStatus(kPort, com_status::kParity); },
       std::string(kEarlierText) + " COMM ERROR: PARITY!", echo, 0, LinkError::Parity},
      {"framing", Where::SerialOnly, echo,
       [](Rig& r) { r.ui.InjectComStatus(kPort, com_status::kFraming); },
       std::string(kEarlierText) + " COMM ERROR: FRAMING!", echo, 0, LinkError::Framing},
      {"all three bits, texts in order", Where::SerialOnly, echo,
       [](Rig& r) { r.ui.InjectComStatus(kPort, 0x71); },
       std::string(kEarlierText) + kAllComErrors, echo, 0, LinkError::InputLost},
      {"time-out with error bits", Where::SerialOnly, echo,
       [](Rig& r) {
         // With both a time-out and line errors the time-out decides the kind, and its text
         // replaces the earlier one before the line errors are appended.
         FaultOnce(r, Fault::NoReply);
         r.ui.InjectComStatus(kPort, 0x51);
       },
       kTimeout + kAllComErrors, echo, 0, LinkError::Timeout},
      {"break bit alone fails without a text", Where::SerialOnly, echo,
       [](Rig& r) { r.ui.InjectComStatus(kPort, com_status::kBreak); }, kEarlierText, echo, 0, LinkError::LineFault},
      {"bad header checksum", Where::Both, echo, [](Rig& r) { FaultOnce(r, Fault::BadHeaderCrc); },
       kBadHeader, echo, 0, LinkError::BadHeader},
      {"wrong sync byte", Where::Both, echo, [](Rig& r) { FaultOnce(r, Fault::WrongSync); },
       kBadHeader, echo, 0, LinkError::BadHeader},
      {"stray bytes before the reply", Where::Both, echo,
       [](Rig& r) { FaultOnce(r, Fault::GarbageBefore); }, kBadHeader, echo, 0, LinkError::BadHeader},
      {"error reply 1", Where::Both, kUnknownCommand, [](Rig&) {}, "INVALIDE ORDER NUMBER!",
       cmd::kErrorReply, 0, LinkError::InvalidOrder},
      {"error reply 2", Where::Both, echo, [](Rig& r) { FaultOnce(r, Fault::ErrorReply2); },
       "COMM ERROR! YOU MAY REDUCE BAUDRATE!", cmd::kErrorReply, 0, LinkError::ReduceBaud},
      {"error reply 3 keeps the text", Where::Both, echo,
       [](Rig& r) {
         r.Silence();
         // A reason code without a text of its own: the exchange still fails, with the general
         // ErrorReply kind.
         r.ArriveLater(RawHeader(cmd::kErrorReply, 3, 0));
       },
       kEarlierText, cmd::kErrorReply, 0, LinkError::ErrorReply},
      {"error reply with a payload: payload not read", Where::Both, echo,
       [](Rig& r) {
         r.Silence();
         // Announces 40 bytes of which none are sent. An exchange that went on to wait for them
         // would end in a time-out instead of InvalidOrder.
         r.ArriveLater(RawHeader(cmd::kErrorReply, 1, 40, 0x00));
       },
       "INVALIDE ORDER NUMBER!", cmd::kErrorReply, 40, LinkError::InvalidOrder},
      {"payload incomplete", Where::Both, readRam,
       [](Rig& r) { FaultOnce(r, Fault::TruncatedPayload); }, kTimeout, readRam, setSize, LinkError::Timeout},
      {"payload checksum", Where::Both, readRam,
       [](Rig& r) { FaultOnce(r, Fault::BadPayloadCrc); }, kBadData, readRam, setSize, LinkError::BadData},
      {"abort during the wait keeps the text", Where::Both, echo,
       [](Rig& r) {
         r.Silence();
         r.ui.Post([&r] { r.session.abortRequested = 1; }, 0.5);
       },
       kEarlierText, echo, 0, LinkError::Aborted},
      {"header announcing more than the buffer holds", Where::Both, readRam,
       [](Rig& r) {
         r.Silence();
         // One byte more than fits, under a valid header checksum, so the length alone is the
         // reason for refusal. The refused header does not reach lastHeader, whose length stays at
         // the 0 of the frame sent.
         r.ArriveLater(RawHeader(readRam, 0, kMaxPayload + 1, 0x00));
       },
       kBadHeader, readRam, 0, LinkError::BadHeader},
      {"server drops the connection", Where::TcpOnly, echo,
       [](Rig& r) { FaultOnce(r, Fault::DropConnection); }, kTimeout, echo, 0, LinkError::Timeout},
  };
  for (Transport t : kBoth) {
    for (const FailureCase& c : cases) {
      if ((c.where == Where::SerialOnly && t != Transport::Serial) ||
          (c.where == Where::TcpOnly && t != Transport::Tcp)) {
        continue;
      }
      SCOPED_TRACE(std::string(Name(t)) + ": " + c.name);
      // A new rig for each row, so that queued faults, status bits and leftover bytes of one
      // failure cannot reach the next.
      Rig rig(t);
      c.arrange(rig);
      EXPECT_EQ(rig.Exchange(c.command), c.error);
      EXPECT_EQ(rig.session.statusText, c.text);
      EXPECT_EQ(rig.session.lastHeader.command, c.lastCommand);
      EXPECT_EQ(rig.session.lastHeader.length, c.lastLength);
    }
  }
}

// Failures that are not time-outs end at once; the abort ends the wait when
// it comes.
TEST(Exchange, TimeOutsRunOnTheVirtualClock) {
  struct Case {
    const char* name;
    Transport transport;
    Fault fault;
    uint8_t command;
    double seconds;
  };
  // RS-232: the 1.5 s wait, then the read that still waits the port's own
  // 1.5 s. TCP: 2.0 s. A payload wait starts after the reply latency.
  const double latency = sim::SensorConfig{}.replyLatencyS;
  const Case cases[] = {
      {"header", Transport::Serial, Fault::NoReply, cmd::kEcho, 1.5 + 1.5},
      {"payload", Transport::Serial, Fault::TruncatedPayload, cmd::kReadRam, latency + 3.0},
      {"header", Transport::Tcp, Fault::NoReply, cmd::kEcho, 2.0},
      {"payload", Transport::Tcp, Fault::TruncatedPayload, cmd::kReadRam, latency + 2.0},
      {"bad header", Transport::Serial, Fault::BadHeaderCrc, cmd::kEcho, latency},
      {"bad header", Transport::Tcp, Fault::BadHeaderCrc, cmd::kEcho, latency},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(Name(c.transport)) + " " + c.name);
    Rig rig(c.transport);
    FaultOnce(rig, c.fault);
    // The kinds are checked in the table test above; here any failure will do, since the time it
    // took is what counts.
    EXPECT_NE(rig.Exchange(c.command), LinkError::None);
    // Never earlier than the limit; later only by the last wait slices.
    EXPECT_GE(rig.elapsed, c.seconds - 1e-9);
    EXPECT_LT(rig.elapsed, c.seconds + 0.005);
  }
  for (Transport t : kBoth) {
    Rig rig(t);
    rig.Silence();
    rig.ui.Post([&rig] { rig.session.abortRequested = 1; }, 0.5);
    EXPECT_EQ(rig.Exchange(cmd::kEcho), LinkError::Aborted);
    // On RS-232 this also shows that an aborted wait skips the read with the port's own time-out,
    // which would bring the total to 2.0 s.
    EXPECT_NEAR(rig.elapsed, 0.5, 0.005) << Name(t);
  }
}

// A wait sleeps until bytes arrive, a callback is due or its deadline
// passes: each of those wakes it once, and nothing else does.
TEST(Exchange, WaitsSleepUntilSomethingHappens) {
  const std::vector<uint8_t> reply = [] {
    const std::vector<uint8_t> payload(kParameterSetSize, 0x11);
    return MakeFrame(cmd::kReadRam, 0, payload.data(), kParameterSetSize);
  }();
  // Cut after the header so the two parts can arrive at different times. The header wait and the
  // payload wait are then each woken by their own bytes.
  const std::vector<uint8_t> header(reply.begin(), reply.begin() + kHeaderSize);
  const std::vector<uint8_t> payload(reply.begin() + kHeaderSize, reply.end());
  struct Case {
    const char* name;
    std::function<void(Rig&, double* clickAt)> script;
    LinkError result;
    double serialSeconds;
    double tcpSeconds;
  };
  const Case cases[] = {
      {"no answer", [](Rig&, double*) {}, LinkError::Timeout, 1.5 + 1.5, 2.0},
      {"header and payload apart",
       [&](Rig& r, double*) {
         r.ArriveLater(header, 0.3);
         r.ArriveLater(payload, 0.9);
       },
       LinkError::None, 0.9, 0.9},
      {"a click meanwhile, then no answer",
       [](Rig& r, double* clickAt) { r.ui.Post([&r, clickAt] { *clickAt = r.ui.Timer(); }, 0.4); },
       LinkError::Timeout, 1.5 + 1.5, 2.0},
  };
  for (Transport t : kBoth) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(Name(t)) + ": " + c.name);
      Rig rig(t);
      rig.Silence();
      // Stays negative in the rows that post no click, which skips the check of the click time
      // below.
      double clickAt = -1.0;
      c.script(rig, &clickAt);
      const unsigned long passesBefore = rig.ui.EventPasses();
      EXPECT_EQ(rig.Exchange(cmd::kReadRam), c.result);
      const double seconds = t == Transport::Serial ? c.serialSeconds : c.tcpSeconds;
      EXPECT_GE(rig.elapsed, seconds - 1e-9);
      EXPECT_LT(rig.elapsed, seconds + 0.005);
      // Polling in 1 ms slices would make well over a thousand passes.
      EXPECT_LE(rig.ui.EventPasses() - passesBefore, 8u);
      if (clickAt >= 0.0) {
        EXPECT_NEAR(clickAt, 0.4, 1e-9);
      }
    }
  }
}

TEST(Exchange, ServerCloseIsReportedAndLaterExchangesTimeOut) {
  Rig rig(Transport::Tcp);
  rig.ui.DropTcp();
  // The server's close arrives as an event, so the session changes during this call and not in
  // DropTcp itself.
  rig.ui.ProcessSystemEvents();
  EXPECT_EQ(rig.session.statusText, "SERVER HAS CLOSED CONNECTION!");
  EXPECT_EQ(rig.session.tcpConnected, 0);
  EXPECT_EQ(rig.session.tcpHandle, 0u);

  // Without a connection the exchange does not fail at once: it waits out the full 2.0 s, and its
  // time-out text replaces the one about the closed connection.
  EXPECT_EQ(rig.Exchange(cmd::kEcho), LinkError::Timeout);
  EXPECT_EQ(rig.session.statusText, kTimeout);
  EXPECT_GE(rig.elapsed, 2.0);
  EXPECT_LT(rig.elapsed, 2.005);
}

TEST(Exchange, SerialPortNotOpenPollsNothing) {
  struct Case {
    uint32_t bytesLeftOver;  // bytesAvailable from an earlier exchange
    std::string text;
    LinkError error;
    double seconds;
  };
  // A header is eight bytes long. A leftover count of 0 or 7 is too small, so the wait runs its
  // full 1.5 s. A count of 8 looks like a complete header and ends the wait at once, but no valid
  // header stands behind it.
  const Case cases[] = {{0, kTimeout, LinkError::Timeout, 1.5},
                        {7, kTimeout, LinkError::Timeout, 1.5},
                        {8, kBadHeader, LinkError::BadHeader, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytesLeftOver);
    Rig rig(Transport::Serial);
    rig.link.Serial().Close();
    // The session holds the error code of a failed open where a working port has 1, so the link
    // must neither write to the port nor read from it.
    rig.session.serialOpen = com_error::kCannotOpenPort;
    rig.session.bytesAvailable = c.bytesLeftOver;
    EXPECT_EQ(rig.Exchange(cmd::kEcho), c.error);
    EXPECT_EQ(rig.session.statusText, c.text);
    // No read after the wait: nothing adds the port's own time-out.
    EXPECT_GE(rig.elapsed, c.seconds);
    EXPECT_LT(rig.elapsed, c.seconds + 0.005);
    EXPECT_TRUE(rig.ui.Serial(kPort).writes.empty());
  }
}

// ---------------------------------------------------------------- buffer bounds

// Run under AddressSanitizer these would trip on any read or write past the
// 4096-byte frame buffers.
TEST(Exchange, FloodsAndOversizeRepliesStayInsideTheBuffers) {
  const auto fullReply = [] {
    std::vector<uint8_t> payload(kMaxPayload);
    // Steps of 7 modulo 256 give 256 different values before they repeat, so a payload shifted by
    // a few bytes does not compare equal.
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 7);
    return MakeFrame(cmd::kReadRam, 0, payload.data(), static_cast<uint16_t>(payload.size()));
  }();
  // Takes the frame by value and appends to that copy, so fullReply stays as it is for the other
  // rows and for the comparison at the end.
  const auto then = [](std::vector<uint8_t> bytes, size_t more, uint8_t fill) {
    bytes.insert(bytes.end(), more, fill);
    return bytes;
  };
  // The largest length the 16-bit field can hold, under a valid header checksum: the link has to
  // refuse it for its length.
  const auto hugeHeader = RawHeader(cmd::kReadRam, 0, 0xFFFF, 0);

  struct Case {
    const char* name;
    Transport transport;
    std::vector<uint8_t> bytes;
    LinkError result;
    std::string text;
  };
  const Case cases[] = {
      {"largest reply, then more bytes", Transport::Tcp, then(fullReply, 3000, 0x55),
       LinkError::None, kEarlierText},
      {"sync bytes only", Transport::Tcp, std::vector<uint8_t>(6000, 0x55), LinkError::BadHeader,
       kBadHeader},
      {"header announcing 65535 bytes, then a flood", Transport::Tcp, then(hugeHeader, 9000, 0xAB),
       LinkError::BadHeader, kBadHeader},
      {"largest reply", Transport::Serial, fullReply, LinkError::None, kEarlierText},
      // The driver's 4096-byte queue overflows.
      {"largest reply, then more bytes", Transport::Serial, then(fullReply, 3000, 0x55),
       LinkError::InputLost, std::string(kEarlierText) + " COMM ERROR: INPUT LOST!"},
      {"header announcing 65535 bytes", Transport::Serial, then(hugeHeader, 100, 0xAB),
       LinkError::BadHeader, kBadHeader},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(Name(c.transport)) + ": " + c.name);
    Rig rig(c.transport);
    rig.Silence();
    rig.ArriveLater(c.bytes);
    EXPECT_EQ(rig.Exchange(cmd::kReadRam), c.result);
    EXPECT_EQ(rig.session.statusText, c.text);
    // Holds for the failing rows too: the count must not pass the buffer's size even when more
    // bytes than that have arrived.
    EXPECT_LE(rig.session.bytesAvailable, kFrameBufferSize);
    if (c.result == LinkError::None) {
      EXPECT_EQ(rig.session.lastHeader.length, kMaxPayload);
      // Compares the whole frame from the start of the buffer, header included, and so also its
      // last byte at the very end of the largest reply.
      EXPECT_TRUE(std::equal(fullReply.begin(), fullReply.end(), rig.session.receiveBuffer.begin()));
    }
  }
}

TEST(Exchange, PayloadLongerThanTheBufferIsRefusedAtOnce) {
  // The recorder reads frames the sensor sends unasked with ReceivePayload.
  for (Transport t : kBoth) {
    SCOPED_TRACE(Name(t));
    Rig rig(t);
    const double start = rig.ui.Timer();
    EXPECT_EQ(rig.link.ReceivePayload(kMaxPayload + 1).error(), LinkError::BadHeader);
    EXPECT_EQ(rig.session.statusText, kBadHeader);
    // The virtual clock has not moved at all, so the refusal came before any wait for bytes.
    EXPECT_EQ(rig.ui.Timer(), start);
  }
}

// ---------------------------------------------------------------- overlap

TEST(Exchange, ExchangeStartedByACallbackDuringAWaitIsRefused) {
  for (Transport t : kBoth) {
    SCOPED_TRACE(Name(t));
    Rig rig(t);
    // Stretches the outer wait to 0.2 s so that the callback posted for 0.05 s falls well inside
    // it.
    rig.sensor.Config().replyLatencyS = 0.2;
    LinkError nested = LinkError::None;
    // Runs from event processing within the outer exchange's wait. Both would share one session
    // and one receive buffer, so the inner request has to be turned away before it sends or
    // changes anything.
    rig.ui.Post([&rig, &nested] { nested = rig.link.Request(cmd::kReadRam).error(); }, 0.05);
    EXPECT_EQ(rig.Exchange(cmd::kEcho), LinkError::None);
    EXPECT_EQ(nested, LinkError::Busy);
    // The outer exchange got its own reply, untouched by the nested request.
    EXPECT_EQ(rig.session.lastHeader.command, cmd::kEcho);
    EXPECT_EQ(rig.session.lastHeader.parameter, rig.sensor.Config().serialNumber);
    EXPECT_EQ(rig.session.statusText, kEarlierText);
  }
}

}  // namespace
}  // namespace torix
