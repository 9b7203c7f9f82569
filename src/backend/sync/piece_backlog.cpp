#include "backend/sync/piece_backlog.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace backend {

struct PieceBacklog::Shared {
  std::atomic<int> pending{0};
  std::function<void()> resume;  // read and set on the UI thread only
};

PieceBacklog::PieceBacklog() : _shared(std::make_shared<Shared>()) {}

int PieceBacklog::pending() const { return _shared->pending.load(); }

PieceBacklog::Place PieceBacklog::take() {
  _shared->pending.fetch_add(1);
  // Nothing is owned: the place's end, on whichever thread the last job
  // holding it ends, frees it.
  return Place(nullptr, [shared = _shared](const void*) {
    if (shared->pending.fetch_sub(1) != kMaxPieces) return;
    // Full until now: the reader hears of the room on its own thread.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [shared] {
          if (shared->resume) shared->resume();
        },
        Qt::QueuedConnection);
  });
}

void PieceBacklog::whenReady(std::function<void()> resume) { _shared->resume = std::move(resume); }

}  // namespace backend
