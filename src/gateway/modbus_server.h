// The gateway's Modbus TCP server: Qt Serial Bus's server on the event
// loop's thread, so requests are answered between the sensors' records
// without locks or threads of its own. Each sensor's door owns a block of
// registers; a request is answered from the blocks as they stand, the age
// worked out at the moment of the read.
#pragma once

#include <QModbusTcpServer>
#include <QTimer>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gateway/gateway_config.h"
#include "gateway/gateway_log.h"
#include "gateway/modbus_registers.h"

namespace torix::gateway {

// What the server asks of a sensor's block.
class ModbusBlock {
 public:
  virtual ~ModbusBlock() = default;
  virtual std::array<uint16_t, kModbusInputRegisters> Inputs(int64_t nowMs) const = 0;
  virtual std::array<uint16_t, kModbusHoldingRegisters> Holding() const = 0;
  // A write from `offset` on, already inside the block: sent on, or the
  // exception that refuses it.
  virtual std::optional<ModbusException> Write(int offset, const std::vector<uint16_t>& values) = 0;
};

class ModbusServer : public QModbusTcpServer {
 public:
  ModbusServer(const ModbusConfig& config, LogSink log);
  ~ModbusServer() override;

  // Starts listening; a text when the address cannot be had.
  std::optional<std::string> Listen();
  // The port listened on (the one chosen when LISTEN asked for port 0).
  int Port() const;
  const ModbusConfig& Config() const { return config_; }

  void Attach(int base, ModbusBlock* block);
  void Detach(int base);

 protected:
  QModbusResponse processRequest(const QModbusPdu& request) override;

 private:
  QModbusResponse ReadRegisters(const QModbusPdu& request, bool input);
  QModbusResponse WriteRegisters(const QModbusPdu& request, int address,
                                 const std::vector<uint16_t>& values);
  // The block and offset that register `address` .. `address + count - 1`
  // lie in, all of them in one block of `size` registers.
  ModbusBlock* Find(int address, int count, int size, int* offset) const;
  void DropStalledClients();

  ModbusConfig config_;
  LogSink log_;
  std::map<int, ModbusBlock*> blocks_;
  QTimer stalledCheck_;
  uint64_t requests_ = 0;
};

}  // namespace torix::gateway
