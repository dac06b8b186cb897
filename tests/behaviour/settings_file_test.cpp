/*
 * Checks how the program's settings are read from and written to an INI text file, using a
 * headless window. Many tests write file text, start a fresh program on it and compare the link
 * session, the controls and the panel rectangle; others set the controls, write the file and
 * compare its text or read it into a second program. The fixture gives each test its own
 * directory, so the file is what passes from one program to the next. Reading fills both session
 * and controls, while writing takes its connection values from the controls.
 */
#include "app/settings_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/window_placement.h"
#include "platform/file_access.h"
#include "support/file_text.h"
#include "support/headless/headless_platform.h"

namespace torix {
namespace {

namespace fs = std::filesystem;

constexpr const char* kIpCombo = "STRINGipAddress";
const Rect kLayoutRect{100, 50, 548, 780};  // top, left, height, width

// A fresh program state over a headless window, with the settings file in a
// directory of its own.
struct Program {
  // Must be declared before app: members are built in this order and app is constructed on ui.
  // Destruction runs in reverse, so ui also outlives app.
  HeadlessPlatform ui;
  App app{ui};

  Program() {
    // The panel gets a known rectangle before a test reads a file, so a placement the reader
    // leaves alone shows as exactly kLayoutRect.
    app.panels.mainPanel = ui.LoadPanel(0, kLayoutFile, 1);
    ui.SetPanelRect(app.panels.mainPanel, kLayoutRect);
  }
  std::vector<std::string> IpList() const {
    std::vector<std::string> labels;
    for (const auto& item : ui.Control(kIpCombo).items) labels.push_back(item.label);
    return labels;
  }
  Rect PanelRect() { return ui.GetPanelRect(app.panels.mainPanel); }
  bool Maximised() { return ui.IsPanelMaximized(app.panels.mainPanel); }
};

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("settings_file_test_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
            std::to_string(::getpid()));  // two builds' tests may run side by side
    // A killed run never reaches TearDown and its process id can come round again, so leftovers go
    // first.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = SettingsPathFor(dir_.string());
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Binary mode keeps the CR LF line ends as given. The temporary stream closes at the end of the
  // statement, so the text is in the file before it is read.
  void WriteText(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
  std::string ReadText() const { return testing::ReadText(path_); }
  // Reads `text` as the settings file into a fresh program.
  std::unique_ptr<Program> StartWith(const std::string& text) {
    // Replaces whatever the file held. Callers may still pass ReadText() as the argument, since it
    // is evaluated before this write.
    WriteText(text);
    auto p = std::make_unique<Program>();
    ReadSettingsFile(p->app, path_);
    return p;
  }

  fs::path dir_;
  std::string path_;
};

TEST_F(SettingsFile, PathIsBesideTheProgram) {
  EXPECT_EQ(fs::path(path_), dir_ / "LineView.ini");
}

TEST_F(SettingsFile, MissingOrUnreadableFileGivesTheDefaults) {
  fs::create_directories(dir_ / "folder");
  // Neither a FIFO without a writer nor an endless device may block the start.
  const std::string fifo = (dir_ / "fifo.ini").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string endless = (dir_ / "zero.ini").string();
  fs::create_symlink("/dev/zero", endless);
  // Far larger than any settings file: refused before it is read.
  const std::string huge = (dir_ / "huge.ini").string();
  // The valid keys stand ahead of the filler, so a reader that used just the first part would show
  // transport 1 and port 7. The filler alone is kMaxOwnFileBytes long; the keys push the file over
  // the limit.
  std::ofstream(huge, std::ios::binary)
      << "[CONNECTION]\r\nCOMM TYPE = 1\r\nRS232 PORT = 7\r\n;" << std::string(kMaxOwnFileBytes, 'x');
  for (const std::string& path : {path_, (dir_ / "folder").string(), fifo, endless, huge}) {
    Program p;
    LinkSession& s = p.app.session;
    // Each session value starts away from its default, such as port 7 against 1, so the checks
    // pass only if the reader sets the defaults itself.
    s.transportKind = kTcp;
    s.comPort = 7;
    s.baudIndex = 1;
    s.serverAddress = "10.1.1.1";
    s.tcpPortText = "99";
    p.ui.SetCtrlInt("unitSwitch", 1);

    ReadSettingsFile(p.app, path);
    EXPECT_EQ(s.transportKind, kRs232) << path;
    EXPECT_EQ(s.comPort, 1) << path;
    EXPECT_EQ(s.baudIndex, 4) << path;
    EXPECT_EQ(s.serverAddress, "") << path;
    EXPECT_EQ(s.tcpPortText, "5000") << path;
    EXPECT_EQ(p.ui.GetCtrlInt("DROPComType"), 0) << path;
    EXPECT_EQ(p.ui.GetCtrlInt("NUMrs232comport"), 1) << path;
    EXPECT_EQ(p.ui.GetCtrlInt("DROPBaudRate"), 4) << path;
    EXPECT_EQ(p.ui.GetCtrlText(kIpCombo), "") << path;
    EXPECT_EQ(p.ui.GetCtrlText("StringPortNumber"), "5000") << path;
    EXPECT_TRUE(p.IpList().empty()) << path;
    // Placement and unit stay as the layout has them.
    EXPECT_EQ(p.PanelRect().left, kLayoutRect.left) << path;
    EXPECT_EQ(p.ui.GetCtrlInt("unitSwitch"), 1) << path;
    EXPECT_TRUE(p.ui.UnknownControls().empty()) << path;
  }
}

TEST_F(SettingsFile, ConnectionValuesAreTakenOnlyInRange) {
  struct Case {
    std::string lines;
    uint16_t transport, port, baud;
    std::string address, portText;
  };
  const std::string longAddress(300, '1');
  // Port 255 is taken, while 256 and 0 fall back to 1; baud index 0 is taken, while 5 and -1 fall
  // back to 4. Transport 2 and the text abc both give RS-232. Each value is judged alone, so the
  // last row keeps its transport although port and baud rate are absent. It also shows that the
  // case of a key does not matter and that 300 address characters are cut to 259.
  const std::vector<Case> cases = {
      {"COMM TYPE = 1\r\nRS232 PORT = 255\r\nRS232 BAUDRATE = 0\r\n"
       "IP ADDRESS = \"10.0.0.9\"\r\nPORT NUMBER = \"5001\"\r\n",
       kTcp, 255, 0, "10.0.0.9", "5001"},
      {"COMM TYPE = 2\r\nRS232 PORT = 256\r\nRS232 BAUDRATE = 5\r\n", kRs232, 1, 4, "", "5000"},
      {"COMM TYPE = abc\r\nRS232 PORT = 0\r\nRS232 BAUDRATE = -1\r\n", kRs232, 1, 4, "", "5000"},
      {"comm type = 1\r\nIP ADDRESS = \"" + longAddress + "\"\r\n", kTcp, 1, 4,
       longAddress.substr(0, 259), "5000"},
  };
  for (const auto& c : cases) {
    auto p = StartWith("[CONNECTION]\r\n" + c.lines);
    const LinkSession& s = p->app.session;
    EXPECT_EQ(s.transportKind, c.transport) << c.lines;
    EXPECT_EQ(s.comPort, c.port) << c.lines;
    EXPECT_EQ(s.baudIndex, c.baud) << c.lines;
    EXPECT_EQ(s.serverAddress, c.address) << c.lines;
    EXPECT_EQ(s.tcpPortText, c.portText) << c.lines;
    EXPECT_EQ(p->ui.GetCtrlInt("DROPComType"), c.transport) << c.lines;
    EXPECT_EQ(p->ui.GetCtrlInt("NUMrs232comport"), c.port) << c.lines;
    EXPECT_EQ(p->ui.GetCtrlInt("DROPBaudRate"), c.baud) << c.lines;
    EXPECT_EQ(p->ui.GetCtrlText(kIpCombo), c.address) << c.lines;
    EXPECT_EQ(p->ui.GetCtrlText("StringPortNumber"), c.portText) << c.lines;
  }
}

TEST_F(SettingsFile, IpAddressListKeepsItsOrderAndTenEntries) {
  std::string twelve;
  for (int i = 1; i <= 12; ++i) twelve += "IP ADDR " + std::to_string(i) + " = \"a" + std::to_string(i) + "\"\r\n";
  // Long values arrive as numbered pieces; joined they may exceed a line.
  std::string pieces;
  // The padding gives four-digit piece numbers, Line0001 to Line0014. Fourteen pieces of 80
  // characters join to 1120, of which the last case expects 1023 to survive.
  for (int k = 1; k <= 14; ++k) {
    pieces += "IP ADDR 1 Line00" + std::string(k < 10 ? "0" : "") + std::to_string(k) +
              " = \"" + std::string(80, '2') + "\"\r\n";
  }
  struct Case {
    std::string lines;
    std::vector<std::string> list;
  };
  // LIST ITEMS bounds the numbers looked up, and the list follows those numbers, not the order of
  // lines: with a count of 2, entry 2 ahead of entry 1 still gives a1, a2, and entry 3 is ignored.
  // A gap is closed up, so a count of 5 without entry 3 gives four items. A count of 12 stops at
  // ten, and a missing or zero count gives an empty list.
  const std::vector<Case> cases = {
      {"LIST ITEMS = 5\r\nIP ADDR 1 = \"a1\"\r\nIP ADDR 2 = \"a2\"\r\nIP ADDR 4 = \"a4\"\r\n"
       "IP ADDR 5 = \"a5\"\r\n",
       {"a1", "a2", "a4", "a5"}},
      {"LIST ITEMS = 12\r\n" + twelve,
       {"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9", "a10"}},
      {"LIST ITEMS = 2\r\nIP ADDR 2 = \"a2\"\r\nIP ADDR 1 = \"a1\"\r\nIP ADDR 3 = \"a3\"\r\n",
       {"a1", "a2"}},
      {twelve, {}},
      {"LIST ITEMS = 0\r\n" + twelve, {}},
      {"LIST ITEMS = 1\r\n" + pieces, {std::string(1023, '2')}},
  };
  for (const auto& c : cases) {
    auto p = StartWith("[IP ADDRESSES]\r\n" + c.lines);
    EXPECT_EQ(p->IpList(), c.list) << c.lines;
  }
}

TEST_F(SettingsFile, WindowPlacementNeedsBothValuesOfAPair) {
  struct Case {
    std::string lines;
    bool maximised;
    Rect rect;
  };
  // Rect runs top, left, height, width, so y = 20 comes first and x = 10 second.
  const Rect moved{20, 10, kLayoutRect.height, kLayoutRect.width};
  const Rect resized{kLayoutRect.top, kLayoutRect.left, 600, 900};
  const std::string all = "Panel pos. x = 10\r\nPanel pos. y = 20\r\nPanel width = 900\r\n"
                          "Panel height = 600\r\n";
  // Position and size count only when Panel max reads as 0. With 1 the panel is maximised and its
  // rectangle stays the layout's; with the key absent or not a number nothing is applied. A lone x
  // or a lone height is dropped, while the other, complete pair still takes effect.
  const std::vector<Case> cases = {
      {"Panel max = 0\r\n" + all, false, {20, 10, 600, 900}},
      {"Panel max = 1\r\n" + all, true, kLayoutRect},
      {all, false, kLayoutRect},
      {"Panel max = x\r\n" + all, false, kLayoutRect},
      {"Panel max = 0\r\nPanel pos. x = 10\r\nPanel width = 900\r\nPanel height = 600\r\n", false,
       resized},
      {"Panel max = 0\r\nPanel pos. x = 10\r\nPanel pos. y = 20\r\nPanel height = 600\r\n", false,
       moved},
  };
  for (const auto& c : cases) {
    auto p = StartWith("[APPLICATION]\r\n" + c.lines);
    EXPECT_EQ(p->Maximised(), c.maximised) << c.lines;
    const Rect r = p->PanelRect();
    EXPECT_EQ((std::vector<int>{r.top, r.left, r.height, r.width}),
              (std::vector<int>{c.rect.top, c.rect.left, c.rect.height, c.rect.width}))
        << c.lines;
  }
}

TEST_F(SettingsFile, PlacementTheWindowCannotBeUsedInGivesTheDesignedSizeCentred) {
  // Screen of the headless platform: 1920 x 1080 at the origin.
  const Rect centred{(1080 - 548) / 2, (1920 - 780) / 2, 548, 780};
  // One unusable value sends the whole rectangle back to top 266, left 570 and the designed size.
  // Width 779 is one short of the designed 780 and already refused. For x = 2147483000, adding the
  // width 2000 gives 2147485000, past the largest 32-bit int, so the right edge must not wrap
  // round into a value that looks reachable.
  const std::vector<std::string> cases = {
      "Panel width = 100000\r\nPanel height = 100000\r\n",
      "Panel width = 0\r\nPanel height = 0\r\n",
      "Panel width = 779\r\nPanel height = 600\r\n",
      "Panel width = -900\r\nPanel height = -600\r\n",
      "Panel pos. x = 10\r\nPanel pos. y = 2147483647\r\n",
      "Panel pos. x = -2147483648\r\nPanel pos. y = 10\r\n",
      "Panel pos. x = 2147483000\r\nPanel pos. y = 10\r\n"
      "Panel width = 2000\r\nPanel height = 600\r\n",
      "Panel pos. x = 10\r\nPanel pos. y = -40\r\n",         // title bar above the screen
      "Panel pos. x = -700\r\nPanel pos. y = 10\r\n",        // 80 pixels of it left
      "Panel pos. x = 1880\r\nPanel pos. y = 10\r\n",        // 40 pixels of it left
      "Panel pos. x = 10\r\nPanel pos. y = 1070\r\n",        // below the bottom edge
  };
  for (const std::string& lines : cases) {
    auto p = StartWith("[APPLICATION]\r\nPanel max = 0\r\n" + lines);
    Rect r = p->PanelRect();
    EXPECT_EQ((std::vector<int>{r.top, r.left, r.height, r.width}),
              (std::vector<int>{centred.top, centred.left, centred.height, centred.width}))
        << lines;
    // What the next start reads is the designed placement too.
    ASSERT_TRUE(WriteSettingsFile(p->app, path_).ok());
    auto again = StartWith(ReadText());
    r = again->PanelRect();
    EXPECT_EQ((std::vector<int>{r.top, r.left, r.height, r.width}),
              (std::vector<int>{centred.top, centred.left, centred.height, centred.width}))
        << lines;
  }
  // A window partly beyond an edge, but with its title bar reachable, stays.
  auto p = StartWith("[APPLICATION]\r\nPanel max = 0\r\nPanel pos. x = 1700\r\n"
                     "Panel pos. y = 1000\r\n");
  // At x = 1700 the window runs past the right edge, yet 1920 - 1700 = 220 pixels of title bar
  // remain, against the 80 refused above.
  EXPECT_EQ(p->PanelRect().left, 1700);
  EXPECT_EQ(p->PanelRect().top, 1000);
}

TEST_F(SettingsFile, ByteOrderMarkIsSkipped) {
  // If the three mark bytes stayed in the text, the first line would not begin with the section
  // bracket, and the keys below it would belong to no section.
  auto p = StartWith("\xEF\xBB\xBF[CONNECTION]\r\nCOMM TYPE = 1\r\n"
                     "IP ADDRESS = \"10.0.0.9\"\r\n");
  EXPECT_EQ(p->app.session.transportKind, kTcp);
  EXPECT_EQ(p->app.session.serverAddress, "10.0.0.9");
}

TEST_F(SettingsFile, RewriteKeepsALinkAndTheFilesPermissions) {
  fs::create_directories(dir_ / "real");
  const fs::path real = dir_ / "real" / "settings.ini";
  std::ofstream(real) << "[CONNECTION]\r\nCOMM TYPE = 1\r\n";
  fs::create_symlink("real/settings.ini", path_);
  // Without write permission an ordinary user cannot open the target for writing, yet the save
  // below must succeed and leave the same mode behind.
  fs::permissions(real, fs::perms::owner_read);

  Program p;
  ReadSettingsFile(p.app, path_);
  EXPECT_EQ(p.app.session.transportKind, kTcp);
  ASSERT_TRUE(WriteSettingsFile(p.app, path_).ok());
  // A rename onto path_ itself would put a plain file in place of the link; the new text has to
  // arrive in the file the link points to.
  EXPECT_TRUE(fs::is_symlink(path_));
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all, fs::perms::owner_read);
  std::ifstream in(real, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_NE(text.find("Panel width"), std::string::npos);
  // One entry means that no temporary or backup file stays beside the target.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "real"), fs::directory_iterator{}), 1);
}

TEST_F(SettingsFile, UnitSwitchSetsTheDisplayUnit) {
  struct Case {
    std::string lines;
    int switchValue, mmMode;
    bool mmAxis;
    int precision;  // of the video graph's x labels; -1 untouched
  };
  // Only 1 selects millimetres; 2 is treated like 0. Without the key nothing is touched: the
  // switch stays 1, mmMode keeps the 7 that neither value would write, and the x axis gets no
  // precision.
  const std::vector<Case> cases = {
      {"GUI mmButtonState = 1\r\n", 1, 1, true, 1},
      {"GUI mmButtonState = 0\r\n", 0, 0, false, 0},
      {"GUI mmButtonState = 2\r\n", 0, 0, false, 0},
      {"", 1, 7, true, -1},
  };
  for (const auto& c : cases) {
    WriteText("[APPLICATION]\r\n" + c.lines);
    Program p;
    p.ui.SetCtrlInt("unitSwitch", 1);  // start values the file must override, or keep
    p.app.params.mmMode = 7;
    p.app.params.currentAxisIsMm = true;
    ReadSettingsFile(p.app, path_);
    EXPECT_EQ(p.ui.GetCtrlInt("unitSwitch"), c.switchValue) << c.lines;
    EXPECT_EQ(p.app.params.mmMode, c.mmMode) << c.lines;
    EXPECT_EQ(p.app.params.currentAxisIsMm, c.mmAxis) << c.lines;
    const auto& axes = p.ui.Graph("GRAPHVideo").axes;
    const auto x = axes.find(Axis::X);
    EXPECT_EQ(x == axes.end() ? -1 : x->second.precision, c.precision) << c.lines;
  }
}

TEST_F(SettingsFile, WritesEveryKeyInOrderFromTheControls) {
  Program p;
  p.ui.SetCtrlInt("DROPComType", 1);
  p.ui.SetCtrlInt("NUMrs232comport", 256);
  p.ui.SetCtrlInt("DROPBaudRate", 2);
  // The first item of an empty list becomes the shown text: the list
  // comes first, then the typed address.
  for (int i = 1; i <= 12; ++i) p.ui.InsertListItem(kIpCombo, -1, "10.0.0." + std::to_string(i), 0);
  p.ui.SetCtrlText(kIpCombo, "10.0.0.2");
  p.ui.SetCtrlText("StringPortNumber", "5001");
  p.ui.SetCtrlInt("unitSwitch", 1);
  p.app.identity.hardwareTypeNo = 2;

  ASSERT_TRUE(WriteSettingsFile(p.app, path_).ok());
  std::string list;
  for (int i = 1; i <= 10; ++i) {
    list += "IP ADDR " + std::to_string(i) + " = \"10.0.0." + std::to_string(i) + "\"\r\n";
  }
  // The whole text is compared, including the empty line after each section. The panel numbers
  // come from kLayoutRect: x is its left 50 and y its top 100.
  EXPECT_EQ(ReadText(),
            "[CONNECTION]\r\nCOMM TYPE = 1\r\nRS232 PORT = 256\r\nRS232 BAUDRATE = 2\r\n"
            "IP ADDRESS = \"10.0.0.2\"\r\nPORT NUMBER = \"5001\"\r\n\r\n"
            "[IP ADDRESSES]\r\nLIST ITEMS = 10\r\n" + list + "\r\n"
            "[APPLICATION]\r\nPanel max = 0\r\nPanel pos. x = 50\r\nPanel pos. y = 100\r\n"
            "Panel width = 780\r\nPanel height = 548\r\nGUI mmButtonState = 1\r\n\r\n"
            "[HARDWAREINFO]\r\nHardware-Type = 2\r\n\r\n");
  // Only the file takes them: the link keeps its own until the next Connect.
  const LinkSession& s = p.app.session;
  EXPECT_EQ(s.transportKind, kRs232);
  EXPECT_EQ(s.comPort, 1);
  EXPECT_EQ(s.baudIndex, 4);
  EXPECT_EQ(s.serverAddress, "");
  EXPECT_EQ(s.tcpPortText, "5000");

  // Port 256 is written but out of range on reading.
  auto next = StartWith(ReadText());
  EXPECT_EQ(next->app.session.comPort, 1);
  EXPECT_EQ(next->app.session.transportKind, kTcp);
}

TEST_F(SettingsFile, EmptyListAndUnknownHardwareTypeAreWrittenAsZero) {
  for (uint16_t type : {0, 1, 3, 4}) {
    Program p;
    p.app.identity.hardwareTypeNo = type;
    ASSERT_TRUE(WriteSettingsFile(p.app, path_).ok());
    const std::string text = ReadText();
    // With no entries the count line is followed at once by the empty line and the next section,
    // so no IP ADDR key is written.
    EXPECT_NE(text.find("[IP ADDRESSES]\r\nLIST ITEMS = 0\r\n\r\n[APPLICATION]"),
              std::string::npos);
    // Types 1 to 3 are written as they are; 0 and 4 lie outside and give 0.
    const int expected = (type >= 1 && type <= 3) ? type : 0;
    EXPECT_NE(text.find("Hardware-Type = " + std::to_string(expected) + "\r\n"),
              std::string::npos)
        << type;
  }
}

TEST_F(SettingsFile, EverythingWrittenComesBackAfterARestart) {
  Program first;
  first.ui.SetCtrlInt("NUMrs232comport", 3);
  first.ui.SetCtrlInt("DROPBaudRate", 1);
  // The order 3, 1, 2 is neither sorted nor reversed, so a list reordered on the way would show.
  for (const char* a : {"10.0.0.3", "10.0.0.1", "10.0.0.2"}) first.ui.InsertListItem(kIpCombo, -1, a, 0);
  // The text contains the character that also encloses values in the file, so writer and reader
  // must agree on how an inner quote is stored.
  first.ui.SetCtrlText(kIpCombo, "host \"q\"");
  first.ui.SetCtrlText("StringPortNumber", "5002");
  // Top 5, left 6, height 700, width 1000: larger than the designed size and within the screen, so
  // the reader has no cause to centre it.
  first.ui.SetPanelRect(first.app.panels.mainPanel, {5, 6, 700, 1000});
  first.ui.SetCtrlInt("unitSwitch", 1);
  ASSERT_TRUE(WriteSettingsFile(first.app, path_).ok());

  Program second;
  ReadSettingsFile(second.app, path_);
  const LinkSession& s = second.app.session;
  EXPECT_EQ(s.comPort, 3);
  EXPECT_EQ(s.baudIndex, 1);
  EXPECT_EQ(s.serverAddress, "host \"q\"");
  EXPECT_EQ(s.tcpPortText, "5002");
  EXPECT_EQ(second.IpList(), (std::vector<std::string>{"10.0.0.3", "10.0.0.1", "10.0.0.2"}));
  const Rect r = second.PanelRect();
  EXPECT_EQ((std::vector<int>{r.top, r.left, r.height, r.width}),
            (std::vector<int>{5, 6, 700, 1000}));
  EXPECT_EQ(second.app.params.mmMode, 1);
}

TEST_F(SettingsFile, SerialDeviceTableIsKeptUnchanged) {
  Program first;
  ReadSettingsFile(first.app, path_);  // no file yet: the controls get the defaults
  first.ui.SetComPortDevice(1, "/dev/ttyUSB0");
  first.ui.SetComPortDevice(12, "/dev/pts/7");
  ASSERT_TRUE(WriteSettingsFile(first.app, path_).ok());
  const std::string written = ReadText();
  EXPECT_NE(written.find("[HARDWAREINFO]\r\nHardware-Type = 3\r\n\r\n"
                         "[SERIAL DEVICES]\r\nCOM1 = \"/dev/ttyUSB0\"\r\nCOM12 = \"/dev/pts/7\"\r\n\r\n"),
            std::string::npos);

  Program second;
  ReadSettingsFile(second.app, path_);
  EXPECT_EQ(second.ui.ComPortDeviceOverrides(), first.ui.ComPortDeviceOverrides());
  ASSERT_TRUE(WriteSettingsFile(second.app, path_).ok());
  // Saving again without a change must give the same bytes, so a read and a save neither lose nor
  // double the table.
  EXPECT_EQ(ReadText(), written);

  // Only COM numbers the program can open name a device.
  auto p = StartWith("[serial devices]\r\ncom2 = \"/dev/a\"\r\nCOM256 = \"/dev/b\"\r\n"
                     "COM0 = \"/dev/c\"\r\nCOM257 = \"/dev/d\"\r\nCOMX = \"/dev/e\"\r\n"
                     "LPT1 = \"/dev/f\"\r\nCOM3 = \"\"\r\n");
  // Section and key match in either case. Number 256 is accepted here, unlike RS232 PORT, where
  // reading stops at 255; 0, 257, a non-numeric X, another prefix and an empty device name are
  // dropped.
  EXPECT_EQ(p->ui.ComPortDeviceOverrides(),
            (std::map<int, std::string>{{2, "/dev/a"}, {256, "/dev/b"}}));
}

// A settings file that is there but cannot be read still holds what the user
// stored: it is reported once and never written over; the run's settings go
// beside it. A first start (no file yet) is nothing to report.
TEST_F(SettingsFile, UnreadableFileIsReportedOnceAndKept) {
  const std::string huge =
      "[CONNECTION]\r\nCOMM TYPE = 1\r\n;" + std::string(kMaxOwnFileBytes, 'x');
  const struct {
    const char* name;
    std::function<void()> make;
    // Null marks the case in which neither a message nor a .new file may appear.
    const char* reason;
  } cases[] = {
      {"too large", [&] { WriteText(huge); }, "is larger than 1 MB"},
      {"a folder", [&] { fs::create_directories(fs::path(path_) / "inner"); }, "is not a regular file"},
      {"missing", [] {}, nullptr},
  };
  for (const auto& c : cases) {
    // The folder case leaves a directory with content at path_, on which fs::remove would throw;
    // remove_all clears it and also accepts a missing path.
    fs::remove_all(path_);
    fs::remove(SettingsAsidePath(path_));
    c.make();
    const fs::file_type before = fs::symlink_status(path_).type();
    Program p;
    ReadSettingsFile(p.app, path_);
    EXPECT_EQ(p.app.session.transportKind, kRs232) << c.name;
    // One read and two saves together may give just the single message checked below.
    for (int close = 0; close < 2; ++close) EXPECT_TRUE(WriteSettingsFile(p.app, path_).ok()) << c.name;
    if (c.reason == nullptr) {
      EXPECT_TRUE(p.ui.Messages().empty()) << c.name;
      EXPECT_TRUE(fs::is_regular_file(path_)) << c.name;
      EXPECT_FALSE(fs::exists(SettingsAsidePath(path_))) << c.name;
      continue;
    }
    ASSERT_EQ(p.ui.Messages().size(), 1u) << c.name;
    EXPECT_EQ(p.ui.Messages()[0].title, "ATTENTION!");
    EXPECT_EQ(p.ui.Messages()[0].text,
              "The settings file\n" + path_ + "\n" + c.reason +
                  ": the stored settings are not used.\nThe file is left as it is; settings saved "
                  "in this run go to\n" + path_ + ".new");
    // path_ may be a folder here, so its type is compared first and its text only for a regular
    // file.
    EXPECT_EQ(fs::symlink_status(path_).type(), before) << c.name;
    if (before == fs::file_type::regular) {
      EXPECT_EQ(ReadText(), huge);
    }
    Program next;
    ReadSettingsFile(next.app, SettingsAsidePath(path_));
    EXPECT_TRUE(next.ui.Messages().empty()) << c.name;
  }
}

TEST_F(SettingsFile, FailedWriteIsReportedAndKeepsTheOldFile) {
  Program p;
  WriteText("old");
  // The parent directory does not exist and the writer does not create it, so the save fails as
  // NotWritten.
  EXPECT_EQ(WriteSettingsFile(p.app, (dir_ / "missing" / "LineView.ini").string()).error(), FileError::NotWritten);
  // The inner folder gives the directory some content, which the last check must find after the
  // refused save.
  fs::create_directories(dir_ / "taken" / "inner");
  EXPECT_EQ(WriteSettingsFile(p.app, (dir_ / "taken").string()).error(), FileError::NotRegular);
  EXPECT_EQ(ReadText(), "old");
  EXPECT_TRUE(fs::is_directory(dir_ / "taken" / "inner"));
}

}  // namespace
}  // namespace torix
