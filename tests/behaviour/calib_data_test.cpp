// The calibration data page: loading a calibration file, the service mode,
// and writing header and lookup table to the sensor's XFLASH and reading
// them back.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "app/calib/calib_fields.h"
#include "calib/calib_file.h"
#include "calib/xflash_sequence.h"
#include "calib_rig.h"
#include "protocol/commands.h"
#include "tests/support/link_result_print.h"

namespace torix {
namespace {

using testing::CalibRig;

// A complete header with tab-separated values. Distance and field size carry fractions, 800.7 and
// 250.2, so that a test can see what loading does with them.
std::string HeaderText(int xfSize, const std::string& objective = "ZOR_14_35") {
  return "[HEADER]\nHW-TYPE:\tCAM_512_CL\nOBJECTIVE:\t" + objective + "\nSER-NO:\t4711\n" +
         "XF-SIZE:\t" + std::to_string(xfSize) +
         "\nUM-SLOPE:\t62.5\nMM-OBJECTDIST:\t800.7\nMM-FIELDSIZE:\t250.2\n";
}

// Word 0 is 5, word 1 is 42, and word 2047 wraps round to 10208. As 37 is odd, no two words of a
// table repeat, so a page that is swapped or shifted shows up.
uint16_t LookupWord(size_t i) { return static_cast<uint16_t>((i * 37 + 5) % 65536); }

std::string LookupText(size_t words) {
  std::string text = "[LOOKUP]\n";
  for (size_t i = 0; i < words; ++i) text += std::to_string(LookupWord(i)) + "\n";
  return text;
}

// Service mode on and a calibration file loaded through the picture button.
void LoadFile(CalibRig& rig, const std::string& text) {
  // The rig only toggles, so a second call would switch service mode off again.
  if (!rig.app.sensor.calib.serviceMode) rig.ToggleServiceMode();
  // Queued before the click, because the click itself opens the file dialog and takes the answer.
  rig.ChooseFile(rig.WriteFile("sensor.dat", text));
  ASSERT_TRUE(rig.ui.Click("PICBTNcalibfile"));
}

// statusLine as the user saw it while the code waited for the sensor.
struct StatusWatch {
  std::set<std::string> seen;
  void Start(CalibRig& rig) {
    // Posts itself again every millisecond, so it samples the text whenever the code under test
    // lets the user interface run. It holds references to this object and the rig; both have to
    // live as long as posted work is run.
    rig.ui.Post([this, &rig] {
      seen.insert(rig.Status());
      Start(rig);
    }, 0.001);
  }
};

// A good load first, then five ways to fail on the same rig, so each failure has a loaded record
// it could damage.
TEST(CalibData, LoadShowsTheFileAndAFailedLoadKeepsTheRecord) {
  CalibRig rig;
  // Differs from the file's 62.5, so a load that took over the slope would be noticed.
  rig.app.sensor.calib.currentSlope = 125.0;
  LoadFile(rig, HeaderText(1024));

  const FileSelectOptions& dialog = rig.ui.FileSelects().back().options;
  EXPECT_EQ(dialog.title, "TORIX-CAM Calibration-File");
  EXPECT_EQ(dialog.defaultName, "TORIX-CAM.DAT");
  EXPECT_EQ(dialog.filter, "*.dat");
  EXPECT_EQ(dialog.startDir, rig.dir.string());
  EXPECT_EQ(dialog.buttonLabel, "Load");
  EXPECT_TRUE(dialog.fixedFilter);
  EXPECT_FALSE(dialog.save);

  EXPECT_TRUE(rig.app.sensor.calib.calibFileLoaded);
  EXPECT_EQ(rig.ui.GetCtrlText("calibFileText"), (rig.dir / "sensor.dat").string());
  EXPECT_EQ(rig.ui.GetCtrlInt("calibSerialNo"), 4711);
  // The file gives names, the fields hold codes: CAM_512_CL becomes 571745 and ZOR_14_35 becomes
  // 571536.
  EXPECT_EQ(rig.ui.GetCtrlInt("calibHwType"), 571745);
  EXPECT_EQ(rig.ui.GetCtrlInt("calibObjective"), 571536);
  EXPECT_EQ(rig.ui.GetCtrlInt("calibLookupSize"), 1024);
  EXPECT_DOUBLE_EQ(rig.ui.GetCtrlDouble("calibSlope"), 62.5);
  // The fraction is cut off, not rounded: 800.7 gives 800, where rounding would give 801. The
  // slope above keeps its 62.5.
  EXPECT_DOUBLE_EQ(rig.ui.GetCtrlDouble("calibObjectDistance"), 800.0);
  EXPECT_DOUBLE_EQ(rig.ui.GetCtrlDouble("calibFieldSize"), 250.0);
  // Loading changes neither the slope in use nor the description.
  EXPECT_DOUBLE_EQ(rig.app.sensor.calib.currentSlope, 125.0);
  EXPECT_EQ(rig.ui.TextBoxLineCount("hwDescriptionText"), 0);

  const CalibrationRecord loaded = rig.app.sensor.calib.record;
  // Each entry only prepares the dialog's answer: 0 with an empty path is a cancel, 1 with a path
  // is a choice. The click in the loop below uses it up.
  const struct {
    const char* name;
    std::function<void()> choose;
  } failures[] = {
      {"cancelled", [&] { rig.ui.QueueFileSelect(0, ""); }},
      {"no header", [&] { rig.ChooseFile(rig.WriteFile("bad.dat", "HEADER\n")); }},
      {"header value missing",
       [&] { rig.ChooseFile(rig.WriteFile("short.dat", "[HEADER]\nHW-TYPE:\tCAM_512_CL\n")); }},
      {"file gone", [&] { rig.ui.QueueFileSelect(1, (rig.dir / "gone.dat").string()); }},
      {"lookup size the sensor has no pages for",
       [&] { rig.ChooseFile(rig.WriteFile("odd.dat", HeaderText(777))); }},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.name);
    // Set again for each case, so that the failure itself has to clear it.
    rig.app.sensor.calib.calibFileLoaded = true;
    f.choose();
    rig.ui.Click("PICBTNcalibfile");
    EXPECT_EQ(rig.ui.GetCtrlText("calibFileText"), "No valid calib.-file selected!");
    EXPECT_FALSE(rig.app.sensor.calib.calibFileLoaded);
    // Compared in encoded form, the bytes that would go to the sensor.
    EXPECT_EQ(EncodeCalibrationRecord(rig.app.sensor.calib.record), EncodeCalibrationRecord(loaded));
  }
}

TEST(CalibData, ServiceModeShowsTheXflashControls) {
  CalibRig rig;
  const char* xflash[] = {"WriteXFLASH", "ReadXFLASH", "RBTHeader", "RBTLookup"};
  const char* fields[] = {"PICBTNcalibfile", "calibFileText",  "calibSerialNo",
                          "calibHwType",     "calibObjective", "calibLookupSize",
                          "calibSlope",      "calibObjectDistance", "calibFieldSize"};
  // Dimmed beforehand, so the first toggle has to undo it.
  rig.ui.SetCtrlAttribute("RBTLookup", Attr::Dimmed, 1);
  // On again after off shows that leaving the mode puts back what entering it needs. The tab is
  // set to page 0 each time, so the toggle has to bring page 1 forward itself.
  for (bool on : {true, false, true}) {
    SCOPED_TRACE(on ? "on" : "off");
    rig.ui.SetActiveTabPage(kCalibTab, 0);
    rig.ToggleServiceMode();
    EXPECT_EQ(rig.app.sensor.calib.serviceMode, on);
    EXPECT_EQ(rig.ui.GetActiveTabPage(kCalibTab), 1);  // TabCalibData either way
    for (const char* c : xflash) EXPECT_EQ(rig.Visible(c), on) << c;
    EXPECT_FALSE(rig.Dimmed("RBTLookup"));
    EXPECT_EQ(rig.Visible("hwDescriptionText"), !on);
    for (const char* c : fields) EXPECT_EQ(rig.Dimmed(c), !on) << c;
    // The other way round from the fields: sending and getting are blocked while service mode is
    // on.
    EXPECT_EQ(rig.Dimmed("BTNSend"), on);
    EXPECT_EQ(rig.Dimmed("BTNGet"), on);
  }
}

// The pair 0, 0 comes twice; the second time the button has just been enabled, so it has to be
// dimmed again.
TEST(CalibData, WriteButtonNeedsHeaderOrLookup) {
  CalibRig rig;
  rig.ToggleServiceMode();
  const struct {
    int header, lookup;
    bool dimmed;
  } cases[] = {{0, 0, true}, {1, 0, false}, {0, 0, true}, {0, 1, false}, {1, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.header) + std::to_string(c.lookup));
    rig.ui.SetCtrlInt("RBTHeader", c.header);
    rig.SetRadio("RBTLookup", c.lookup);
    EXPECT_EQ(rig.Dimmed("WriteXFLASH"), c.dimmed);
  }
}

