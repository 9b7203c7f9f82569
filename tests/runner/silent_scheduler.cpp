/*
 * Runs a Unix socket server on a thread of its own that accepts connections and never writes to
 * them. The constructor listens before it starts the thread, so clients can connect once it
 * returns. release() only sets a flag, which the thread checks between polls before it shuts the
 * socket down.
 */
#include "silent_scheduler.h"

#include <QFile>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace testsupport {

SilentScheduler::SilentScheduler(std::chrono::milliseconds fallback) {
  const QByteArray path = QFile::encodeName(server());
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must leave room for the terminating zero that the zeroed address supplies: with
  // Linux's 108 bytes, 107 fit and 108 are refused.
  if (!_dir.isValid() || path.size() >= qsizetype(sizeof(address.sun_path))) return;
  std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
  _listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (_listener < 0) return;
  if (::bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(_listener, 16) != 0) {
    ::close(_listener);
    // Back to -1, so that listening() reports the failure; no thread is started.
    _listener = -1;
    return;
  }
  _thread = std::thread([this, fallback] { serve(fallback); });
}

SilentScheduler::~SilentScheduler() {
  release();
  // Joined before the members go, since the thread still uses the directory's path; after a failed
  // setup there is none to join.
  if (_thread.joinable()) _thread.join();
}

QString SilentScheduler::server() const { return _dir.filePath(QStringLiteral("silent.sock")); }

void SilentScheduler::release() { _released = true; }

void SilentScheduler::serve(std::chrono::milliseconds fallback) {
  const auto deadline = std::chrono::steady_clock::now() + fallback;
  std::vector<int> clients;
  while (!_released && std::chrono::steady_clock::now() < deadline) {
    std::vector<pollfd> fds{{_listener, POLLIN, 0}};
    for (int client : clients) fds.push_back({client, POLLIN, 0});
    // The 20 ms limit bounds how long a release or the deadline goes unnoticed while no client
    // stirs.
    if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
    if (fds[0].revents & POLLIN) {
      const int client = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (client >= 0) {
        clients.push_back(client);
        ++_connections;
      }
    }
    // Requests are heard and never answered; a client that hung up is let go.
    std::vector<int> open;
    for (std::size_t i = 1; i < fds.size(); ++i) {
      char discard[4096];
      if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) && ::read(fds[i].fd, discard, sizeof(discard)) <= 0) {
        ::close(fds[i].fd);
      } else {
        open.push_back(fds[i].fd);
      }
    }
    clients = std::move(open);
  }
  // The socket goes first, so that a client that tries again finds nobody.
  ::close(_listener);
  // Closing a Unix socket leaves its file behind.
  QFile::remove(server());
  for (int client : clients) ::close(client);
}

}  // namespace testsupport
