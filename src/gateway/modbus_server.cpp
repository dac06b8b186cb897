#include "gateway/modbus_server.h"

#include <QDateTime>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace torix::gateway {
namespace {

// Modbus allows 125 registers in one read and 123 in one write.
constexpr int kMostRead = 125;
constexpr int kMostWritten = 123;
// Answers a client has left unread: past this it reads nothing, and its
// connection goes rather than the gateway's memory.
constexpr qint64 kMostUnread = 64 * 1024;
constexpr int kStalledCheckMs = 1000;
// The library answers every request a read brought in one go: a client that
// sends faster than it reads would hold the event loop, and the sensors'
// records with it. Reads of this size keep each pass short.
constexpr qint64 kReadChunk = 4096;
// Requests between two looks for such a client while requests pour in.
constexpr int kRequestsPerCheck = 256;

uint16_t At(const QByteArray& data, int i) {
  return static_cast<uint16_t>((static_cast<uint8_t>(data[i]) << 8) |
                               static_cast<uint8_t>(data[i + 1]));
}

void Append(QByteArray& out, uint16_t word) {
  out.append(static_cast<char>(word >> 8));
  out.append(static_cast<char>(word & 0xFF));
}

QModbusResponse Exception(const QModbusPdu& request, ModbusException code) {
  return QModbusExceptionResponse(request.functionCode(),
                                  static_cast<QModbusPdu::ExceptionCode>(code));
}

}  // namespace

ModbusServer::ModbusServer(const ModbusConfig& config, LogSink log)
    : config_(config), log_(std::move(log)) {
  setServerAddress(config_.unitId);
  stalledCheck_.setInterval(kStalledCheckMs);
  QObject::connect(&stalledCheck_, &QTimer::timeout, this, [this] { DropStalledClients(); });
}

ModbusServer::~ModbusServer() { disconnectDevice(); }

std::optional<std::string> ModbusServer::Listen() {
  setConnectionParameter(QModbusDevice::NetworkAddressParameter,
                         QString::fromStdString(config_.host));
  setConnectionParameter(QModbusDevice::NetworkPortParameter, config_.port);
  const std::string where = config_.host + ":" + std::to_string(config_.port);
  if (!connectDevice() || state() != QModbusDevice::ConnectedState) {
    return "Modbus server: cannot listen on " + where + ": " + errorString().toStdString();
  }
  stalledCheck_.start();
  if (auto* listener = findChild<QTcpServer*>()) {
    // After the library's own handler, which has taken the new connection.
    QObject::connect(listener, &QTcpServer::newConnection, this, [this] {
      for (QTcpSocket* client : findChildren<QTcpSocket*>()) client->setReadBufferSize(kReadChunk);
    });
  }
  log_(LogLevel::Info, "Modbus server listening on " + config_.host + ":" +
                           std::to_string(Port()) + ", unit " + std::to_string(config_.unitId));
  return std::nullopt;
}

int ModbusServer::Port() const {
  // The library's listening socket is its child; with port 0 it knows the
  // port the system chose.
  if (const auto* server = findChild<QTcpServer*>()) return server->serverPort();
  return config_.port;
}

void ModbusServer::Attach(int base, ModbusBlock* block) { blocks_[base] = block; }

void ModbusServer::Detach(int base) { blocks_.erase(base); }

ModbusBlock* ModbusServer::Find(int address, int count, int size, int* offset) const {
  auto it = blocks_.upper_bound(address);
  if (it == blocks_.begin()) return nullptr;
  --it;
  *offset = address - it->first;
  if (*offset + count > size) return nullptr;
  return it->second;
}

QModbusResponse ModbusServer::processRequest(const QModbusPdu& request) {
  if (++requests_ % kRequestsPerCheck == 0) DropStalledClients();
  const QByteArray data = request.data();
  switch (request.functionCode()) {
    case QModbusPdu::ReadHoldingRegisters:
    case QModbusPdu::ReadInputRegisters:
      if (data.size() != 4) return Exception(request, ModbusException::IllegalDataValue);
      return ReadRegisters(request, request.functionCode() == QModbusPdu::ReadInputRegisters);
    case QModbusPdu::WriteSingleRegister:
      if (data.size() != 4) return Exception(request, ModbusException::IllegalDataValue);
      return WriteRegisters(request, At(data, 0), {At(data, 2)});
    case QModbusPdu::WriteMultipleRegisters: {
      if (data.size() < 5) return Exception(request, ModbusException::IllegalDataValue);
      const int count = At(data, 2);
      const int bytes = static_cast<uint8_t>(data[4]);
      if (count < 1 || count > kMostWritten || bytes != 2 * count || data.size() != 5 + bytes) {
        return Exception(request, ModbusException::IllegalDataValue);
      }
      std::vector<uint16_t> values;
      for (int i = 0; i < count; ++i) values.push_back(At(data, 5 + 2 * i));
      return WriteRegisters(request, At(data, 0), values);
    }
    default:
      // Coils, discrete inputs and the rest: nothing of ours is there.
      return Exception(request, ModbusException::IllegalFunction);
  }
}

QModbusResponse ModbusServer::ReadRegisters(const QModbusPdu& request, bool input) {
  const QByteArray data = request.data();
  const int address = At(data, 0);
  const int count = At(data, 2);
  if (count < 1 || count > kMostRead) return Exception(request, ModbusException::IllegalDataValue);
  int offset = 0;
  const ModbusBlock* block =
      Find(address, count, input ? kModbusInputRegisters : kModbusHoldingRegisters, &offset);
  if (block == nullptr) return Exception(request, ModbusException::IllegalDataAddress);
  QByteArray out;
  out.append(static_cast<char>(2 * count));
  if (input) {
    const auto registers = block->Inputs(QDateTime::currentMSecsSinceEpoch());
    for (int i = 0; i < count; ++i) Append(out, registers[static_cast<size_t>(offset + i)]);
  } else {
    const auto registers = block->Holding();
    for (int i = 0; i < count; ++i) Append(out, registers[static_cast<size_t>(offset + i)]);
  }
  return QModbusResponse(request.functionCode(), out);
}

QModbusResponse ModbusServer::WriteRegisters(const QModbusPdu& request, int address,
                                             const std::vector<uint16_t>& values) {
  int offset = 0;
  ModbusBlock* block =
      Find(address, static_cast<int>(values.size()), kModbusHoldingRegisters, &offset);
  if (block == nullptr) return Exception(request, ModbusException::IllegalDataAddress);
  if (auto refusal = block->Write(offset, values)) return Exception(request, *refusal);
  // The normal answer: single write echoes address and value, multiple
  // writes give address and count.
  QByteArray out = request.data().left(4);
  return QModbusResponse(request.functionCode(), out);
}

void ModbusServer::DropStalledClients() {
  for (QTcpSocket* client : findChildren<QTcpSocket*>()) {
    if (client->bytesToWrite() <= kMostUnread) continue;
    log_(LogLevel::Warning, "Modbus client " + client->peerAddress().toString().toStdString() +
                                ":" + std::to_string(client->peerPort()) +
                                " reads no answers: connection closed");
    client->abort();
  }
}

}  // namespace torix::gateway