// Header and lookup table go to the sensor page by page, every page erased
// first, with a pause after each step; what lands there reads back the same.
TEST(CalibData, WriteHeaderAndLookupThenReadBack) {
  for (int xfSize : {1024, 2048}) {
    SCOPED_TRACE(xfSize);
    CalibRig rig;
    LoadFile(rig, HeaderText(xfSize) + LookupText(static_cast<size_t>(xfSize)));
    rig.SetRadio("RBTHeader", 1);
    rig.SetRadio("RBTLookup", 1);
    // Typed by hand after loading: written in whole micrometres.
    rig.ui.SetCtrlDouble("calibObjectDistance", 1000.9);
    rig.ui.SetCtrlDouble("calibSlope", 100.0);
    // Not zero, so the reset to 0 after the write can be seen.
    rig.ui.SetCtrlDouble("newSlopeIndicator", 3.0);

    // A page holds 256 words of two bytes: 1024 words fill 4 pages, 2048 fill 8.
    const int pages = xfSize == 2048 ? 8 : 4;
    const size_t before = rig.Writes().size();
    const double start = rig.ui.Timer();
    StatusWatch watch;
    watch.Start(rig);
    ASSERT_TRUE(rig.ui.Click("WriteXFLASH"));

    // Page n lies at 0x1000 + n * 0x100: the header on page 1 at 0x1100, the table from page 2 at
    // 0x1200. The header is finished first, then all table pages are erased before the first of
    // them is written.
    std::vector<std::pair<uint8_t, uint16_t>> expected = {{cmd::kXflashErasePage, 0x1100},
                                                          {cmd::kWriteCalibPage, 0x1100}};
    for (int k = 0; k < pages; ++k) expected.emplace_back(cmd::kXflashErasePage, 0x1200 + k * 0x100);
    for (int k = 0; k < pages; ++k) expected.emplace_back(cmd::kXflashWrite, 0x1200 + k * 0x100);
    EXPECT_EQ(rig.Commands(before), expected);
    // One step for each command, at least 0.1 s apiece: 2 + 4 + 4 = 10 steps take 1.0 s, 2 + 8 + 8
    // = 18 take 1.8 s. The small term absorbs rounding.
    EXPECT_GE(rig.ui.Timer() - start, 0.1 * static_cast<double>(expected.size()) - 1e-9);
    // The address of the last page written: 0x1200 + 7 * 0x100 = 0x1900, or with 4 pages 0x1200 +
    // 3 * 0x100 = 0x1500.
    EXPECT_EQ(rig.Status(), xfSize == 2048 ? "Write XFLASH OK Addr=0x1900"
                                           : "Write XFLASH OK Addr=0x1500");
    // The header page counts too, so 4 table pages give "of 5". The final text overwrites these
    // messages, which is why the watch has to catch them during the write.
    EXPECT_TRUE(watch.seen.count("XFLASH write: erasing page 1 of " + std::to_string(pages + 1) +
                                 " ..."));
    EXPECT_TRUE(watch.seen.count("XFLASH write: writing page " + std::to_string(pages + 1) +
                                 " of " + std::to_string(pages + 1) + " ..."));

    for (int k = 0; k < pages; ++k) {
      const auto page = rig.sensor.XflashPage(2 + k);
      for (size_t w = 0; w < 256; ++w) {
        // Table page k starts at word k * 256: word 0 of sensor page 3 is table word 256, which is
        // 256 * 37 + 5 = 9477.
        ASSERT_EQ(ReadU16(page.data() + 2 * w), LookupWord(static_cast<size_t>(k) * 256 + w))
            << "page " << 2 + k << " word " << w;
      }
    }
    // A table of 1024 words ends on page 5, so page 6 must still hold the 0xFF of erased flash.
    if (pages == 4) {
      const auto untouched = rig.sensor.XflashPage(6);
      EXPECT_TRUE(std::all_of(untouched.begin(), untouched.end(), [](uint8_t b) { return b == 0xFF; }));
    }
    const CalibrationRecord onSensor = DecodeCalibrationRecord(rig.sensor.XflashPage(1).data());
    // Millimetres times 1000: the typed 1000.9 keeps its fraction here, unlike a distance loaded
    // from a file.
    EXPECT_EQ(onSensor.objectDistanceUm, 1000900u);
    // The slope is stored as a fixed-point number with 14 fractional bits: 100.0 * 16384 =
    // 1638400.
    EXPECT_EQ(onSensor.umSlope, 1638400u);
    EXPECT_EQ(onSensor.objectiveCode, 571536u);
    EXPECT_EQ(onSensor.xfSize, xfSize);
    // After a header write, the slope written is also the slope in use.
    EXPECT_DOUBLE_EQ(rig.app.sensor.calib.currentSlope, 100.0);
    EXPECT_DOUBLE_EQ(rig.ui.GetCtrlDouble("NUMslope"), 100.0);
    EXPECT_DOUBLE_EQ(rig.ui.GetCtrlDouble("newSlopeIndicator"), 0.0);

    // Read back over fields the user has changed since.
    rig.ui.SetCtrlInt("calibSerialNo", 1);
    rig.ui.SetCtrlDouble("calibObjectDistance", 5.0);
    rig.app.sensor.calib.currentSlope = 0.0;
    ASSERT_TRUE(rig.ui.Click("ReadXFLASH"));
    EXPECT_EQ(rig.Status(), "Read XFLASH-ADDR: 0x1100 ... Bytes OK: 28");
    EXPECT_EQ(EncodeCalibrationRecord(rig.app.sensor.calib.record), EncodeCalibrationRecord(onSensor));
    EXPECT_EQ(rig.ui.GetCtrlInt("calibSerialNo"), 4711);
    EXPECT_DOUBLE_EQ(rig.ui.GetCtrlDouble("calibObjectDistance"), 1000.9);
    EXPECT_DOUBLE_EQ(rig.ui.GetCtrlDouble("calibSlope"), 100.0);
    EXPECT_DOUBLE_EQ(rig.app.sensor.calib.currentSlope, 100.0);
  }
}

