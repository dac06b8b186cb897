// TCP client conversations by handle, on QTcpSocket.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/tcp_inbox_transport.h"

class QTcpSocket;

namespace torix {

class TcpClients {
 public:
  TcpClients();
  ~TcpClients();

  // A connect in two steps, so the caller can process events in between:
  // StartConnect begins it; Connecting says whether it is still under way;
  // FinishConnect takes a connected socket into a conversation (0 and the
  // handle) or gives the error of a failed one (a connect still under way
  // has run out of time).
  std::unique_ptr<QTcpSocket> StartConnect(unsigned port, const std::string& address);
  static bool Connecting(const QTcpSocket& socket);
  int FinishConnect(std::unique_ptr<QTcpSocket> socket, unsigned* handle, TcpCallback callback);
  int Read(unsigned handle, uint8_t* dest, size_t maxBytes);
  // How long a read may sleep in the socket itself for bytes to come.
  static constexpr double kSocketWaitS = 0.004;
  // True when the conversation can sleep in its own read (ReadWaiting).
  bool CanWaitInSocket(unsigned handle) const;
  // Like Read, but sleeps in the socket up to kSocketWaitS for the first
  // byte: no pass of the event dispatcher is needed to learn of a reply.
  // 0 when nothing came in that time.
  int ReadWaiting(unsigned handle, uint8_t* dest, size_t maxBytes);
  // A read found the end of the stream: the program hears of the close.
  void ReportIfClosed(unsigned handle);
  int Write(unsigned handle, const uint8_t* data, size_t count);
  int Disconnect(unsigned handle);
  // The conversation's events go nowhere any more.
  void Forget(unsigned handle);

 private:
  struct Conversation {
    std::unique_ptr<QTcpSocket> socket;
    TcpCallback callback;
    bool closedReported = false;  // the program heard of the peer's close
    bool waitsInSocket = false;   // its reads may sleep up to kSocketWaitS
  };
  // The peer closed the conversation: one Disconnect event for the program.
  void ReportClosed(unsigned handle);
  // Ends a conversation; its socket is deleted at the next connect.
  void Retire(std::map<unsigned, Conversation>::iterator it);
  std::map<unsigned, Conversation> conversations_;
  std::vector<std::unique_ptr<QTcpSocket>> retired_;
  unsigned nextHandle_ = 1;
};

}  // namespace torix
