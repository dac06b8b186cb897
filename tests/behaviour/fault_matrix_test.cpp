// Every fault the simulated sensor can inject, against every operation that
// talks to it, on both transports: the operation shows its own failure text,
// changes no record, and the same operation works on the next try (after a
// new connect where the fault dropped the TCP connection).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "calib/calib_command.h"
#include "calib/calibration_record.h"
#include "calib/xflash.h"
#include "link/identification.h"
#include "params/parameter_transfer.h"
#include "params/teach_reset.h"
#include "params/threshold_curve.h"
#include "params/threshold_store.h"
#include "sim/model/fault_names.h"
#include "tests/behaviour/link_rig.h"

namespace torix {
namespace {

using sim::Fault;
using testing::LinkRig;

constexpr Fault kFaults[] = {
    Fault::NoReply,         Fault::BadHeaderCrc,  Fault::BadPayloadCrc, Fault::WrongSync,
    Fault::TruncatedPayload, Fault::DelayedReply, Fault::ErrorReply1,   Fault::ErrorReply2,
    Fault::DropConnection,  Fault::GarbageBefore, Fault::OversizeLength,
};

struct Operation {
  const char* name;
  std::function<int32_t(App&)> run;
  int32_t success;     // the result of a successful run
  const char* failRs232;  // the failure text; nullptr: the operation checks no text
  const char* failTcp;
  // Faults that cannot hit this operation: a header-only reply has no
  // payload checksum to damage.
  std::vector<Fault> harmless;
};

const std::vector<Fault> kHeaderOnlyHarmless = {Fault::BadPayloadCrc};

int32_t Send(App& app, int32_t target) {
  SendParaFrame(app, target);
  return app.session.statusText == "Transmission successful - Line Ok!" ? 1 : -1;
}
int32_t Get(App& app, int32_t target) {
  ReceiveParaFrame(app, target);
  return app.session.statusText == "Parameter-frame received! - Line Ok!" ? 1 : -1;
}

const std::vector<Operation>& Operations() {
  static const std::vector<Operation> ops = {
      // Its first exchange is the echo, a header-only reply.
      {"identification", [](App& a) { return IdentifySensor(a); }, 1, nullptr, nullptr,
       kHeaderOnlyHarmless},
      {"Send RAM", [](App& a) { return Send(a, kTargetRam); }, 1, "Transmission error [SEND]!",
       "Transmission error [SEND]!", kHeaderOnlyHarmless},
      {"Send EEPROM", [](App& a) { return Send(a, kTargetEeprom); }, 1,
       "Transmission error [SEND]!", "Transmission error [SEND]!", kHeaderOnlyHarmless},
      {"Get RAM", [](App& a) { return Get(a, kTargetRam); }, 1, "Timeout-RS-232...",
       "Timeout TCP-Server-error!", {}},
      {"Get EEPROM", [](App& a) { return Get(a, kTargetEeprom); }, 1, "Timeout-RS-232...",
       "Timeout TCP-Server-error!", {}},
      {"teach", [](App& a) { return TeachSetpoint(a); }, 0, "Teach-Error:Timeout RS232-Line!",
       "Teach-Error:Timeout TCP-Server-error!", {}},
      {"output reset", [](App& a) { return ResetOutputs(a); }, 0,
       "Reset-Error:Timeout RS232-Line!", "Reset-Error:Timeout TCP-Server-error!",
       kHeaderOnlyHarmless},
      {"threshold store", [](App& a) { return StoreThresholdRam(a, 50); }, 0,
       "VTHD-Write-Error:Timeout RS232-Line!", "VTHD-Write-Error:Timeout TCP-Server-error!",
       kHeaderOnlyHarmless},
      {"threshold curve read", [](App& a) { return ReadVideoCurve(a, kStoredThreshold); }, 1,
       "Timeout RS232-Line!", "TCP-Server-error!", {}},
      {"calibration start", [](App& a) { return SendCalibCommand(a, kCalibStart); }, 0,
       "Reset-Error:Timeout RS232-Line!", "Reset-Error:Timeout TCP-Server-error!",
       kHeaderOnlyHarmless},
      {"calibration save", [](App& a) { return SendCalibCommand(a, kCalibSave); }, 0,
       "Reset-Error:Timeout RS232-Line!", "Reset-Error:Timeout TCP-Server-error!",
       kHeaderOnlyHarmless},
      {"XFLASH read",
       [](App& a) {
         std::array<uint8_t, 512> page{};
         return XflashReadCalibPage(a, page.data(), 512);
       },
       1, "XFLASH-Write-Error:Timeout RS232-Line!", "XFLASH-Write-Error:Timeout TCP-Server-error!",
       {}},
      {"XFLASH calibration write",
       [](App& a) {
         const std::array<uint8_t, 28> record{};
         return XflashWriteCalibPage(a, record.data(), 28);
       },
       1, "CALIB-Write-Error:Timeout RS232-Line!", "CALIB-Write-Error:Timeout TCP-Server-error!",
       kHeaderOnlyHarmless},
      {"XFLASH erase", [](App& a) { return XflashErasePage(a, 0x1200); }, 0,
       "Erase-Error:Timeout RS232-Line!", "Erase-Error:Timeout TCP-Server-error!",
       kHeaderOnlyHarmless},
      {"XFLASH block write",
       [](App& a) {
         const std::array<uint8_t, 16> block{};
         return XflashWriteBlock(a, 0x1200, block.data(), 16);
       },
       1, "Write XFLASH Error Addr=0x1200", "Write XFLASH Error Addr=0x1200", kHeaderOnlyHarmless},
  };
  return ops;
}

// What an operation may change only when it succeeds.
std::vector<uint8_t> Records(const App& app) {
  const auto set = EncodeParameterSet(app.params.set);
  const auto calib = EncodeCalibrationRecord(app.calib.record);
  std::vector<uint8_t> bytes(set.size() + calib.size());
  std::copy(calib.begin(), calib.end(), std::copy(set.begin(), set.end(), bytes.begin()));
  return bytes;
}

void RunCell(const Operation& op, Fault fault, bool tcp) {
  SCOPED_TRACE(std::string(op.name) + " / " + sim::FaultName(fault) + (tcp ? " / TCP" : " / RS-232"));
  sim::SensorConfig config;
  config.delayedReplyS = 2.5;  // beyond the reply time-out of either transport
  LinkRig rig(config);
  if (tcp) {
    rig.ConnectTcp();
  } else {
    rig.OpenSerial();
  }
  ASSERT_EQ(IdentifySensor(rig.app), 1);
  const bool harmless =
      std::find(op.harmless.begin(), op.harmless.end(), fault) != op.harmless.end();

  const auto before = Records(rig.app);
  rig.sensor.Config().scriptedFaults = {fault};
  const int32_t result = op.run(rig.app);
  if (harmless) {
    EXPECT_EQ(result, op.success);
  } else {
    EXPECT_NE(result, op.success);
    const char* text = tcp ? op.failTcp : op.failRs232;
    if (text != nullptr) {
      EXPECT_EQ(rig.app.session.statusText, text);
    }
    EXPECT_EQ(Records(rig.app), before);
    EXPECT_EQ(rig.app.transfer.transferState, kTransferIdle);
  }

  rig.sensor.Config().scriptedFaults.clear();
  // A delayed reply may still be on its way: let it arrive and go stale.
  rig.ui.DelayWithEventProcessing(1.0);
  if (tcp && rig.app.session.tcpConnected <= 0) rig.ConnectTcp();
  EXPECT_EQ(op.run(rig.app), op.success) << "the next try: " << rig.app.session.statusText;
}

TEST(FaultMatrix, EveryFaultOnEveryOperation) {
  for (const Operation& op : Operations()) {
    for (Fault fault : kFaults) {
      for (bool tcp : {false, true}) {
        RunCell(op, fault, tcp);
      }
    }
  }
}

}  // namespace
}  // namespace torix