// A failed step ends the sequence and its text stays for the user to see.
TEST(CalibData, WriteStopsAtTheFirstFailedStep) {
  // With a table of 1024 words the exchanges are 0 header erase, 1 header write, 2 to 5 table
  // erases and 6 to 9 table writes. So 3 is the erase of page 3, and 8 the write of page 4 at
  // 0x1400.
  const struct {
    const char* name;
    size_t failingExchange;  // 0-based among the sequence's exchanges
    const char* status;
  } cases[] = {
      {"header erase", 0, "Erase-Error:Timeout RS232-Line! (XFLASH-PAGE1)"},
      {"header write", 1, "CALIB-Write-Error:Timeout RS232-Line!"},
      {"second lookup erase", 3, "Erase-Error:Timeout RS232-Line! (XFLASH-PAGE3)"},
      {"third lookup write", 8, "Write XFLASH Error Addr=0x1400"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CalibRig rig;
    LoadFile(rig, HeaderText(1024) + LookupText(1024));
    rig.SetRadio("RBTLookup", 1);
    auto& faults = rig.sensor.Config().scriptedFaults;
    // For 3 this gives three answered exchanges and a fourth without a reply.
    faults.assign(c.failingExchange, sim::Fault::None);
    faults.push_back(sim::Fault::NoReply);
    const size_t before = rig.Writes().size();
    const CalibFieldValues typed = ReadCalibRecordFields(rig.app.ui, rig.app.sensor.calib.record);
    const XflashHeader header{typed.record, typed.slope};
    // Called directly instead of through the button, so the returned error can be checked along
    // with the status.
    EXPECT_EQ(WriteXflash(rig.app.sensor, &header, true).error(), LinkError::Timeout);
    // The failing request itself still goes out, hence the + 1; nothing follows it, not even a
    // second try.
    EXPECT_EQ(rig.Writes().size() - before, c.failingExchange + 1);
    EXPECT_EQ(rig.Status(), c.status);
  }
}

TEST(CalibData, LookupWriteNeedsACompleteTableFromAFile) {
  // In the short table 2000 of the 2048 words its header announces are present; in the last case
  // the file is complete, but the typed size asks for twice its words.
  const struct {
    const char* name;
    std::string file;      // "" = no file loaded
    bool cancelAfterLoad;  // a later load was cancelled
    int typedXfSize;       // 0 = as loaded
    const char* popup;
  } cases[] = {
      {"no file", "", false, 0, "No valid calibration file selected!"},
      {"load cancelled later", HeaderText(1024) + LookupText(1024), true, 0,
       "No valid calibration file selected!"},
      {"no lookup section", HeaderText(1024), false, 0,
       "Calibration file holds no complete lookup table!"},
      {"short lookup section", HeaderText(2048) + LookupText(2000), false, 0,
       "Calibration file holds no complete lookup table!"},
      {"size typed bigger than the table", HeaderText(1024) + LookupText(1024), false, 2048,
       "Calibration file holds no complete lookup table!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CalibRig rig;
    rig.ToggleServiceMode();
    if (!c.file.empty()) LoadFile(rig, c.file);
    if (c.cancelAfterLoad) {
      // The cancelled dialog takes away the earlier load, even though its table was complete.
      rig.ui.QueueFileSelect(0, "");
      rig.ui.Click("PICBTNcalibfile");
    }
    if (c.typedXfSize != 0) rig.ui.SetCtrlInt("calibLookupSize", c.typedXfSize);
    // A typed size counts only once the header part takes it over.
    const std::vector<bool> headerChoices =
        c.typedXfSize != 0 ? std::vector<bool>{true} : std::vector<bool>{false, true};
    for (bool withHeader : headerChoices) {
      // Both rounds use the same rig, so the header choice is set outright each time and not left
      // from the round before.
      rig.ui.SetCtrlInt("RBTHeader", withHeader ? 1 : 0);
      rig.SetRadio("RBTLookup", 1);
      const size_t before = rig.Writes().size();
      ASSERT_TRUE(rig.ui.Click("WriteXFLASH"));
      ASSERT_FALSE(rig.ui.Messages().empty());
      EXPECT_EQ(rig.ui.Messages().back().title, "Info");
      EXPECT_EQ(rig.ui.Messages().back().text, c.popup);
      // Only the header goes out, and only when asked for.
      const auto sent = rig.Commands(before);
      // The two commands are the erase and the write of the header page; without the header
      // nothing is sent at all.
      ASSERT_EQ(sent.size(), withHeader ? 2u : 0u);
      for (const auto& [command, address] : sent) EXPECT_EQ(address, 0x1100);
    }
  }
}

// Codes a sensor holds that the drop-downs have no item for are shown as
// extra items: the description names no wrong objective, and a header write
// gives the sensor back its own codes unless the user picks another item.
TEST(CalibData, UnlistedCodesShowAsTheyAreAndGoBackUnchanged) {
  // The codes have to be in the configuration before the rig is built from it.
  sim::SensorConfig config;
  config.calibration.hwType = 12345;
  config.calibration.objectiveCode = 571999;
  CalibRig rig(config);
  rig.ToggleServiceMode();
  // Counted before the first read, while the lists hold no extra items yet.
  const int hwItems = rig.ui.ListItemCount("calibHwType");
  const int objectiveItems = rig.ui.ListItemCount("calibObjective");
  ASSERT_TRUE(rig.ui.Click("ReadXFLASH"));
  EXPECT_EQ(rig.ui.GetCtrlInt("calibHwType"), 12345);
  EXPECT_EQ(rig.ui.GetCtrlText("calibHwType"), "12345");
  EXPECT_EQ(rig.ui.GetCtrlInt("calibObjective"), 571999);
  EXPECT_EQ(rig.ui.GetCtrlText("calibObjective"), "571999");
  EXPECT_EQ(rig.ui.ListItemCount("calibHwType"), hwItems + 1);
  rig.ui.Fire("calibObjective", Event::Commit);
  EXPECT_EQ(rig.ui.GetTextBoxLine("hwDescriptionText", 3), " objective-type:   UNKNOWN");

  // Writes the header alone, with whatever the fields show, and returns what the sensor holds
  // afterwards.
  const auto writeHeader = [&rig] {
    rig.SetRadio("RBTHeader", 1);
    rig.SetRadio("RBTLookup", 0);
    EXPECT_TRUE(rig.ui.Click("WriteXFLASH"));
    return DecodeCalibrationRecord(rig.sensor.XflashPage(1).data());
  };
  CalibrationRecord onSensor = writeHeader();
  EXPECT_EQ(onSensor.hwType, 12345u);
  EXPECT_EQ(onSensor.objectiveCode, 571999u);

  // Another item chosen goes out; the extra item stays to be chosen again.
  rig.ui.SetCtrlInt("calibObjective", 571852);
  rig.ui.Fire("calibObjective", Event::Commit);
  EXPECT_EQ(rig.ui.GetTextBoxLine("hwDescriptionText", 3), " objective-type:   ZO-R-1.4/16mm");
  onSensor = writeHeader();
  EXPECT_EQ(onSensor.objectiveCode, 571852u);
  EXPECT_EQ(onSensor.hwType, 12345u);
  EXPECT_EQ(rig.ui.ListItemCount("calibObjective"), objectiveItems + 1);

  // Listed codes read next take the extra items away.
  ASSERT_TRUE(rig.ui.Click("ReadXFLASH"));
  // The read alone still brings the unlisted hardware type 12345 from the sensor; both codes in
  // the file are listed, so this load clears the last extra item.
  LoadFile(rig, HeaderText(1024));
  EXPECT_EQ(rig.ui.GetCtrlInt("calibHwType"), 571745);
  EXPECT_EQ(rig.ui.ListItemCount("calibHwType"), hwItems);
  EXPECT_EQ(rig.ui.ListItemCount("calibObjective"), objectiveItems);
}

// The description is built from what the fields show, not from the record: choosing an item
// neither sends anything to the sensor nor changes the stored record.
TEST(CalibData, HardwareDropDownsRedescribeFromTheFields) {
  CalibRig rig;
  rig.ToggleServiceMode();
  const CalibrationRecord before = rig.app.sensor.calib.record;
  rig.ui.SetCtrlInt("calibObjective", 571388);
  rig.ui.SetCtrlDouble("calibSlope", 125.0);
  rig.ui.SetCtrlDouble("calibFieldSize", 500.0);
  rig.ui.SetCtrlDouble("calibObjectDistance", 1000.0);
  // Counted just before the commit event, so the later comparison covers only what the event
  // itself sends.
  const size_t sent = rig.Writes().size();
  rig.ui.Fire("calibObjective", Event::Commit);
  EXPECT_EQ(rig.ui.GetTextBoxLine("hwDescriptionText", 1), " image field-size: 500.000000 [mm]");
  EXPECT_EQ(rig.ui.GetTextBoxLine("hwDescriptionText", 2), " object distance:  1000.000000 [mm]");
  EXPECT_EQ(rig.ui.GetTextBoxLine("hwDescriptionText", 3), " objective-type:   ZO-R-1.4/25mm");
  // The resolution line repeats the slope field, 125.0, with six decimals like the lines above.
  EXPECT_EQ(rig.ui.GetTextBoxLine("hwDescriptionText", 4),
            " resolution +/-:   125.000000 [\u00b5m]");
  EXPECT_EQ(rig.Writes().size(), sent);
  EXPECT_EQ(EncodeCalibrationRecord(rig.app.sensor.calib.record), EncodeCalibrationRecord(before));
}

}  // namespace
}  // namespace torix
