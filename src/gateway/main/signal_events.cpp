/*
 * Carries signals out of the handler into Qt's event loop over a socket pair: WriteSignal puts the
 * number into one end, and a notifier on the other calls the callback from the loop, free of the
 * limits on signal handlers.
 */
#include "gateway/main/signal_events.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace torix::gateway {
namespace {

int gSignalPipe[2] = {-1, -1};

extern "C" void WriteSignal(int signal) {
  // The handler may interrupt code about to read errno, which write can change.
  const int saved = errno;
  const unsigned char number = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[0], &number, 1);
  errno = saved;
}

}  // namespace

void WatchSignals(std::function<void(int)> onSignal) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalPipe) != 0) return;
  ::fcntl(gSignalPipe[0], F_SETFL, O_NONBLOCK);
  auto* notifier =
      new QSocketNotifier(gSignalPipe[1], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, [onSignal = std::move(onSignal)] {
    unsigned char number = 0;
    if (::read(gSignalPipe[1], &number, 1) == 1) onSignal(number);
  });
  struct sigaction action {};
  action.sa_handler = WriteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  // Comes last, because the handler writes to the pair.
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

}  // namespace torix::gateway
