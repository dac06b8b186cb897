// The frame receiver over RS-232 and TCP, fed whatever a broken or hostile
// sensor might send in reply: a run of exchanges, each answered with the
// next piece of the input. An exchange must end (the virtual clock makes its
// time-outs free), and a reply it accepts must be a whole, valid frame.
//
// Input: byte 0 picks the transport (bit 0: TCP). Then records of
//   op (bits 0-2 the request, bit 3 the reply in two pieces 0.1 s apart,
//   bit 4 a line error on RS-232 / the server closing on TCP),
//   length (2 bytes, little-endian, taken modulo 4200), reply bytes.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "app/app.h"
#include "connection/connection.h"
#include "support/headless/headless_platform.h"
#include "protocol/frame.h"

using namespace torix;

namespace {

constexpr const char* kAddress = "10.0.0.5";
constexpr unsigned kPort = 5000;
constexpr int kComPort = 1;
constexpr size_t kMaxRecords = 16;
constexpr size_t kLengthModulus = 4200;

struct RequestForm {
  uint8_t command;
  uint16_t parameter;
  uint16_t payloadBytes;
};
constexpr RequestForm kRequests[8] = {
    {0x05, 0, 0}, {0x08, 0, 0}, {0x02, 0, 0},       {0x09, 0, 0},
    {0x18, 0x1100, 0}, {0x01, 0, 60}, {0xB6, 0x1000, 512}, {0xC2, 0x1234, 0},
};

void Check(bool ok) {
  if (!ok) std::abort();
}

void Open(App& app, bool tcp) {
  if (tcp) {
    app.session.transportKind = kTcp;
    app.session.serverAddress = kAddress;
    app.session.tcpPort = kPort;
    (void)ConnectTcpLink(app);
  } else {
    app.session.transportKind = kRs232;
    app.session.comPort = kComPort;
    (void)OpenSerialLink(app, kComPort, 4);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  HeadlessPlatform ui;
  App app(ui);
  app.panels.mainPanel = ui.LoadPanel(0, kLayoutFile, 1);
  const bool tcp = data[0] & 1;
  ui.SetComOpenResult(kComPort, 0);
  ui.SetTcpConnectResult(kAddress, kPort, 0);
  Open(app, tcp);

  size_t at = 1;
  for (size_t record = 0; record < kMaxRecords && at + 3 <= size; ++record) {
    const uint8_t op = data[at];
    const size_t length = (data[at + 1] | (data[at + 2] << 8)) % kLengthModulus;
    at += 3;
    const std::vector<uint8_t> reply(data + at, data + at + std::min(length, size - at));
    at += reply.size();

    if (tcp && app.session.tcpConnected <= 0) Open(app, tcp);
    const unsigned handle = app.session.tcpHandle;
    auto feed = [&ui, tcp, handle](std::vector<uint8_t> bytes) {
      if (tcp) {
        ui.FeedTcp(handle, bytes);
      } else {
        ui.FeedSerial(kComPort, bytes);
      }
    };
    const size_t half = (op & 0x08) ? reply.size() / 2 : reply.size();
    ui.Post([feed, part = std::vector<uint8_t>(reply.begin(), reply.begin() + half)] { feed(part); });
    if (half < reply.size()) {
      ui.Post([feed, part = std::vector<uint8_t>(reply.begin() + half, reply.end())] { feed(part); },
              0.1);
    }
    if (op & 0x10) {
      ui.Post([&ui, tcp] {
        if (tcp) {
          ui.DropTcp();
        } else {
          ui.InjectComStatus(kComPort, 0x01);
        }
      });
    }

    const RequestForm& form = kRequests[op & 0x07];
    const std::vector<uint8_t> payload(form.payloadBytes, 0x5A);
    const LinkResult result =
        app.link.Request(form.command, form.parameter, payload.data(), form.payloadBytes);
    const LinkSession& s = app.session;
    Check(s.bytesAvailable <= kFrameBufferSize);
    if (result) {
      Check(CheckHeader(s.receiveBuffer.data()).has_value());
      Check(s.lastHeader.length <= kMaxPayload);
      Check(s.lastHeader.command != 0x00);
      Check(s.lastHeader.length == 0 ||
            Crc8(s.receiveBuffer.data(), kHeaderSize, s.lastHeader.length) ==
                s.lastHeader.payloadCrc);
    }
    // Let what is left of this reply arrive before the next request.
    ui.DelayWithEventProcessing(0.2);
  }
  return 0;
}
