// A loopback TCP port nobody listens on now, for a program that must be told
// its port before it starts (a broker, torix-sim, the gateway's metrics).
// Another process may take it before ours does; the system hands out ports
// from a wide range in turn, so that is rare enough for tests and benchmarks.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace torix::testing {

// 0 when the system gives no port.
inline int FreeLoopbackPort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  const bool bound = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                     ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) == 0;
  ::close(s);
  return bound ? ntohs(a.sin_port) : 0;
}

}  // namespace torix::testing
