#include "app/settings_file.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <string_view>

#ifdef _WIN32
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

#include "app/app.h"
#include "app/window_placement.h"
#include "connection/link_settings_keys.h"
#include "connection/stored_link_settings.h"
#include "platform/file_access.h"
#include "platform/ini_file.h"

namespace torix {
namespace {

constexpr std::string_view kIpAddresses = "IP ADDRESSES";
constexpr std::string_view kListItems = "LIST ITEMS";
constexpr std::string_view kIpAddrPrefix = "IP ADDR ";

constexpr std::string_view kApplication = "APPLICATION";
constexpr std::string_view kPanelMax = "Panel max";
constexpr std::string_view kPanelPosX = "Panel pos. x";
constexpr std::string_view kPanelPosY = "Panel pos. y";
constexpr std::string_view kPanelWidth = "Panel width";
constexpr std::string_view kPanelHeight = "Panel height";
constexpr std::string_view kMmButtonState = "GUI mmButtonState";

constexpr std::string_view kHardwareInfo = "HARDWAREINFO";
constexpr std::string_view kHardwareType = "Hardware-Type";

// Buffer size the IP addresses are read with (terminating zero included).
constexpr size_t kListEntrySize = 1024;

// Controls of TabConnection and mainPanel that the file mirrors.
constexpr const char* kComTypeCtrl = "DROPComType";
constexpr const char* kComPortCtrl = "NUMrs232comport";
constexpr const char* kBaudRateCtrl = "DROPBaudRate";
constexpr const char* kIpAddressCtrl = "STRINGipAddress";
constexpr const char* kPortNumberCtrl = "StringPortNumber";
constexpr const char* kUnitSwitchCtrl = "unitSwitch";
constexpr const char* kVideoGraph = "GRAPHVideo";

std::string IpAddrTag(int number) { return std::string(kIpAddrPrefix) + std::to_string(number); }

void MakeHidden(const std::string& path) {
#ifdef _WIN32
  const std::wstring wide = std::filesystem::path(path).wstring();
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    SetFileAttributesW(wide.c_str(), attributes | FILE_ATTRIBUTE_HIDDEN);
  }
#else
  // POSIX file systems have no hidden attribute; hiding there means a
  // leading dot, which would rename the file the next start looks for.
  (void)path;
#endif
}

void ReadIpAddressList(App& app, const IniText& ini) {
  const Result<int32_t, IniValueError> items = ini.GetInt(kIpAddresses, kListItems);
  if (!items) return;
  const int32_t count = std::min(items.value(), int32_t{kMaxIpAddresses});
  for (int i = 1; i <= count; ++i) {
    if (const auto entry = ini.GetString(kIpAddresses, IpAddrTag(i), kListEntrySize - 1)) {
      app.ui.InsertListItem(kIpAddressCtrl, -1, entry.value(), 0);
    }
  }
}

// The maximised state wins; otherwise position and size are taken each only
// when both of their values are there. A placement the window cannot be seen
// or handled in (hand-edited, or stored with another screen set-up) gives
// the designed size, centred, and that is what the next close stores.
void ReadWindowPlacement(App& app, const IniText& ini) {
  const Result<int32_t, IniValueError> maximised = ini.GetInt(kApplication, kPanelMax);
  if (!maximised) return;
  Platform& ui = app.ui;
  const int panel = app.panels.mainPanel;
  if (maximised.value() == 1) {
    ui.SetPanelMaximized(panel, true);
    return;
  }
  Rect wanted = ui.GetPanelRect(panel);
  const auto left = ini.GetInt(kApplication, kPanelPosX);
  const auto top = ini.GetInt(kApplication, kPanelPosY);
  const auto width = ini.GetInt(kApplication, kPanelWidth);
  const auto height = ini.GetInt(kApplication, kPanelHeight);
  const bool moved = left && top;
  const bool resized = width && height;
  if (moved) {
    wanted.top = top.value();
    wanted.left = left.value();
  }
  if (resized) {
    wanted.height = height.value();
    wanted.width = width.value();
  }
  if (!moved && !resized) return;
  if (!PlacementFits(wanted, ui.ScreenRects())) {
    wanted = DesignedPlacement(ui.ScreenRect());
    ui.SetPanelSize(panel, wanted.height, wanted.width);
    ui.SetPanelPos(panel, wanted.top, wanted.left);
    return;
  }
  if (moved) ui.SetPanelPos(panel, top.value(), left.value());
  if (resized) ui.SetPanelSize(panel, height.value(), width.value());
}

void ReadDisplayUnit(App& app, const IniText& ini) {
  const Result<int32_t, IniValueError> state = ini.GetInt(kApplication, kMmButtonState);
  if (!state) return;
  // The switch only knows on and off; anything but 1 means pixels, so the
  // switch never shows millimetres while the graphs work in pixels.
  const bool millimetres = state.value() == 1;
  app.ui.SetCtrlInt(kUnitSwitchCtrl, millimetres ? 1 : 0);
  app.params.mmMode = millimetres ? 1 : 0;
  app.params.currentAxisIsMm = millimetres;
  app.ui.SetAxisPrecision(kVideoGraph, Axis::X, millimetres ? 1 : 0);
}

void KeepUnreadableFile(App& app, const std::string& path, const std::string& reason) {
  app.settings.unreadablePath = path;
  app.ui.MessagePopup(kUnreadableTitle, UnreadableSettingsText(path, reason));
}

void WriteConnectionControls(App& app) {
  const LinkSession& s = app.session;
  app.ui.SetCtrlInt(kComTypeCtrl, s.transportKind);
  app.ui.SetCtrlInt(kComPortCtrl, s.comPort);
  app.ui.SetCtrlInt(kBaudRateCtrl, s.baudIndex);
  app.ui.SetCtrlText(kIpAddressCtrl, s.serverAddress);
  app.ui.SetCtrlText(kPortNumberCtrl, s.tcpPortText);
}

}  // namespace

