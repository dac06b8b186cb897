/*
 * Bytes arriving on a conversation queue in a fixed inbox: OnTcpEvent appends them, Read takes
 * them from the front.
 */
#include "platform/tcp_inbox_transport.h"

#include <algorithm>
#include <cstring>

namespace torix {

void TcpInboxTransport::Close() {
  if (!ended_) CloseConversation();
  ended_ = true;
}

size_t TcpInboxTransport::Read(uint8_t* dest, size_t count) {
  const size_t taken = std::min(count, held_);
  std::memcpy(dest, inbox_.data(), taken);
  // The ranges can overlap, hence memmove: with 10 held and 4 taken, bytes 4-9 move to 0-5.
  std::memmove(inbox_.data(), inbox_.data() + taken, held_ - taken);
  held_ -= taken;
  return taken;
}

int TcpInboxTransport::OnTcpEvent(unsigned handle, TcpEvent event) {
  switch (event) {
    case TcpEvent::Connect:
      break;
    case TcpEvent::Disconnect:
      // Set before the handler runs, so a Close made from it skips CloseConversation.
      ended_ = true;
      if (onClosed_) onClosed_();
      break;
    case TcpEvent::DataReady: {
      const size_t room = inbox_.size() - held_;
      if (room == 0) break;
      const int got = ReadFromPeer(handle, inbox_.data() + held_, room);
      if (got > 0) held_ += static_cast<size_t>(got);
      break;
    }
  }
  return 0;
}

}  // namespace torix
