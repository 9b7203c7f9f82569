#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace runner {

// The ends that come as signals (SIGTERM: a session's end, a service
// manager, `kill`; SIGHUP: the terminal went; SIGINT: Ctrl+C) are the
// program's quit, the same as a close of its window: while this object
// lives, each of them calls `quit` on the thread that made it. The handler
// only writes a byte to a socket pair (nothing else may run there); the
// thread's event loop reads it. The handling before comes back when the
// object goes, unless the program is ending (ignoreToTheEnd). Nothing is
// caught where the platform has no such signals.
class QuitSignals : public QObject {
  Q_OBJECT
 public:
  explicit QuitSignals(std::function<void()> quit, QObject* parent = nullptr);
  ~QuitSignals() override;
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

  // Whether the signals are caught (the socket pair and handlers are in place).
  bool active() const { return _notifier != nullptr; }

  // The event loop ended: the program goes on to its end (the module's
  // tear-down, the stores closing), and no end signal may cut that short.
  // From now on the end signals are ignored, to the end of the process: the
  // handling before does not come back when the object goes.
  void ignoreToTheEnd();

 private:
  std::function<void()> _quit;
  QSocketNotifier* _notifier = nullptr;
  bool _ignoring = false;
};

}  // namespace runner
