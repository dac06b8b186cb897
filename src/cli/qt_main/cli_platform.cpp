/*
 * Turns SIGINT and SIGTERM into a call of the interrupt handler on the event loop: the signal
 * handler writes one byte to a pipe, and a notifier on the read end picks it up there.
 */
#include "cli/qt_main/cli_platform.h"

#include <QSocketNotifier>
#include <csignal>
#include <unistd.h>

namespace torix {
namespace {

// The signal handler may only write to a pipe; the event loop reads it.
int interruptPipe[2] = {-1, -1};
volatile std::sig_atomic_t interrupted = 0;

void OnSignal(int signal) {
  if (interrupted != 0) {
    // The second Ctrl+C: the user wants out now.
    std::signal(signal, SIG_DFL);
    // The signal is blocked while its handler runs, so the raised one ends the process when the
    // handler returns.
    std::raise(signal);
    return;
  }
  interrupted = 1;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(interruptPipe[1], &byte, 1);
}

}  // namespace

CliSystem::CliSystem() {
  if (pipe(interruptPipe) != 0) return;
  interruptNotifier_ = std::make_unique<QSocketNotifier>(interruptPipe[0], QSocketNotifier::Read);
  QObject::connect(interruptNotifier_.get(), &QSocketNotifier::activated, [this] {
    char byte = 0;
    [[maybe_unused]] const ssize_t got = read(interruptPipe[0], &byte, 1);
    interruptNotifier_->setEnabled(false);
    if (onInterrupt_) onInterrupt_();
  });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

CliSystem::~CliSystem() {
  // Default handling comes back before the pipe closes, so OnSignal cannot write to a closed
  // descriptor.
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  interruptNotifier_.reset();
  for (int& fd : interruptPipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

}  // namespace torix
