#include "platform/qt/tcp_clients.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace torix {
namespace {

// How a failed connect reaches the connection code:
//   ConnectionRefusedError            -> -4  kFailedToConnect   (nobody listens there)
//   HostNotFoundError, NetworkError   -> -2  kUnableToEstablishConnection
//   SocketTimeoutError / time-out     -> -11 kTimeOutError
//   RemoteHostClosedError             -> -14 kConnectionClosed
//   UnsupportedSocketOperationError   -> -9  kInvalidParameter  (e.g. wrong address family)
//   anything else                     -> -13 kGeneralIOErr
int ConnectErrorCode(QAbstractSocket::SocketError error) {
  switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return tcp_error::kFailedToConnect;
    case QAbstractSocket::HostNotFoundError:
    case QAbstractSocket::NetworkError: return tcp_error::kUnableToEstablishConnection;
    case QAbstractSocket::SocketTimeoutError: return tcp_error::kTimeOutError;
    case QAbstractSocket::RemoteHostClosedError: return tcp_error::kConnectionClosed;
    case QAbstractSocket::UnsupportedSocketOperationError: return tcp_error::kInvalidParameter;
    default: return tcp_error::kGeneralIOErr;
  }
}

}  // namespace

TcpClients::TcpClients() = default;

TcpClients::~TcpClients() {
  // No disconnect events for conversations the program never closed itself.
  for (auto& [handle, c] : conversations_) c.socket->disconnect();
}

std::unique_ptr<QTcpSocket> TcpClients::StartConnect(unsigned port, const std::string& address) {
  retired_.clear();
  auto socket = std::make_unique<QTcpSocket>();
  // Unbuffered: a write goes straight to the socket instead of through a
  // write buffer and its notifier (two dispatcher wake-ups per frame).
  socket->connectToHost(QString::fromStdString(address), static_cast<quint16>(port),
                        QIODevice::ReadWrite | QIODevice::Unbuffered);
  return socket;
}

bool TcpClients::Connecting(const QTcpSocket& socket) {
  const QAbstractSocket::SocketState state = socket.state();
  return state == QAbstractSocket::HostLookupState || state == QAbstractSocket::ConnectingState;
}

int TcpClients::FinishConnect(std::unique_ptr<QTcpSocket> socket, unsigned* handle,
                              TcpCallback callback) {
  if (socket->state() != QAbstractSocket::ConnectedState) {
    const bool timedOut = Connecting(*socket);
    const QAbstractSocket::SocketError error = socket->error();
    socket->abort();
    // No error of its own: the wait simply ran out.
    return timedOut || error == QAbstractSocket::UnknownSocketError ? tcp_error::kTimeOutError
                                                                     : ConnectErrorCode(error);
  }
  // Frames are small and answered at once: no Nagle delay on the requests.
  socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);

  const unsigned h = nextHandle_++;
  QTcpSocket* raw = socket.get();
  conversations_[h] = Conversation{std::move(socket), std::move(callback)};
  QObject::connect(raw, &QTcpSocket::readyRead, raw, [this, h, raw] {
    auto it = conversations_.find(h);
    if (it == conversations_.end() || !it->second.callback) return;
    TcpCallback cb = it->second.callback;  // the callback may disconnect this handle
    cb(h, TcpEvent::DataReady);
    // An unbuffered socket learns of the peer's close only when a read finds
    // the end of the stream, and says so by its state, not by a signal.
    if (conversations_.count(h) != 0 && raw->state() == QAbstractSocket::UnconnectedState) {
      ReportClosed(h);
    }
  });
  QObject::connect(raw, &QTcpSocket::disconnected, raw, [this, h] { ReportClosed(h); });
  *handle = h;
  return 0;
}

void TcpClients::ReportClosed(unsigned handle) {
  auto it = conversations_.find(handle);
  if (it == conversations_.end() || it->second.closedReported || !it->second.callback) return;
  it->second.closedReported = true;
  TcpCallback cb = it->second.callback;
  cb(handle, TcpEvent::Disconnect);
  // The program forgets the handle when told of the close, so it can never
  // disconnect it: the conversation ends here, or every sensor that drops
  // the line would leave a socket behind for the rest of the run.
  it = conversations_.find(handle);
  if (it != conversations_.end()) Retire(it);
}

void TcpClients::Retire(std::map<unsigned, Conversation>::iterator it) {
  std::unique_ptr<QTcpSocket> socket = std::move(it->second.socket);
  conversations_.erase(it);
  // Our own close is no event for the program. The socket may be inside one
  // of its own signals right now, so it is deleted later, at the next
  // connect or with the platform.
  socket->disconnect();
  socket->flush();
  socket->abort();
  retired_.push_back(std::move(socket));
}

int TcpClients::Read(unsigned handle, uint8_t* dest, size_t maxBytes) {
  auto it = conversations_.find(handle);
  if (it == conversations_.end()) return tcp_error::kNoConnectionEstablished;
  QTcpSocket* socket = it->second.socket.get();
  if (maxBytes == 0) return 0;
  const qint64 n = socket->read(reinterpret_cast<char*>(dest), static_cast<qint64>(maxBytes));
  if (n < 0) return tcp_error::kReadFailed;
  return static_cast<int>(n);
}

int TcpClients::Write(unsigned handle, const uint8_t* data, size_t count) {
  auto it = conversations_.find(handle);
  if (it == conversations_.end()) return tcp_error::kNoConnectionEstablished;
  QTcpSocket* socket = it->second.socket.get();
  if (socket->state() != QAbstractSocket::ConnectedState) return tcp_error::kConnectionClosed;
  const qint64 n = socket->write(reinterpret_cast<const char*>(data), static_cast<qint64>(count));
  if (n < 0) return tcp_error::kWriteFailed;
  socket->flush();
  return static_cast<int>(n);
}

int TcpClients::Disconnect(unsigned handle) {
  auto it = conversations_.find(handle);
  if (it == conversations_.end()) return tcp_error::kNoConnectionEstablished;
  Retire(it);
  return 0;
}

void TcpClients::Forget(unsigned handle) {
  if (auto it = conversations_.find(handle); it != conversations_.end()) it->second.callback = nullptr;
}

}  // namespace torix