void ReadSettingsFile(App& app, const std::string& path) {
  IniText ini;
  if (!ini.ReadFromFile(path)) {
    ApplyDefaultLink(app.session);
    const std::string reason = UnreadableSettingsReason(path);
    if (!reason.empty()) KeepUnreadableFile(app, path, reason);
  } else {
    TakeStoredLink(ini, app.session);
    ReadIpAddressList(app, ini);
    ReadWindowPlacement(app, ini);
    ReadDisplayUnit(app, ini);
    // "HARDWAREINFO" is only ever written: it documents which hardware the
    // settings were last used with, and nothing here depends on it.
    ReadSerialDevices(app.ui, ini);
  }
  WriteConnectionControls(app);
}

FileResult WriteSettingsFile(App& app, const std::string& path) {
  Platform& ui = app.ui;
  // The file keeps what the tab shows, which may differ from the open link.
  // The link's own settings stay as they are: it keeps its port, transport
  // and baud rate until the next Connect.
  IniText ini;
  ini.PutInt(kConnection, kCommType, ui.GetCtrlInt(kComTypeCtrl));
  ini.PutInt(kConnection, kRs232Port, ui.GetCtrlInt(kComPortCtrl));
  ini.PutInt(kConnection, kRs232Baudrate, ui.GetCtrlInt(kBaudRateCtrl));
  ini.PutString(kConnection, kIpAddress, ui.GetCtrlText(kIpAddressCtrl));
  ini.PutString(kConnection, kPortNumber, ui.GetCtrlText(kPortNumberCtrl));

  const int count = std::min(ui.GetNumListItems(kIpAddressCtrl), kMaxIpAddresses);
  ini.PutInt(kIpAddresses, kListItems, count);
  for (int i = 1; i <= count; ++i) {
    ini.PutString(kIpAddresses, IpAddrTag(i), ui.GetListItemLabel(kIpAddressCtrl, i - 1));
  }

  const int panel = app.panels.mainPanel;
  const Rect rect = ui.GetPanelRect(panel);
  ini.PutInt(kApplication, kPanelMax, ui.IsPanelMaximized(panel) ? 1 : 0);
  ini.PutInt(kApplication, kPanelPosX, rect.left);
  ini.PutInt(kApplication, kPanelPosY, rect.top);
  ini.PutInt(kApplication, kPanelWidth, rect.width);
  ini.PutInt(kApplication, kPanelHeight, rect.height);
  ini.PutInt(kApplication, kMmButtonState, ui.GetCtrlInt(kUnitSwitchCtrl));

  const uint16_t type = app.identity.hardwareTypeNo;
  ini.PutInt(kHardwareInfo, kHardwareType, (type >= 1 && type <= 3) ? type : 0);

  for (const auto& [port, device] : ui.ComPortDeviceOverrides()) {
    ini.PutString(kSerialDevices, std::string(kComPrefix) + std::to_string(port), device);
  }

  const std::string target =
      path == app.settings.unreadablePath ? SettingsAsidePath(path) : path;
  FileResult written = ini.WriteToFile(target);
  if (written) MakeHidden(target);
  return written;
}

}  // namespace torix
