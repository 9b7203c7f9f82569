#pragma once

// A print scheduler that never answers: a Unix socket that takes every
// connection and every request and says nothing, until it is released (or
// its fallback time runs out). Stands for a hung print system.
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <thread>

namespace testsupport {

class SilentScheduler {
 public:
  // Releases by itself after `fallback`, so that a test that waits on it in
  // vain fails instead of hanging.
  explicit SilentScheduler(std::chrono::milliseconds fallback = std::chrono::seconds(20));
  ~SilentScheduler();
  SilentScheduler(const SilentScheduler&) = delete;
  SilentScheduler& operator=(const SilentScheduler&) = delete;

  bool listening() const { return _listener >= 0; }
  // The socket path, as a server name for libcups.
  QString server() const;
  // How many connections it has taken so far.
  int connections() const { return _connections; }
  // Closes every connection and the socket: the clients' calls fail at once.
  void release();

 private:
  void serve(std::chrono::milliseconds fallback);

  QTemporaryDir _dir;
  int _listener = -1;
  std::atomic<bool> _released{false};
  std::atomic<int> _connections{0};
  std::thread _thread;
};

}  // namespace testsupport
