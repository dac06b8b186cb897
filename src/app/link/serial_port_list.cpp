#include "app/link/serial_port_list.h"

#include "app/app.h"
#include "app/context_help.h"

namespace torix {
namespace {

constexpr const char* kComPortField = "NUMrs232comport";
// Item values below the port indices.
constexpr int kNoPortItem = -1;
constexpr int kUnlistedDeviceItem = -2;

}  // namespace

std::string SerialPortLabel(const SerialPortInfo& port) {
  std::string label = port.device;
  if (!port.description.empty()) label += " - " + port.description;
  std::string origin = port.manufacturer;
  if (!port.usbId.empty()) origin += (origin.empty() ? "" : ", ") + port.usbId;
  if (!origin.empty()) label += " (" + origin + ")";
  return label;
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
    ui.SetCtrlAttrText(kSerialPortList, Attr::Tooltip, kTextNoSerialPorts);
    return;
  }
  const std::string current = ui.ComPortDevice(ui.GetCtrlInt(kComPortField));
  int selected = kUnlistedDeviceItem;
  for (size_t i = 0; i < ports.size(); ++i) {
    ui.InsertListItem(kSerialPortList, -1, SerialPortLabel(ports[i]), static_cast<int>(i));
    if (ports[i].device == current) selected = static_cast<int>(i);
  }
  // The field always tells the truth about what the COM number opens, also
  // when that device is missing now (an adapter that is unplugged).
  if (selected == kUnlistedDeviceItem) {
    ui.InsertListItem(kSerialPortList, 0, current + " (not found)", kUnlistedDeviceItem);
  }
  ui.SetCtrlInt(kSerialPortList, selected);
  ui.SetCtrlAttrText(kSerialPortList, Attr::Tooltip,
                     selected >= 0 ? SerialPortLabel(ports[static_cast<size_t>(selected)])
                                   : current + " (not found)");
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
      const int choice = app.ui.GetCtrlInt(kSerialPortList);
      if (choice < 0 || static_cast<size_t>(choice) >= app.serialPorts.ports.size()) break;
      // Takes effect with the next connection, like the COM number itself.
      const int comPort = app.ui.GetCtrlInt(kComPortField);
      app.ui.SetComPortDevice(comPort, app.serialPorts.ports[static_cast<size_t>(choice)].device);
      RefreshSerialPortList(app);
      break;
    }
    default:
      break;
  }
  return 0;
}

}  // namespace torix
