#include "platform/qt/tcp_clients.h"

#include <QHostAddress>
#include <QTcpSocket>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>
#endif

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

// A reply wait can sleep in the socket's own read instead of a pass of the
// event dispatcher: one system call less per exchange and none of the
// dispatcher's work. The socket turns blocking, with a time limit on both
// directions, so that no read or write of it (Qt's own included) can sleep
// longer than kSocketWaitS. False when the socket stays as it was.
bool LetReadsWaitInSocket(qintptr descriptor) {
#ifdef Q_OS_UNIX
  if (descriptor < 0) return false;
  const int fd = static_cast<int>(descriptor);
  timeval limit{};
  limit.tv_usec = static_cast<suseconds_t>(TcpClients::kSocketWaitS * 1e6);
  if (setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0 ||
      setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0) {
    return false;
  }
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
#else
  (void)descriptor;
  return false;
#endif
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
  const bool waitsInSocket = LetReadsWaitInSocket(raw->socketDescriptor());
  conversations_[h] = Conversation{std::move(socket), std::move(callback), false, waitsInSocket};
  QObject::connect(raw, &QTcpSocket::readyRead, raw, [this, h] {
    auto it = conversations_.find(h);
    if (it == conversations_.end() || !it->second.callback) return;
    TcpCallback cb = it->second.callback;  // the callback may disconnect this handle
    cb(h, TcpEvent::DataReady);
    ReportIfClosed(h);
  });
  QObject::connect(raw, &QTcpSocket::disconnected, raw, [this, h] { ReportClosed(h); });
  *handle = h;
  return 0;
}

void TcpClients::ReportIfClosed(unsigned handle) {
  // An unbuffered socket learns of the peer's close only when a read finds
  // the end of the stream, and says so by its state, not by a signal.
  auto it = conversations_.find(handle);
  if (it != conversations_.end() && it->second.socket->state() == QAbstractSocket::UnconnectedState) {
    ReportClosed(handle);
  }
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

bool TcpClients::CanWaitInSocket(unsigned handle) const {
  auto it = conversations_.find(handle);
  return it != conversations_.end() && it->second.waitsInSocket &&
         it->second.socket->state() == QAbstractSocket::ConnectedState;
}

int TcpClients::ReadWaiting(unsigned handle, uint8_t* dest, size_t maxBytes) {
  // The socket's receive time limit bounds the sleep; a read that runs out
  // of it finds nothing.
  return CanWaitInSocket(handle) ? Read(handle, dest, maxBytes) : 0;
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
