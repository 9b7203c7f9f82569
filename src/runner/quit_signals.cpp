/*
 * Carries an end signal out of its handler and into the event loop, where calling `quit` is
 * allowed. The handler and the object share the file's socket pair, so one object in a process can
 * catch signals and a further one stays inactive. Without POSIX signals only the callback and flag
 * are kept.
 */
#include "quit_signals.h"

#include "runner/log_line.h"

#include <QSocketNotifier>

#include <iterator>

#ifndef _WIN32
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace runner {

#ifndef _WIN32

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

int gPair[2] = {-1, -1};  // [0] written by the handler, [1] read by the event loop
// Entry i is the earlier handling of kSignals[i].
struct sigaction gBefore[sizeof(kSignals) / sizeof(kSignals[0])];

void onSignal(int signal) {
  // The interrupted code may be about to read errno, which write can change.
  const int savedErrno = errno;
  const char byte = static_cast<char>(signal);
  // A full pair already carries a quit: the byte may be dropped.
  [[maybe_unused]] const ssize_t written = ::write(gPair[0], &byte, 1);
  errno = savedErrno;
}

}  // namespace

QuitSignals::QuitSignals(std::function<void()> quit, QObject* parent) : QObject(parent), _quit(std::move(quit)) {
  if (gPair[0] >= 0) return;  // one catcher a process
  // Non-blocking at both ends: a full pair cannot stall the handler, and the draining read stops
  // once the pair is empty.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gPair) != 0) {
    logLine("[Runner] the end signals are not caught: no socket pair");
    gPair[0] = gPair[1] = -1;
    return;
  }
  _notifier = new QSocketNotifier(gPair[1], QSocketNotifier::Read, this);
  connect(_notifier, &QSocketNotifier::activated, this, [this] {
    char bytes[16];
    // Emptied first, so signals that arrived together make one quit and the notifier does not fire
    // again for old bytes.
    while (::read(gPair[1], bytes, sizeof bytes) > 0) {
    }
    if (_quit) _quit();
  });
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(kSignals[i], &action, &gBefore[i]);
  }
}

void QuitSignals::ignoreToTheEnd() {
  if (!_notifier) return;
  _ignoring = true;
  for (const int signal : kSignals) {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
}

QuitSignals::~QuitSignals() {
  if (!_notifier) return;
  if (!_ignoring) {
    // The handlers go before the pair closes, or a late signal would write to a closed or reused
    // descriptor.
    for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &gBefore[i], nullptr);
  }
  delete _notifier;
  _notifier = nullptr;
  ::close(gPair[0]);
  ::close(gPair[1]);
  gPair[0] = gPair[1] = -1;
}

#else

QuitSignals::QuitSignals(std::function<void()> quit, QObject* parent) : QObject(parent), _quit(std::move(quit)) {}

QuitSignals::~QuitSignals() = default;

void QuitSignals::ignoreToTheEnd() { _ignoring = true; }

#endif

}  // namespace runner
