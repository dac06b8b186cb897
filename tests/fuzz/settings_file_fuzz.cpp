// The settings file over any bytes: what start-up takes from it must be in
// range, the window must end up where it can be used, and what closing
// writes must give the same settings at the next start.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/settings_file.h"
#include "app/window_placement.h"
#include "support/headless/headless_platform.h"

using namespace torix;

namespace {

const Rect kLayoutRect{100, 50, 548, 780};

struct Program {
  HeadlessPlatform ui;
  App app{ui};
  Program() {
    app.panels.mainPanel = ui.LoadPanel(0, kLayoutFile, 1);
    ui.SetPanelRect(app.panels.mainPanel, kLayoutRect);
  }
  std::vector<std::string> IpList() {
    std::vector<std::string> list;
    for (int i = 0; i < ui.GetNumListItems("STRINGipAddress"); ++i) {
      list.push_back(ui.GetListItemLabel("STRINGipAddress", i));
    }
    return list;
  }
};

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // In memory where there is such a folder: the writer flushes to the disk.
  static const std::string path = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                                  "/settings_file_fuzz-" + std::to_string(getpid()) + ".ini";
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  Program first;
  ReadSettingsFile(first.app, path);
  const LinkSession& s = first.app.session;
  Check(s.transportKind <= 1 && s.comPort >= 1 && s.comPort <= 255 && s.baudIndex <= 4);
  Check(s.serverAddress.size() <= 259 && s.tcpPortText.size() <= 259);
  Check(first.ui.GetNumListItems("STRINGipAddress") <= kMaxIpAddresses);
  const int panel = first.app.panels.mainPanel;
  const Rect r = first.ui.GetPanelRect(panel);
  const bool untouched = r.top == kLayoutRect.top && r.left == kLayoutRect.left &&
                         r.height == kLayoutRect.height && r.width == kLayoutRect.width;
  Check(first.ui.IsPanelMaximized(panel) || untouched ||
        PlacementFits(r, first.ui.ScreenRects()));

  if (!WriteSettingsFile(first.app, path)) std::abort();
  Program second;
  ReadSettingsFile(second.app, path);
  const LinkSession& t = second.app.session;
  Check(t.transportKind == s.transportKind && t.comPort == s.comPort &&
        t.baudIndex == s.baudIndex && t.serverAddress == s.serverAddress &&
        t.tcpPortText == s.tcpPortText);
  Check(second.IpList() == first.IpList());
  Check(second.ui.IsPanelMaximized(panel) == first.ui.IsPanelMaximized(panel));
  Check(second.ui.GetCtrlInt("unitSwitch") == first.ui.GetCtrlInt("unitSwitch"));
  Check(second.ui.ComPortDeviceOverrides() == first.ui.ComPortDeviceOverrides());
  return 0;
}
