// The computer's serial ports by name beside the COM number.
#include "app/link/serial_port_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/settings_file.h"

#include "link_rig.h"

namespace torix {
namespace {

using testing::LinkRig;

// With the description, maker and USB id empty, this port's label is the bare device path, so the
// tests below can compare against "/dev/ttyS0" directly.
const SerialPortInfo kBuiltIn{"/dev/ttyS0", "", "", ""};
const SerialPortInfo kAdapter{"/dev/ttyUSB0", "FT232R USB UART", "FTDI", "0403:6001"};

// Reads the labels by position, in list order, so a comparison with the result also catches a
// surplus, missing or reordered entry.
std::vector<std::string> Items(LinkRig& rig) {
  std::vector<std::string> labels;
  for (int i = 0; i < rig.ui.GetNumListItems(kSerialPortList); ++i) {
    labels.push_back(rig.ui.GetListItemLabel(kSerialPortList, i));
  }
  return labels;
}

// Goes from the control's value to the entry that carries it. A value without an entry gives a
// negative index and comes back as an empty string, so the label is never asked for at that index.
std::string Shown(LinkRig& rig) {
  const int index = rig.ui.GetIndexFromValue(kSerialPortList, rig.ui.GetCtrlInt(kSerialPortList));
  return index < 0 ? std::string() : rig.ui.GetListItemLabel(kSerialPortList, index);
}

// Empty parts take their separators with them: a description follows " - ", while maker and USB id
// share one pair of brackets. With the id alone the label is "/dev/ttyACM0 (2341:0043)", without a
// stray comma or dash.
TEST(SerialPortList, LabelNamesDeviceDescriptionMakerAndUsbId) {
  const struct {
    SerialPortInfo port;
    const char* label;
  } cases[] = {
      {kBuiltIn, "/dev/ttyS0"},
      {{"/dev/ttyS1", "16550A UART", "", ""}, "/dev/ttyS1 - 16550A UART"},
      {kAdapter, "/dev/ttyUSB0 - FT232R USB UART (FTDI, 0403:6001)"},
      {{"/dev/ttyACM0", "", "", "2341:0043"}, "/dev/ttyACM0 (2341:0043)"},
      {{"COM4", "USB Serial Port", "Prolific", ""}, "COM4 - USB Serial Port (Prolific)"},
  };
  for (const auto& c : cases) EXPECT_EQ(SerialPortLabel(c.port), c.label);
}

TEST(SerialPortList, WithoutPortsItSaysSoAndAChoiceChangesNothing) {
  LinkRig rig;
  RefreshSerialPortList(rig.app);
  // The notice is a real list entry, so the Commit below has something selected and must still not
  // store it as a device.
  EXPECT_EQ(Items(rig), std::vector<std::string>{"no serial ports found"});
  EXPECT_EQ(Shown(rig), "no serial ports found");
  rig.ui.Fire(kSerialPortList, Event::Commit);
  EXPECT_TRUE(rig.ui.ComPortDeviceOverrides().empty());
}

TEST(SerialPortList, OpeningLooksThePortsUpAgain) {
  LinkRig rig;
  rig.ui.SetCtrlInt("NUMrs232comport", 1);
  // COM 1 gets a listed device first; a device outside the list would add an entry of its own and
  // change the item counts below.
  rig.ui.SetComPortDevice(1, "/dev/ttyS0");
  rig.ui.SetSerialPortList({kBuiltIn});
  RefreshSerialPortList(rig.app);
  EXPECT_EQ(Items(rig), std::vector<std::string>{"/dev/ttyS0"});

  // An adapter is plugged in while the program runs.
  rig.ui.SetSerialPortList({kBuiltIn, kAdapter});
  // Mouse and keyboard each cause exactly one lookup. The second pass finds the same two ports,
  // and the list still has two entries afterwards, so a lookup replaces the entries and does not
  // append to them.
  for (Event opening : {Event::LeftButtonDown, Event::KeyPress}) {
    const int before = rig.ui.SerialPortListings();
    rig.ui.Fire(kSerialPortList, opening);
    EXPECT_EQ(rig.ui.SerialPortListings(), before + 1);
  }
  EXPECT_EQ(Items(rig), (std::vector<std::string>{
                            "/dev/ttyS0", "/dev/ttyUSB0 - FT232R USB UART (FTDI, 0403:6001)"}));
  EXPECT_EQ(Shown(rig), "/dev/ttyS0");
}

TEST(SerialPortList, ChoosingAnAdapterSetsTheDeviceOfTheShownComNumberAndIsStored) {
  LinkRig rig;
  rig.ui.SetSerialPortList({kBuiltIn, kAdapter});
  rig.ui.SetCtrlInt("NUMrs232comport", 3);
  // The press looks the ports up again, so value 1 on the next line refers to the list just set,
  // where the adapter comes second.
  rig.ui.Fire(kSerialPortList, Event::LeftButtonDown);
  rig.ui.SetCtrlInt(kSerialPortList, 1);
  rig.ui.Fire(kSerialPortList, Event::Commit);

  EXPECT_EQ(rig.ui.ComPortDevice(3), "/dev/ttyUSB0");
  // One override in total: the choice is stored for COM 3 and for no other number.
  EXPECT_EQ(rig.ui.ComPortDeviceOverrides().size(), 1u);
  EXPECT_EQ(Shown(rig), "/dev/ttyUSB0 - FT232R USB UART (FTDI, 0403:6001)");
  // The COM number and the open link are left as they were.
  EXPECT_EQ(rig.ui.GetCtrlInt("NUMrs232comport"), 3);
  EXPECT_EQ(rig.app.session.serialOpen, 0);
}

TEST(SerialPortList, TheFieldFollowsTheComNumberAndNamesAMissingDevice) {
  LinkRig rig;
  rig.ui.SetSerialPortList({kAdapter});
  rig.ui.SetComPortDevice(2, "/dev/ttyUSB0");
  rig.ui.SetComPortDevice(5, "/dev/ttyUSB7");  // unplugged since it was chosen

  rig.ui.SetCtrlInt("NUMrs232comport", 2);
  rig.ui.Fire("NUMrs232comport", Event::Commit);
  EXPECT_EQ(Shown(rig), "/dev/ttyUSB0 - FT232R USB UART (FTDI, 0403:6001)");

  rig.ui.SetCtrlInt("NUMrs232comport", 5);
  rig.ui.Fire("NUMrs232comport", Event::Commit);
  EXPECT_EQ(Shown(rig), "/dev/ttyUSB7 (not found)");
  // One entry is the listed adapter, the other stands for the missing device, so the field can
  // show what COM 5 is set to.
  EXPECT_EQ(Items(rig).size(), 2u);
  // Choosing the missing entry again changes nothing.
  rig.ui.Fire(kSerialPortList, Event::Commit);
  // The stored path must stay free of the " (not found)" that the label adds.
  EXPECT_EQ(rig.ui.ComPortDevice(5), "/dev/ttyUSB7");
}

TEST(SerialPortList, RightClickShowsHelpWithoutLookingUp) {
  LinkRig rig;
  // Compared with a count taken here, because building the rig may already have listed the ports.
  const int before = rig.ui.SerialPortListings();
  rig.ui.Fire(kSerialPortList, Event::RightClick);
  EXPECT_EQ(rig.ui.SerialPortListings(), before);
}

// A device the system does not list (a pseudo-terminal's link) is typed in,
// kept in the settings file, and never called missing while it is there.
TEST(SerialPortList, ATypedDevicePathIsTakenKeptAndShownAsItIs) {
  LinkRig rig;
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "typed_device";
  std::filesystem::create_directories(dir);
  const std::string pty = (dir / "ttyTORIX").string();
  // An empty ordinary file is enough: the path has to exist for the label to stay plain, and
  // deleting it further down brings up "(not found)".
  std::ofstream(pty) << "";
  rig.ui.SetSerialPortList({kBuiltIn});
  rig.ui.SetCtrlInt("NUMrs232comport", 4);
  RefreshSerialPortList(rig.app);

  struct Case {
    std::string typed;
    std::string device;  // what COM 4 opens afterwards
  } const cases[] = {
      {"  " + pty + " ", pty},
      {"not a path", pty},             // refused: the device stays
      {"", pty},
      {"/dev/ttyS0", "/dev/ttyS0"},     // a listed device by its path
      {pty, pty},
  };
  // The rows share one rig and build on each other. The refused and the empty input expect the
  // path left by the first row, which was stored without its surrounding blanks, and the last row
  // returns from /dev/ttyS0 to that path for the checks after the loop.
  for (const Case& c : cases) {
    SCOPED_TRACE("typed '" + c.typed + "'");
    rig.ui.SetCtrlText(kSerialPortList, c.typed);
    rig.ui.Fire(kSerialPortList, Event::Commit);
    EXPECT_EQ(rig.ui.ComPortDevice(4), c.device);
  }
  EXPECT_EQ(Shown(rig), pty);

  // In use over the link it is named so; once gone, it is missing.
  rig.app.session.comPort = 4;
  // Only the state is set, no port is opened: the shown number matching the session's port,
  // together with this flag, gives "(in use)" at the next refresh.
  rig.app.session.serialOpen = 1;
  RefreshSerialPortList(rig.app);
  EXPECT_EQ(Shown(rig), pty + " (in use)");
  rig.app.session.serialOpen = 0;
  std::filesystem::remove_all(dir);
  RefreshSerialPortList(rig.app);
  EXPECT_EQ(Shown(rig), pty + " (not found)");

  // This lies beside the directory removed above, not inside it.
  const std::string settings = (std::filesystem::path(::testing::TempDir()) / "typed_device.ini").string();
  ASSERT_TRUE(WriteSettingsFile(rig.app, settings).ok());
  std::ifstream in(settings, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The device file is already gone here, so a missing device still keeps its line, under its COM
  // number and in quotes.
  EXPECT_NE(text.find("COM4 = \"" + pty + "\""), std::string::npos) << text;
  std::filesystem::remove(settings);
}

}  // namespace
}  // namespace torix
