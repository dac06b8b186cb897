// The four XFLASH operations: texts, clamps and address checks.
#include "calib/xflash.h"

#include <gtest/gtest.h>

#include <functional>

#include "link_rig.h"
#include "protocol/commands.h"
#include "tests/support/link_result_print.h"

namespace torix {
namespace {

using testing::LinkRig;

// Opens the link in its constructor, so a test can call an operation straight away. Any transport
// other than kRs232 connects over TCP.
struct XflashRig : LinkRig {
  explicit XflashRig(uint16_t transport = kRs232) {
    if (transport == kRs232) {
      OpenSerial();
    } else {
      ConnectTcp();
    }
  }
  // Frames the PC wrote since the link was opened.
  std::vector<std::vector<uint8_t>> Writes() {
    // The serial branch looks at port 1 only, so a test that opens another port cannot use this to
    // see its frames.
    if (app.session.transportKind == kRs232) return ui.Serial(1).writes;
    return ui.Tcp(app.session.tcpHandle)->writes;
  }
};

// Page starts lie 0x100 apart from 0x1000 to 0x1F00, and the page number in the text is the
// distance divided by that step: (0x1A00 - 0x1000) / 0x100 = 10. The refused addresses are one
// inside a page and one page start just outside each end.
TEST(Xflash, ErasePageAcceptsOnlyPageStarts) {
  const struct {
    uint16_t address;
    LinkError result;
    const char* status;
  } cases[] = {
      {0x1000, LinkError::None, "Erase XFLASH-PAGE0 -> Ok!"},
      {0x1A00, LinkError::None, "Erase XFLASH-PAGE10 -> Ok!"},
      {0x1F00, LinkError::None, "Erase XFLASH-PAGE15 -> Ok!"},
      {0x1180, LinkError::BadAddress, "Erase error: no valid XFLASH-Address"},
      {0x0F00, LinkError::BadAddress, "Erase error: no valid XFLASH-Address"},
      {0x2000, LinkError::BadAddress, "Erase error: no valid XFLASH-Address"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    XflashRig rig;
    EXPECT_EQ(XflashErasePage(rig.app, c.address).error(), c.result);
    EXPECT_EQ(rig.Status(), c.status);
    const auto writes = rig.Writes();
    if (c.result == LinkError::None) {
      ASSERT_EQ(writes.size(), 1u);
      // Byte 1 of a frame is the command and the address starts at byte 2.
      EXPECT_EQ(writes[0][1], cmd::kXflashErasePage);
      EXPECT_EQ(ReadU16(writes[0].data() + 2), c.address);
    } else {
      // A bad address has to be refused before anything goes out on the link.
      EXPECT_TRUE(writes.empty());
    }
  }
}

// A frame is 8 bytes plus its data: 2 bytes give 10, and 600 are cut to 512 and give 520. A count
// of 0 still sends a frame, of 8 bytes. Unlike an erase, a write may start inside a page, as
// 0x1234 does, and 0x1FFF is the last start address accepted.
TEST(Xflash, WriteBlockChecksTheRangeAndClampsTheCount) {
  const struct {
    uint16_t address;
    uint16_t count;
    LinkError result;
    const char* status;
    size_t frameSize;  // 0 = nothing sent
  } cases[] = {
      {0x0FFF, 16, LinkError::BadAddress, "XFLASH write-error -2:address out of range!", 0},
      {0x2000, 16, LinkError::BadAddress, "XFLASH write-error -2:address out of range!", 0},
      {0x1FFF, 2, LinkError::None, "Write XFLASH OK Addr=0x1fff", 10},
      {0x1200, 600, LinkError::None, "Write XFLASH OK Addr=0x1200", 520},
      {0x1234, 0, LinkError::None, "Write XFLASH OK Addr=0x1234", 8},
  };
  // As long as the largest count asked for, so the source is big enough whatever the clamp does.
  const std::vector<uint8_t> data(600, 0x5A);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    XflashRig rig;
    // A leftover text makes sure that the operation sets the status itself, also when it refuses
    // the address.
    rig.app.session.statusText = "old";
    EXPECT_EQ(XflashWriteBlock(rig.app, c.address, data.data(), c.count).error(), c.result);
    EXPECT_EQ(rig.Status(), c.status);
    const auto writes = rig.Writes();
    if (c.frameSize == 0) {
      EXPECT_TRUE(writes.empty());
    } else {
      ASSERT_EQ(writes.size(), 1u);
      EXPECT_EQ(writes[0].size(), c.frameSize);
    }
  }
}

// The sensor's page 1 already holds its record: flash takes a new one only
// after an erase, and a write without it leaves old AND new.
TEST(Xflash, CalibPageWriteThenReadGivesTheRecordBackOnlyAfterAnErase) {
  for (const bool erase : {true, false}) {
    SCOPED_TRACE(erase ? "erased first" : "no erase");
    XflashRig rig;
    CalibrationRecord record;
    record.objectiveCode = 571852;
    // Above the largest signed 32-bit value, so a detour through a signed type would show.
    record.umSlope = 0x80000001u;  // unsigned all the way
    const auto bytes = EncodeCalibrationRecord(record);
    // Copied before the write, because the simulated page changes with it.
    const auto old = rig.sensor.XflashPage(1);
    if (erase) {
      // The calibration calls take no address; 0x1100 is the start of the page they use, as the
      // read's status text shows.
      ASSERT_TRUE(XflashErasePage(rig.app, 0x1100).ok());
    }
    ASSERT_TRUE(XflashWriteCalibPage(rig.app, bytes.data(), kCalibrationRecordSize).ok());
    EXPECT_EQ(rig.Status(), "WRITE calibration-data to XFLASH ... -> Ok!");

    uint8_t page[kCalibrationRecordSize] = {};
    ASSERT_TRUE(XflashReadCalibPage(rig.app, page, kCalibrationRecordSize).ok());
    EXPECT_EQ(rig.Status(), "Read XFLASH-ADDR: 0x1100 ... Bytes OK: 28");
    const CalibrationRecord back = DecodeCalibrationRecord(page);
    if (erase) {
      EXPECT_EQ(back.objectiveCode, 571852u);
      EXPECT_EQ(back.umSlope, 0x80000001u);
    } else {
      for (size_t i = 0; i < kCalibrationRecordSize; ++i) {
        // Writing flash can only turn 1 bits into 0, and an erase sets them back to 1. An old byte
        // 0x1C overwritten with 0x0A therefore reads 0x08.
        EXPECT_EQ(page[i], old[i] & bytes[i]) << "byte " << i;
      }
      // This holds only while the simulated sensor's old slope lacks bit 31 or bit 0. If both were
      // set, the AND would give the new value even without an erase.
      EXPECT_NE(back.umSlope, 0x80000001u);
    }
  }
}

// A reply with fewer bytes than asked for fails like a time-out and leaves
// the destination as it was; a reply with more is fine.
TEST(Xflash, ShortCalibPageReplyFails) {
  // The record is 28 bytes long, so 27 is the longest reply that still fails.
  const struct {
    uint16_t length;
    LinkError result;
  } cases[] = {{0, LinkError::ShortReply},
               {27, LinkError::ShortReply},
               {28, LinkError::None},
               {40, LinkError::None}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    XflashRig rig;
    // Port 2 gets a reply made by the test, which allows any payload length.
    rig.ui.SetComOpenResult(2, 0);
    rig.app.session.comPort = 2;
    (void)OpenSerialLink(rig.app, 2, 4);
    const std::vector<uint8_t> payload(c.length, 0x11);
    // Has to be arranged before the read is called, since that call returns only with its result.
    rig.ReplyLater(2, MakeFrame(cmd::kReadCalibPage, 0x1100, payload.data(), c.length));
    std::vector<uint8_t> dest(kCalibrationRecordSize, 0x77);
    const bool read = c.result == LinkError::None;
    EXPECT_EQ(XflashReadCalibPage(rig.app, dest.data(), kCalibrationRecordSize).error(), c.result);
    // The error code tells a short reply from a time-out, but the status text is the same for
    // both.
    EXPECT_EQ(rig.Status(), read ? "Read XFLASH-ADDR: 0x1100 ... Bytes OK: 28"
                                          : "XFLASH-Write-Error:Timeout RS232-Line!");
    // The two fill values differ, so a partly copied short reply would be noticed.
    EXPECT_EQ(dest, std::vector<uint8_t>(kCalibrationRecordSize, read ? 0x11 : 0x77));
  }
}

TEST(Xflash, ReadCountIsClampedToOnePage) {
  XflashRig rig;
  // Larger than the 512 bytes a read may deliver, so a missing clamp would overwrite the 0xEE at
  // index 512 and fail the test instead of running past the buffer.
  std::vector<uint8_t> dest(600, 0xEE);
  ASSERT_TRUE(XflashReadCalibPage(rig.app, dest.data(), 600).ok());
  EXPECT_EQ(rig.Status(), "Read XFLASH-ADDR: 0x1100 ... Bytes OK: 512");
  EXPECT_EQ(dest[512], 0xEE);  // nothing written past the page
  EXPECT_EQ(rig.Writes()[0][1], cmd::kReadCalibPage);
  EXPECT_EQ(ReadU16(rig.Writes()[0].data() + 2), 0x1100);
}

// A failed exchange gives the text of its transport; a failed read leaves
// the destination alone.
TEST(Xflash, FailureTextsFollowTheTransport) {
  using Op = std::function<LinkResult(App&)>;
  // Static, so the lambdas below can use it without capturing it and it outlives each call.
  static uint8_t buffer[kCalibrationRecordSize];
  const Op read = [](App& a) { return XflashReadCalibPage(a, buffer, sizeof buffer); };
  const Op write = [](App& a) { return XflashWriteCalibPage(a, buffer, sizeof buffer); };
  const Op erase = [](App& a) { return XflashErasePage(a, 0x1300); };
  const Op block = [](App& a) { return XflashWriteBlock(a, 0x1300, buffer, sizeof buffer); };
  const struct {
    const char* name;
    Op op;
    uint16_t transport;
    const char* status;
  } cases[] = {
      {"read", read, kRs232, "XFLASH-Write-Error:Timeout RS232-Line!"},
      {"read", read, kTcp, "XFLASH-Write-Error:Timeout TCP-Server-error!"},
      {"write", write, kRs232, "CALIB-Write-Error:Timeout RS232-Line!"},
      {"write", write, kTcp, "CALIB-Write-Error:Timeout TCP-Server-error!"},
      {"erase", erase, kRs232, "Erase-Error:Timeout RS232-Line!"},
      {"erase", erase, kTcp, "Erase-Error:Timeout TCP-Server-error!"},
      {"block", block, kRs232, "Write XFLASH Error Addr=0x1300"},
      {"block", block, kTcp, "Write XFLASH Error Addr=0x1300"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.transport == kTcp ? " tcp" : " rs232"));
    XflashRig rig(c.transport);
    // Set after the constructor has opened the link, so the missing reply hits the operation under
    // test and not the connection.
    rig.sensor.Config().scriptedFaults = {sim::Fault::NoReply};
    // The buffer is shared by all cases and has to be refilled, or one case could hide or cause a
    // failure in the next.
    std::fill(std::begin(buffer), std::end(buffer), 0x77);
    EXPECT_EQ(c.op(rig.app).error(), LinkError::Timeout);
    EXPECT_EQ(rig.Status(), c.status);
    EXPECT_EQ(buffer[0], 0x77);
  }
}

}  // namespace
}  // namespace torix
