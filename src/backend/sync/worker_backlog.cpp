#include "backend/sync/worker_backlog.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace backend {

struct WorkerBacklog::Shared {
  std::atomic<int> pending{0};
  std::function<void()> resume;  // read and set on the UI thread only
};

WorkerBacklog::WorkerBacklog() : _shared(std::make_shared<Shared>()) {}

int WorkerBacklog::pending() const { return _shared->pending.load(); }

WorkerBacklog::Place WorkerBacklog::take() {
  _shared->pending.fetch_add(1);
  // Nothing is owned: the place's end, on whichever thread the last job
  // holding it ends, frees it.
  return Place(nullptr, [shared = _shared](const void*) {
    if (shared->pending.fetch_sub(1) != kMaxWaiting) return;
    // Full until now: the reader hears of the room on its own thread.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [shared] {
          if (shared->resume) shared->resume();
        },
        Qt::QueuedConnection);
  });
}

void WorkerBacklog::whenReady(std::function<void()> resume) { _shared->resume = std::move(resume); }

}  // namespace backend
