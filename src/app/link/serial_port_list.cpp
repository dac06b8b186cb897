#include "app/link/serial_port_list.h"

#include <filesystem>
#include <system_error>

#include "app/app.h"
#include "app/context_help.h"

namespace torix {
namespace {

constexpr const char* kComPortField = "NUMrs232comport";
// Item values below the port indices.
constexpr int kNoPortItem = -1;
constexpr int kUnlistedDeviceItem = -2;
constexpr size_t kMaxDevicePath = 1000;  // what the settings file keeps of a device

// What the user typed into the field: a listed device by its label or its
// path, or a path of its own (blanks around it dropped).
std::string TypedDevice(const std::vector<SerialPortInfo>& ports, const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const std::string typed = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  for (const SerialPortInfo& p : ports) {
    if (typed == SerialPortLabel(p)) return p.device;
  }
  return typed;
}

}  // namespace

std::string SerialPortLabel(const SerialPortInfo& port) {
  std::string label = port.device;
  if (!port.description.empty()) label += " - " + port.description;
  std::string origin = port.manufacturer;
  if (!port.usbId.empty()) origin += (origin.empty() ? "" : ", ") + port.usbId;
  if (!origin.empty()) label += " (" + origin + ")";
  return label;
}

std::string UnlistedDeviceLabel(SensorSession& sensor, Platform& ui, const std::string& device) {
  const LinkSession& s = sensor.session;
  // The port the link has open is there, whatever the system's list says.
  if (s.serialOpen > 0 && s.comPort == ui.GetCtrlInt(kComPortField)) return device + " (in use)";
  std::error_code error;
  if (std::filesystem::exists(device, error)) return device;
  return device + " (not found)";
}

bool IsDevicePath(const std::string& text) {
  if (text.empty() || text.size() > kMaxDevicePath) return false;
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20) return false;
  }
#ifdef _WIN32
  return text.rfind("COM", 0) == 0 || text.rfind("\\\\.\\", 0) == 0;
#else
  return text.front() == '/';
#endif
}

void ListSerialPortsIfDue(App& app) {
  if (!app.serialPorts.listDue) return;
  app.serialPorts.listDue = false;
  RefreshSerialPortList(app);
}

void RefreshSerialPortList(App& app) {
  Platform& ui = app.ui;
  std::vector<SerialPortInfo>& ports = app.serialPorts.ports;
  ports = ui.ListSerialPorts();
  ui.ClearListItems(kSerialPortList);
  if (ports.empty()) {
    ui.InsertListItem(kSerialPortList, -1, kTextNoSerialPorts, kNoPortItem);
    ui.SetCtrlInt(kSerialPortList, kNoPortItem);
    ui.SetCtrlAttributeText(kSerialPortList, Attr::Tooltip, kTextNoSerialPorts);
    return;
  }
  const std::string current = ui.ComPortDevice(ui.GetCtrlInt(kComPortField));
  int selected = kUnlistedDeviceItem;
  for (size_t i = 0; i < ports.size(); ++i) {
    ui.InsertListItem(kSerialPortList, -1, SerialPortLabel(ports[i]), static_cast<int>(i));
    if (ports[i].device == current) selected = static_cast<int>(i);
  }
  // The field always tells the truth about what the COM number opens, also
  // when the system does not list that device (a pseudo-terminal, a path the
  // user added) or it is missing now (an adapter that is unplugged).
  const std::string unlisted = UnlistedDeviceLabel(app.sensor, ui, current);
  if (selected == kUnlistedDeviceItem) {
    ui.InsertListItem(kSerialPortList, 0, unlisted, kUnlistedDeviceItem);
  }
  ui.SetCtrlInt(kSerialPortList, selected);
  ui.SetCtrlAttributeText(kSerialPortList, Attr::Tooltip,
                     selected >= 0 ? SerialPortLabel(ports[static_cast<size_t>(selected)]) : unlisted);
}

int CC_DROPserialPort(App& app, const CallbackArgs& args) {
  if (ShowHelpOnRightClick(app, args)) return 0;
  switch (args.event) {
    case Event::LeftButtonDown:
    case Event::KeyPress:
      // Adapters come and go: the list is looked up as it opens.
      RefreshSerialPortList(app);
      break;
    case Event::Commit: {
      // Takes effect with the next connection, like the COM number itself;
      // the settings file keeps it.
      Platform& ui = app.ui;
      const std::vector<SerialPortInfo>& ports = app.serialPorts.ports;
      const int choice = ui.GetCtrlInt(kSerialPortList);
      const std::string text = ui.GetCtrlText(kSerialPortList);
      const int index = ui.GetIndexFromValue(kSerialPortList, choice);
      const bool chosen = index >= 0 && text == ui.GetListItemLabel(kSerialPortList, index);
      const int comPort = ui.GetCtrlInt(kComPortField);
      if (chosen) {
        // An entry of the list; the ones that are no port change nothing.
        if (choice >= 0 && static_cast<size_t>(choice) < ports.size()) {
          ui.SetComPortDevice(comPort, ports[static_cast<size_t>(choice)].device);
        }
      } else if (std::string path = TypedDevice(ports, text); IsDevicePath(path)) {
        ui.SetComPortDevice(comPort, path);
      }
      RefreshSerialPortList(app);
      break;
    }
    default:
      break;
  }
  return 0;
}

}  // namespace torix
