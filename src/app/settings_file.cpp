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

void ReadIpAddressList(Platform& ui, const IniText& ini) {
  int32_t count = 0;
  if (Ini_GetInt(ini, kIpAddresses, kListItems, &count) != 1) return;
  count = std::min(count, int32_t{kMaxIpAddresses});
  for (int i = 1; i <= count; ++i) {
    std::string entry;
    if (Ini_GetStringIntoBuffer(ini, kIpAddresses, IpAddrTag(i), &entry, kListEntrySize) == 1) {
      ui.InsertListItem(kIpAddressCtrl, -1, entry, 0);
    }
  }
}

// The maximised state wins; otherwise position and size are taken each only
// when both of their values are there. A placement the window cannot be seen
// or handled in (hand-edited, or stored with another screen set-up) gives
// the designed size, centred, and that is what the next close stores.
void ReadWindowPlacement(App& app, const IniText& ini) {
  int32_t maximised = 0;
  if (Ini_GetInt(ini, kApplication, kPanelMax, &maximised) != 1) return;
  Platform& ui = app.ui;
  const int panel = app.panels.mainPanel;
  if (maximised == 1) {
    ui.SetPanelMaximized(panel, true);
    return;
  }
  Rect wanted = ui.GetPanelRect(panel);
  int32_t left = 0, top = 0, width = 0, height = 0;
  const bool moved = Ini_GetInt(ini, kApplication, kPanelPosX, &left) == 1 &&
                     Ini_GetInt(ini, kApplication, kPanelPosY, &top) == 1;
  const bool resized = Ini_GetInt(ini, kApplication, kPanelWidth, &width) == 1 &&
                       Ini_GetInt(ini, kApplication, kPanelHeight, &height) == 1;
  if (moved) {
    wanted.top = top;
    wanted.left = left;
  }
  if (resized) {
    wanted.height = height;
    wanted.width = width;
  }
  if (!moved && !resized) return;
  if (!PlacementFits(wanted, ui.ScreenRects())) {
    wanted = DesignedPlacement(ui.ScreenRect());
    ui.SetPanelSize(panel, wanted.height, wanted.width);
    ui.SetPanelPos(panel, wanted.top, wanted.left);
    return;
  }
  if (moved) ui.SetPanelPos(panel, top, left);
  if (resized) ui.SetPanelSize(panel, height, width);
}

void ReadDisplayUnit(SensorSession& sensor, Platform& ui, const IniText& ini) {
  int32_t state = 0;
  if (Ini_GetInt(ini, kApplication, kMmButtonState, &state) != 1) return;
  // The switch only knows on and off; anything but 1 means pixels, so the
  // switch never shows millimetres while the graphs work in pixels.
  const bool millimetres = state == 1;
  ui.SetCtrlInt(kUnitSwitchCtrl, millimetres ? 1 : 0);
  sensor.params.mmMode = millimetres ? 1 : 0;
  sensor.params.currentAxisIsMm = millimetres;
  ui.SetAxisPrecision(kVideoGraph, Axis::X, millimetres ? 1 : 0);
}

void KeepUnreadableFile(App& app, const std::string& path, const std::string& reason) {
  app.settings.unreadablePath = path;
  app.ui.MessagePopup(kUnreadableTitle, UnreadableSettingsText(path, reason));
}

void WriteConnectionControls(SensorSession& sensor, Platform& ui) {
  const LinkSession& s = sensor.session;
  ui.SetCtrlInt(kComTypeCtrl, s.transportKind);
  ui.SetCtrlInt(kComPortCtrl, s.comPort);
  ui.SetCtrlInt(kBaudRateCtrl, s.baudIndex);
  ui.SetCtrlText(kIpAddressCtrl, s.serverAddress);
  ui.SetCtrlText(kPortNumberCtrl, s.tcpPortText);
}

}  // namespace

void ReadSettingsFile(App& app, const std::string& path) {
  IniText ini;
  if (Ini_ReadFromFile(ini, path) < 0) {
    ApplyDefaultLink(app.sensor.session);
    const std::string reason = UnreadableSettingsReason(path);
    if (!reason.empty()) KeepUnreadableFile(app, path, reason);
  } else {
    TakeStoredLink(ini, app.sensor.session);
    ReadIpAddressList(app.ui, ini);
    ReadWindowPlacement(app, ini);
    ReadDisplayUnit(app.sensor, app.ui, ini);
    // "HARDWAREINFO" is only ever written: it documents which hardware the
    // settings were last used with, and nothing here depends on it.
    ReadSerialDevices(app.ui, ini);
  }
  WriteConnectionControls(app.sensor, app.ui);
}

int WriteSettingsFile(App& app, const std::string& path) {
  Platform& ui = app.ui;
  // The file keeps what the tab shows, which may differ from the open link.
  // The link's own settings stay as they are: it keeps its port, transport
  // and baud rate until the next Connect.
  IniText ini;
  Ini_PutInt(ini, kConnection, kCommType, ui.GetCtrlInt(kComTypeCtrl));
  Ini_PutInt(ini, kConnection, kRs232Port, ui.GetCtrlInt(kComPortCtrl));
  Ini_PutInt(ini, kConnection, kRs232Baudrate, ui.GetCtrlInt(kBaudRateCtrl));
  Ini_PutString(ini, kConnection, kIpAddress, ui.GetCtrlText(kIpAddressCtrl));
  Ini_PutString(ini, kConnection, kPortNumber, ui.GetCtrlText(kPortNumberCtrl));

  const int count = std::min(ui.GetNumListItems(kIpAddressCtrl), kMaxIpAddresses);
  Ini_PutInt(ini, kIpAddresses, kListItems, count);
  for (int i = 1; i <= count; ++i) {
    Ini_PutString(ini, kIpAddresses, IpAddrTag(i), ui.GetListItemLabel(kIpAddressCtrl, i - 1));
  }

  const int panel = app.panels.mainPanel;
  const Rect rect = ui.GetPanelRect(panel);
  Ini_PutInt(ini, kApplication, kPanelMax, ui.IsPanelMaximized(panel) ? 1 : 0);
  Ini_PutInt(ini, kApplication, kPanelPosX, rect.left);
  Ini_PutInt(ini, kApplication, kPanelPosY, rect.top);
  Ini_PutInt(ini, kApplication, kPanelWidth, rect.width);
  Ini_PutInt(ini, kApplication, kPanelHeight, rect.height);
  Ini_PutInt(ini, kApplication, kMmButtonState, ui.GetCtrlInt(kUnitSwitchCtrl));

  const uint16_t type = app.sensor.identity.hardwareTypeNo;
  Ini_PutInt(ini, kHardwareInfo, kHardwareType, (type >= 1 && type <= 3) ? type : 0);

  for (const auto& [port, device] : ui.ComPortDeviceOverrides()) {
    Ini_PutString(ini, kSerialDevices, std::string(kComPrefix) + std::to_string(port), device);
  }

  const std::string target =
      path == app.settings.unreadablePath ? SettingsAsidePath(path) : path;
  const int result = Ini_WriteToFile(ini, target);
  if (result >= 0) MakeHidden(target);
  return result;
}

}  // namespace torix
