// A loopback TCP port for sensors that never answer. Silent: the listener
// never accepts and its queue is full, so a connect gets no answer at all,
// like an address where nobody is. Mute: connects are taken by the system's
// queue, but nothing is ever read or answered, like a sensor that hangs.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace torix::testing {

class QuietListener {
 public:
  enum class Kind { Silent, Mute };

  explicit QuietListener(Kind kind) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&at), length) != 0 ||
        ::listen(listener_, kind == Kind::Silent ? 0 : 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &length) != 0) {
      return;
    }
    port_ = ntohs(at.sin_port);
    if (kind == Kind::Mute) return;
    for (int& fill : fills_) {
      fill = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      (void)::connect(fill, reinterpret_cast<sockaddr*>(&at), sizeof at);
    }
  }
  ~QuietListener() {
    for (int fill : fills_) {
      if (fill >= 0) ::close(fill);
    }
    if (listener_ >= 0) ::close(listener_);
  }
  QuietListener(const QuietListener&) = delete;
  QuietListener& operator=(const QuietListener&) = delete;

  // 0 when the port could not be set up.
  unsigned Port() const { return port_; }

 private:
  int listener_ = -1;
  int fills_[3] = {-1, -1, -1};
  unsigned port_ = 0;
};

}  // namespace torix::testing
